// Checks of one whole run's folder (the QUORVANE_RUN_DIR fixture): the files
// written, the log, bitbases against full tables, and known positions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "prepares/cells.h"
#include "probe/rules.h"
#include "probe/tablebase.h"
#include "probe/walk.h"
#include "tests/files.h"

namespace fs = std::filesystem;

namespace {

// The order matters: LogHasOneBlockPerEndingInOrder expects the log's blocks in exactly this
// sequence. The file list and the bitbase check walk the same names, so a new entry also takes one
// of the size branches in ExpectedFiles.
const char* kOrder[] = {"KQK",  "KRK",  "KQKQ", "KQKR", "KQKB", "KQKN", "KRKQ", "KRKR", "KRKB", "KRKN",
                        "KBBK", "KBNK", "KPK",  "KPKN", "KPKB", "KPKR", "KPKQ", "KRKP", "KQKP", "KPKP"};

class RunFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunDir().empty() || !fs::exists(RunDir() / "egtb4men.log")) GTEST_SKIP() << "no run folder (QUORVANE_RUN_DIR)";
  }
  // A file that cannot be opened gives an empty vector and no error.
  static std::vector<std::uint8_t> Read(const std::string& name) {
    std::ifstream in(RunDir() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

std::map<std::string, std::uintmax_t> ExpectedFiles() {
  std::map<std::string, std::uintmax_t> files;
  // KPK and KPKP must be tested by name before the search for a P, or they would take the branch
  // whose bitbases are split into AB and CD. The three-man endings get no bitbase entries.
  for (std::string e : kOrder) {
    if (e == "KQK" || e == "KRK") {
      files[e + ".FTW"] = files[e + ".FTB"] = 29568;
    } else if (e == "KPK") {
      files[e + ".FTW"] = files[e + ".FTB"] = 86688;
    } else if (e == "KPKP") {
      files[e + ".FTW"] = files[e + ".FTB"] = 5548032;
      files[e + ".BBW"] = files[e + ".BBB"] = 693504;
    } else if (e.find('P') != std::string::npos) {
      files[e + ".FTW"] = files[e + ".FTB"] = 5548032;
      // Two halves at one bit per cell cover the full table: 2 * 346752 * 8 = 5548032.
      for (std::string half : {"AB", "CD"}) files[e + half + ".BBW"] = files[e + half + ".BBB"] = 346752;
    } else {
      files[e + ".FTW"] = files[e + ".FTB"] = 1892352;
      files[e + ".BBW"] = files[e + ".BBB"] = 236544;
    }
  }
  return files;
}

TEST_F(RunFolder, ExactlyTheEightySixTablesWithTheirSizes) {
  auto expected = ExpectedFiles();
  // Guards the list itself: three endings with 2 files (6), KPKP and the ten pawnless four-man
  // endings with 4 (44), and the six other pawn endings with 6 (36) make 86.
  ASSERT_EQ(expected.size(), 86u);
  std::map<std::string, std::uintmax_t> found;
  for (const auto& entry : fs::directory_iterator(RunDir()))
    if (entry.path().filename() != "egtb4men.log") found[entry.path().filename().string()] = entry.file_size();
  // Comparing whole maps catches a missing file, a wrong size and a stray extra file alike.
  EXPECT_EQ(found, expected);
}

TEST_F(RunFolder, LogHasOneBlockPerEndingInOrder) {
  std::ifstream in(RunDir() / "egtb4men.log", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    ASSERT_TRUE(!l.empty() && l.back() == '\r') << "every line ends with CR LF";
    // getline has already taken the LF. Without the CR a blank log line becomes "", which the end
    // of each block is compared with.
    l.pop_back();
    lines.push_back(l);
  }
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("Quorvane v.1.0 by Tarnell    ", 0), 0u);
  EXPECT_EQ(lines[1], "Beginning...");
  const std::regex mates(R"(Mates- \d+ StaleMates- \d+)");
  const std::regex white(R"(Detecting White Rang(\d+) (\d+) positions)");
  const std::regex black(R"(Detecting Black Rang(\d+) (\d+) positions)");
  const std::regex seconds(R"(\d+(\.\d+)?)");
  // Index of the next unread line; the two heading lines are already checked.
  std::size_t at = 2;
  for (std::string e : kOrder) {
    ASSERT_LT(at + 3, lines.size());
    EXPECT_EQ(lines[at++], "Building " + e + "....");
    EXPECT_TRUE(std::regex_match(lines[at++], mates)) << e;
    int n = 1;
    std::smatch m;
    // Pass n is a White line, optionally followed by a Black line with the same number, so an
    // ending may stop after either side. "Detecting White Rang3 120 positions" gives m[1] = 3,
    // which must equal n.
    while (at < lines.size() && std::regex_match(lines[at], m, white)) {
      EXPECT_EQ(std::stoi(m[1]), n) << e;
      ++at;
      if (at < lines.size() && std::regex_match(lines[at], m, black)) {
        EXPECT_EQ(std::stoi(m[1]), n) << e;
        ++at;
      }
      ++n;
    }
    // n has ended one past the last pass, so this asks for at least two.
    EXPECT_GT(n, 2) << e << ": passes logged";
    ASSERT_LT(at + 1, lines.size());
    const std::string done = e + " Done on ";
    EXPECT_EQ(lines[at].rfind(done, 0), 0u) << lines[at];
    EXPECT_TRUE(std::regex_match(lines[at].substr(done.size()), seconds)) << lines[at];
    EXPECT_EQ(lines[at + 1], "") << e;
    at += 2;
  }
  // Only the closing line may be left, with nothing after it.
  ASSERT_EQ(at + 1, lines.size());
  EXPECT_EQ(lines[at].rfind("All Done on ", 0), 0u);
}

// The console shows the log's lines, in order and with the same line ends,
// and KPK's progress echo in front of its pass lines.
TEST_F(RunFolder, ConsoleShowsTheLogLines) {
  std::ifstream log(RunDir() / "egtb4men.log", std::ios::binary);
  std::ifstream console(RunDir().parent_path() / "fullrun.console", std::ios::binary);
  ASSERT_TRUE(console) << "the fixture keeps the console output beside the folder";
  const std::string logText{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  std::string consoleText{std::istreambuf_iterator<char>(console), std::istreambuf_iterator<char>()};
  // The lookahead matches an echo only when another "Detecting" follows on the same line, and
  // leaves that word in place. In "Detecting White Rang3 Detecting White Rang3 120 positions" the
  // first part goes; a plain pass line has a digit there and stays whole.
  const std::regex echo(R"(Detecting (White|Black) Rang\d+ (?=Detecting))");
  std::size_t echoes = 0;
  for (std::sregex_iterator it(consoleText.begin(), consoleText.end(), echo), end; it != end; ++it) ++echoes;
  EXPECT_GT(echoes, 0u) << "KPK echoes its passes on the console";
  EXPECT_EQ(std::regex_replace(consoleText, echo, ""), logText);
}

TEST_F(RunFolder, EveryBitbaseBitFollowsItsFullTableCell) {
  for (std::string e : kOrder) {
    if (e == "KQK" || e == "KRK" || e == "KPK") continue;
    for (std::string side : {"W", "B"}) {
      auto full = Read(e + ".FT" + side);
      std::vector<std::uint8_t> bits;
      if (e.find('P') == std::string::npos || e == "KPKP") {
        bits = Read(e + ".BB" + side);
      } else {
        bits = Read(e + "AB.BB" + side);
        auto cd = Read(e + "CD.BB" + side);
        // AB holds the first half of the cells and CD the second, so only in this order does bit i
        // belong to cell i.
        bits.insert(bits.end(), cd.begin(), cd.end());
      }
      ASSERT_EQ(bits.size() * 8, full.size()) << e << side;
      std::size_t wrong = 0;
      // Bits run from the lowest up: cell 11 is bit 3 of byte 1. Differences are counted and
      // reported once per table, not cell by cell.
      for (std::size_t i = 0; i < full.size(); ++i)
        wrong += ((bits[i / 8] >> (i % 8)) & 1) != (BitbaseBit(full[i]) ? 1 : 0);
      EXPECT_EQ(wrong, 0u) << e << side;
    }
  }
}

// A FEN that does not parse fails the test without stopping it; the caller goes on with a default
// Position.
qtb::Position Fen(const std::string& fen) {
  std::string error;
  auto p = qtb::ParseFen(fen, error);
  EXPECT_TRUE(p) << error;
  return p ? *p : qtb::Position{};
}

TEST_F(RunFolder, KnownPositions) {
  qtb::TableFolder folder(RunDir().string());
  struct {
    const char* fen;
    Cell expected;
    const char* why;
  } cases[] = {
      {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", 10, "KQK, the queen far from the king"},
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", CellMated, "KQK mate"},
      {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", CellStalemate, "KQK stalemate"},
      {"7R/8/8/k7/8/2K5/1p6/8 b - - 0 1", 32, "KRKP won only after b1=N+ into a slow KRKN win"},
      {"8/8/8/8/8/8/pRK2k2/8 b - - 0 1", 0, "KRKP: a1=Q holds"},
      {"8/8/1k6/8/8/1K6/pR6/8 b - - 0 1", 0, "KRKP: a1=Q holds"},
      {"K1k5/8/1P1r4/8/8/8/8/8 w - - 0 1", 36, "KPKR mate in 36"},
  };
  // An expected 0 does not mean a draw. The probing test finds a Black win in 22 moves for the
  // position with the pawn on a2 and the king on c2, read from KPKR, while the raw KRKP cell is 0.
  for (auto c : cases) {
    auto cell = folder.RawCell(Fen(c.fen));
    ASSERT_TRUE(cell) << c.why;
    EXPECT_EQ(*cell, c.expected) << c.why << ": " << c.fen;
  }
}

// Scans the raw cells itself, so it checks the tables without relying on CollectStats, which has
// to find the same numbers.
TEST_F(RunFolder, LongestWins) {
  qtb::TableFolder folder(RunDir().string());
  struct {
    const char* ending;
    int whiteToMove;
  } cases[] = {{"KQK", 10}, {"KRK", 16}, {"KPK", 28}, {"KBBK", 19}, {"KBNK", 33}, {"KQKR", 35}, {"KRKN", 40}};
  for (auto c : cases) {
    const qtb::EndingInfo* e = qtb::FindEnding(c.ending);
    ASSERT_TRUE(e);
    const Cell* t = folder.Table(*e, true);
    int deepest = 0;
    // Cells also hold codes that are not depths, such as stalemate or illegal; without IsDepth one
    // of them could pass for the longest win.
    for (std::uint32_t i = 0; i < e->fileSize; ++i)
      if (IsDepth(t[i])) deepest = std::max(deepest, static_cast<int>(t[i]));
    EXPECT_EQ(deepest, c.whiteToMove) << c.ending;
  }
}

}  // namespace
