// The probing library against hostile input: hand-made positions, tables
// with bytes that are no cell code, tables that disagree with themselves,
// files changed or replaced while a tablebase is open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/solver.h"
#include "engine/tablefile.h"
#include "probe/answer.h"
#include "tests/files.h"
#include "tests/support.h"

namespace fs = std::filesystem;
using namespace qtb;

namespace {

constexpr std::size_t kKqkBytes = 462 * 64;

Position Fen(const char* fen) {
  std::string error;
  auto p = ParseFen(fen, error);
  EXPECT_TRUE(p) << error;
  return p.value_or(Position{});
}

std::string ErrorOf(const std::function<void()>& probe) {
  try {
    probe();
  } catch (const ProbeError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(PositionInput, AddRefusesWhatNoBoardHolds) {
  Position p;
  EXPECT_FALSE(p.Add({Piece::Queen, true, 64}));
  EXPECT_FALSE(p.Add({Piece::Queen, true, -1}));
  EXPECT_FALSE(p.Add({static_cast<Piece>('X'), true, 3}));
  EXPECT_EQ(p.count, 0);
  for (int square : {0, 9, 18, 27}) EXPECT_TRUE(p.Add({Piece::Knight, false, square}));
  EXPECT_TRUE(p.Add({Piece::Knight, false, 36})) << "a fifth man";
  EXPECT_FALSE(p.Add({Piece::Knight, false, 37})) << "a sixth man";
  EXPECT_EQ(p.count, 5);
}

TEST(PositionInput, ProbeRefusesMalformedPositions) {
  ScratchFolder folder;
  TableFolder tb(".");
  Position outside = Fen("8/8/8/5k2/8/8/1Q6/K7 w");
  outside.men[2].square = 100;
  Position unknown = Fen("8/8/8/5k2/8/8/1Q6/K7 w");
  unknown.men[2].piece = static_cast<Piece>('X');
  Position counted = Fen("8/8/8/5k2/8/8/1Q6/K7 w");
  counted.count = 7;
  for (const Position& p : {outside, unknown, counted}) {
    EXPECT_EQ(LoadAndSolve(tb, p).status, Status::Invalid);
    EXPECT_EQ(FindEnding(p), nullptr);
  }
}

class HostileFolder : public ::testing::Test {
 protected:
  void SetUp() override { EnsureTables(); }
  ScratchFolder folder_;
};

TEST_F(HostileFolder, BytesThatAreNoCellCodeAreReportedWithTheirOffset) {
  std::string bytes(kKqkBytes, '\0');
  bytes[12345] = static_cast<char>(200);
  bytes[20000] = static_cast<char>(124);
  WriteText("KQK.FTW", bytes);
  TableFolder tb(".");
  const std::string error = ErrorOf([&] { LoadAndSolve(tb, Fen("8/8/8/5k2/8/8/1Q6/K7 w")); });
  EXPECT_NE(error.find("corrupt table \"./KQK.FTW\" at offset 12345 (byte 200 is no cell code; 2 such bytes)"),
            std::string::npos)
      << error;
  std::uint64_t outOfRange = 0;
  tb.TableUnchecked(*FindEnding("KQK"), true, outOfRange);
  EXPECT_EQ(outOfRange, 2u);
}

TEST_F(HostileFolder, LineStopsWhereTheDepthDoesNotFall) {
  WriteText("KQK.FTW", std::string(kKqkBytes, '\x05'));
  WriteText("KQK.FTB", std::string(kKqkBytes, '\x05'));
  TableFolder tb(".");
  const Position p = Fen("k7/8/8/8/8/8/8/K5Q1 w");
  const Answer a = LoadAndSolve(tb, p);
  EXPECT_EQ(a.wdl, 1);
  EXPECT_EQ(a.mateMoves, 5);
  RootMove line[kMaxLinePlies];
  const BestLineResult r = LoadAndBestLine(tb, p, -1, line, kMaxLinePlies);
  EXPECT_EQ(r.status, Status::Corrupt);
  EXPECT_EQ(ToFen(r.brokenAt), "k7/8/8/8/8/8/8/K5Q1 w - - 0 1");
  EXPECT_EQ(r.brokenAnswer.mateMoves, 5);
}

TEST_F(HostileFolder, TableChangedUnderAnOpenTablebaseKeepsItsAnswers) {
  WriteText("KQK.FTW", std::string(kKqkBytes, '\x03'));
  TableFolder tb(".");
  const Position p = Fen("8/8/8/5k2/8/8/1Q6/K7 w");
  ASSERT_EQ(LoadAndSolve(tb, p).mateMoves, 3);
  ::truncate("KQK.FTW", 0);  // a mapped table would fault here (SIGBUS)
  EXPECT_EQ(LoadAndSolve(tb, p).mateMoves, 3);
  WriteText("KQK.FTW", std::string(kKqkBytes, '\x07'));
  EXPECT_EQ(LoadAndSolve(tb, p).mateMoves, 3) << "read once, when first needed";
}

TEST_F(HostileFolder, FifoInPlaceOfATableIsRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo("KQK.FTW", 0644), 0);
  TableFolder tb(".");
  const std::string error = ErrorOf([&] { LoadAndSolve(tb, Fen("8/8/8/5k2/8/8/1Q6/K7 w")); });
  EXPECT_NE(error.find("cannot open \"./KQK.FTW\": not a regular file"), std::string::npos) << error;
}

// A file of another ending under a table's name (KQKR.FTW copied over
// KQK.FTW) is refused, not read at KQK's offsets.
TEST_F(HostileFolder, TableLongerThanItsEndingIsRefused) {
  WriteText("KQK.FTW", std::string(kKqkBytes + 1, '\x03'));
  TableFolder tb(".");
  const std::string error = ErrorOf([&] { LoadAndSolve(tb, Fen("8/8/8/5k2/8/8/1Q6/K7 w")); });
  EXPECT_NE(error.find("table file \"./KQK.FTW\" is too long (29569 bytes; KQK takes 29568)"), std::string::npos)
      << error;
}

// The engine's files are read a block at a time while the folder is open: a
// file cut short or corrupted under it gives an error status, never a crash
// or a wrong answer; a file of another material or version is refused.
TEST_F(HostileFolder, EngineTableCutShortOrForeignUnderAnOpenTablebase) {
  engine::Builder builder;
  std::string error;
  const engine::Table& kqk = builder.Build(*engine::Material::Parse("KQK", error));
  engine::WriteTable(kqk, builder.Reports().back(), "KQK.qtb");
  const Position white = Fen("8/8/8/5k2/8/8/1Q6/K7 w"), black = Fen("8/8/8/5k2/8/8/1Q6/K7 b");
  {
    TableFolder tb(".");
    const Answer a = LoadAndSolve(tb, white);
    EXPECT_EQ(a.status, Status::Ok);
    EXPECT_EQ(a.mateMoves, 10);
    EXPECT_STREQ(a.ending, "KQK");
    ::truncate("KQK.qtb", static_cast<off_t>(fs::file_size("KQK.qtb") - 10));  // Black's block is the last
    EXPECT_EQ(LoadAndSolve(tb, black).status, Status::Corrupt);
    EXPECT_EQ(LoadAndSolve(tb, white).mateMoves, 10) << "a block read before stays";
  }
  // Bytes flipped inside a block: zstd's checksum of the block says so.
  engine::WriteTable(kqk, builder.Reports().back(), "KQK.qtb");
  {
    std::fstream f("KQK.qtb", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size("KQK.qtb") - 20));
    f.write("\x55\xaa\x55\xaa", 4);
  }
  {
    TableFolder tb(".");
    EXPECT_EQ(LoadAndSolve(tb, black).status, Status::Corrupt);
  }
  fs::copy_file("KQK.qtb", "KRK.qtb");
  {
    TableFolder tb(".");
    error = ErrorOf([&] { LoadAndSolve(tb, Fen("8/8/8/5k2/8/8/1R6/K7 w")); });
    EXPECT_NE(error.find("table file \"./KRK.qtb\" holds another material or numbering, not KRK"), std::string::npos)
        << error;
  }
  WriteText("KRK.qtb", "QORVTB\r\n");
  {
    TableFolder tb(".");
    error = ErrorOf([&] { LoadAndSolve(tb, Fen("8/8/8/5k2/8/8/1R6/K7 w")); });
    EXPECT_NE(error.find("is too short for a header"), std::string::npos) << error;
  }
}

}  // namespace
