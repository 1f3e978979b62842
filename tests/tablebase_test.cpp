// The probing library against hostile input: hand-made positions, tables
// with bytes that are no cell code, tables that disagree with themselves,
// files changed or replaced while a tablebase is open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
  EXPECT_FALSE(p.Add({Piece::Knight, false, 36})) << "a fifth man";
  EXPECT_EQ(p.count, 4);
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

}  // namespace
