// KQK, KRK and KPK built in-process, checked from their log lines and cells.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "driver/run.h"
#include "endings/endings.h"
#include "prepares/cells.h"
#include "tests/support.h"

namespace {

// Binary mode keeps the CR of each line, getline takes off the LF, and the CR is checked and then
// removed: "Beginning...\r\n" becomes "Beginning...". A log that cannot be opened gives no lines,
// which the size check in LogOfKqkAndKrk catches.
std::vector<std::string> LogLines() {
  std::ifstream in("egtb4men.log", std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_FALSE(line.empty() || line.back() != '\r') << "line without CR LF: " << line;
    if (!line.empty()) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The log block of one ending, from "Building" to the empty line.
std::vector<std::string> Block(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<std::string> block;
  bool inside = false;
  for (const auto& l : lines) {
    // Copying starts at the exact heading and the empty line that ends the block is copied too, so
    // back() is "" for a complete block. A name without a heading gives an empty block, hence the
    // size checks before a caller indexes it.
    if (l == "Building " + name + "....") inside = true;
    if (inside) block.push_back(l);
    if (inside && l.empty()) break;
  }
  return block;
}

// The three endings are built once for the whole suite, and the tests share the results: the log
// lines, the console text, the kept Black-to-move copies and the tables in three::, which hold the
// ending built last. These members are static because SetUpTestSuite is static and each test runs
// in an object of its own.
class ThreeMen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureTables();
    folder_ = new ScratchFolder;
    ::testing::internal::CaptureStdout();
    // KPK comes last: its promotion cells are compared with the KQK and KRK copies, and KpkCells
    // reads three:: as KPK's tables.
    const EndingEntry three[] = {{"KQK", kqk::EndingDriver}, {"KRK", krk::EndingDriver}, {"KPK", kpk::EndingDriver}};
    status_ = RunSequence(three);
    console_ = ::testing::internal::GetCapturedStdout();
    lines_ = LogLines();
  }
  static void TearDownTestSuite() { delete folder_; }

  static Cell Btm(const Cell* table, const char* wk, const char* bk, const char* m) {
    return table[ThreeIndex(Bit(wk), Bit(bk), Bit(m))];
  }

  static ScratchFolder* folder_;
  static int status_;
  static std::string console_;
  static std::vector<std::string> lines_;
};
ScratchFolder* ThreeMen::folder_;
int ThreeMen::status_;
std::string ThreeMen::console_;
std::vector<std::string> ThreeMen::lines_;

TEST_F(ThreeMen, LogOfKqkAndKrk) {
  ASSERT_EQ(status_, 0);
  ASSERT_GE(lines_.size(), 3u);
  EXPECT_EQ(lines_[0], kBanner);
  EXPECT_EQ(lines_[1], "Beginning...");
  auto kqk = Block(lines_, "KQK");
  ASSERT_GE(kqk.size(), 6u);
  EXPECT_EQ(kqk[1], "Mates- 364 StaleMates- 872");
  // Lines are counted from the end of the block, since the number of passes differs by ending. The
  // last four are Black's deepest pass, a White pass that finds nothing, the "Done" line and the
  // empty line. With the heading and the mates line that makes the six required above.
  EXPECT_EQ(kqk[kqk.size() - 4], "Detecting Black Rang10 56 positions");
  EXPECT_EQ(kqk[kqk.size() - 3], "Detecting White Rang11 0 positions");
  EXPECT_EQ(kqk[kqk.size() - 2].rfind("KQK Done on ", 0), 0u);
  EXPECT_EQ(kqk.back(), "");
  auto krk = Block(lines_, "KRK");
  ASSERT_GE(krk.size(), 6u);
  EXPECT_EQ(krk[1], "Mates- 216 StaleMates- 68");
  EXPECT_EQ(krk[krk.size() - 4].rfind("Detecting Black Rang16 ", 0), 0u);
  EXPECT_NE(krk[krk.size() - 4], "Detecting Black Rang16 0 positions");
  EXPECT_EQ(krk[krk.size() - 3], "Detecting White Rang17 0 positions");
  EXPECT_EQ(krk[krk.size() - 2].rfind("KRK Done on ", 0), 0u);
  EXPECT_EQ(lines_.back().rfind("All Done on ", 0), 0u);
  EXPECT_EQ(lines_[lines_.size() - 2], "");
}

TEST_F(ThreeMen, DeepestDepths) {
  auto deepest = [](const Cell* t) {
    int d = 0;
    // Codes for mate, stalemate or illegal cells are no depths and must not enter the maximum.
    for (std::size_t i = 0; i < kThreeMenCells; ++i)
      if (IsDepth(t[i])) d = std::max(d, static_cast<int>(t[i]));
    return d;
  };
  EXPECT_EQ(deepest(KqkBtmCopy), 10);
  EXPECT_EQ(deepest(KrkBtmCopy), 16);
  EXPECT_EQ(deepest(KpkBtmCopy), 28);
  // ASSERT ends the test at the first such cell instead of reporting every one.
  for (std::size_t i = 0; i < kThreeMenCells; ++i) {
    ASSERT_NE(KqkBtmCopy[i], CellEscape);
    ASSERT_NE(KpkBtmCopy[i], CellEscape);
  }
}

TEST_F(ThreeMen, KqkAndKrkCells) {
  // Every case has Black to move. With Kb6 and Qd8 against Kb8, the White king covers a7, b7 and
  // c7 and the queen c8; a8 lies behind the Black king on the queen's line, so it counts as
  // attacked only if that line is followed through the king's own square.
  struct {
    const Cell* table;
    const char *wk, *bk, *piece;
    Cell expected;
    const char* why;
  } cases[] = {
      {KqkBtmCopy, "b6", "a8", "b7", CellMated, "protected queen"},
      {KqkBtmCopy, "b6", "a8", "c7", CellStalemate, "stalemate"},
      {KqkBtmCopy, "b6", "b8", "d8", CellMated, "a8 behind the king is attacked"},
      {KrkBtmCopy, "b6", "b8", "d8", CellMated, "rook mate on the back rank"},
      {KqkBtmCopy, "h1", "a8", "b8", 0, "the king takes the unprotected queen"},
      {KqkBtmCopy, "a1", "c3", "c3", CellIllegal, "queen on the Black king: Black to move cannot arise"},
      {KqkBtmCopy, "a1", "c3", "a1", CellIllegal, "queen on its own king"},
      {KqkBtmCopy, "a1", "b2", "h8", CellIllegal, "kings side by side"},
  };
  for (auto c : cases) EXPECT_EQ(Btm(c.table, c.wk, c.bk, c.piece), c.expected) << c.why;
}

TEST_F(ThreeMen, KpkPromotionsTakeTheBetterPiece) {
  // Somewhere a new queen stalemates while a rook wins, a new queen is lost
  // at once, and a new queen mates: the promotion cell follows the piece.
  int stalemateByQueen = 0, lostQueen = 0, mateByQueen = 0;
  for (int wk = 0; wk < 64; ++wk)
    for (int bk = 0; bk < 64; ++bk)
      for (int p = 56; p < 64; ++p) {
        const std::uint32_t i = ThreeIndex(wk, bk, p);
        const Cell q = KqkBtmCopy[i], r = KrkBtmCopy[i], cell = KpkBtmCopy[i];
        // With the White king on g4, the Black king on h6 and a new piece on g8, a queen leaves
        // Black no move and no check, while a rook leaves h7 free. The promotion cell must then
        // hold the rook's depth, not the stalemate.
        if (q == CellStalemate && IsDepth(r)) {
          ++stalemateByQueen;
          EXPECT_EQ(cell, r);
        }
        if (q == 0 && r == 0) {
          ++lostQueen;
          EXPECT_EQ(cell, CellCaptured);
        }
        if (q == CellMated) {
          ++mateByQueen;
          EXPECT_EQ(cell, CellMated);
        }
      }
  // Without these counts the test would also pass if the loops met none of the three situations.
  EXPECT_GT(stalemateByQueen, 0);
  EXPECT_GT(lostQueen, 0);
  EXPECT_GT(mateByQueen, 0);
  // The Black king takes a new piece next to him that White does not guard.
  EXPECT_EQ(Btm(KpkBtmCopy, "h1", "a8", "b8"), CellCaptured);
}

TEST_F(ThreeMen, KpkCells) {
  // Squares 0 to 7 are the first rank, where no pawn can stand whoever is to move; 56 to 63 are
  // the last, where a pawn still standing with White to move is illegal.
  for (int sq = 0; sq < 8; ++sq) {
    EXPECT_EQ(three::WtmTable[ThreeIndex(Bit("a1"), Bit("h8"), sq)], CellIllegal);
    EXPECT_EQ(three::BtmTable[ThreeIndex(Bit("a1"), Bit("h8"), sq)], CellIllegal);
    EXPECT_EQ(three::WtmTable[ThreeIndex(Bit("a1"), Bit("h6"), 56 + sq)], CellIllegal);
  }
  // A pawn on d4 attacks e5, and Black cannot be in check when White is to move.
  EXPECT_EQ(three::WtmTable[ThreeIndex(Bit("a1"), Bit("e5"), Bit("d4"))], CellIllegal) << "pawn gives check";
  // With White to move, the Black king on the pawn's square stands for the position after the
  // capture; with Black to move the same overlap is illegal, as the queen on c3 shows in
  // KqkAndKrkCells.
  EXPECT_EQ(three::WtmTable[ThreeIndex(Bit("a1"), Bit("e5"), Bit("e5"))], CellCaptured) << "king took the pawn";
  // An unguarded pawn next to the Black king is taken: never a win.
  EXPECT_EQ(Btm(KpkBtmCopy, "h1", "d5", "d4"), 0);
  // Guarded by the White king the pawn cannot be taken: the capture
  // placement has the kings side by side.
  EXPECT_EQ(three::WtmTable[ThreeIndex(Bit("e3"), Bit("e4"), Bit("e4"))], CellIllegal);
}

TEST_F(ThreeMen, KpkEchoGoesToTheConsoleOnly) {
  // The doubled text is looked for in the captured console output, and its absence is checked in
  // each log line.
  EXPECT_NE(console_.find("Detecting White Rang1 Detecting White Rang1 "), std::string::npos);
  EXPECT_NE(console_.find("Detecting Black Rang1 Detecting Black Rang1 "), std::string::npos);
  for (const auto& l : lines_) EXPECT_EQ(l.find("Rang1 Detecting"), std::string::npos) << l;
}

TEST_F(ThreeMen, CopiesEqualTheFinalTables) {
  EXPECT_EQ(std::memcmp(KpkBtmCopy, three::BtmTable, kThreeMenCells), 0);
  // The copies are kept: KQK's and KRK's stay as KQK and KRK left them.
  std::vector<Cell> before(KqkBtmCopy, KqkBtmCopy + kThreeMenCells);
  std::vector<Cell> rookBefore(KrkBtmCopy, KrkBtmCopy + kThreeMenCells);
  // KPK is built a second time over the tables in three::. Both steps are needed: tests that run
  // later read those tables and expect finished KPK cells. lines_ and console_ were taken during
  // the suite's setup, so output from this second run does not reach them.
  kpk::SetupPass();
  kpk::RetrogradePasses();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), KqkBtmCopy));
  EXPECT_TRUE(std::equal(rookBefore.begin(), rookBefore.end(), KrkBtmCopy));
}

}  // namespace
