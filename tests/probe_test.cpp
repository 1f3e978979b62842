// The probing API, the best line and the statistics, on the run folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "prepares/cells.h"
#include "probe/answer.h"
#include "tests/files.h"
#include "tools/tb/stats.h"
#ifdef QUORVANE_HAVE_GAVIOTA
#include "tools/tb/gaviota.h"
#endif

namespace fs = std::filesystem;
using namespace qtb;

namespace {

Position Fen(const std::string& fen) {
  std::string error;
  auto p = ParseFen(fen, error);
  EXPECT_TRUE(p) << fen << ": " << error;
  return p ? *p : Position{};
}

class Probing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunDir().empty() || !fs::exists(RunDir() / "KQK.FTW")) GTEST_SKIP() << "no run folder (QUORVANE_RUN_DIR)";
    folder_ = std::make_unique<TableFolder>(RunDir().string());
  }
  Answer Probe(const Position& p) { return LoadAndSolve(*folder_, p); }
  std::unique_ptr<TableFolder> folder_;
};

TEST_F(Probing, KnownResults) {
  struct {
    const char* fen;
    Status status;
    int wdl = 0;        // for the side to move
    int mateMoves = 0;  // the winner's moves
    bool checkmate = false, stalemate = false, insufficient = false;
  } cases[] = {
      {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", Status::Ok, 1, 10},
      {"k7/1q6/8/8/5K2/8/8/8 b - - 0 1", Status::Ok, 1, 10},  // colours swapped
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", Status::Ok, -1, 0, true},
      {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", Status::Ok, 0, 0, false, true},
      {"k7/1Q6/1K6/8/8/8/8/8 w - - 0 1", Status::Illegal},
      {"8/8/8/8/8/8/Kk6/Q7 w - - 0 1", Status::Illegal},
      {"8/8/2k5/8/8/2K5/8/2R5 b - - 0 1", Status::Ok, -1, 12},
      {"7R/8/8/k7/8/2K5/1p6/8 b - - 0 1", Status::Ok, -1, 32},
      {"8/8/8/8/8/8/pRK2k2/8 b - - 0 1", Status::Ok, 1, 22},  // Black's win, from KPKR
      {"8/8/8/8/8/8/6k1/4K2n w - - 0 1", Status::Ok, 0, 0, false, false, true},
      {"8/8/8/8/8/8/6k1/K6n w - - 0 1", Status::Ok, 0, 0, false, false, true},
  };
  for (const auto& c : cases) {
    const Answer a = Probe(Fen(c.fen));
    EXPECT_EQ(a.status, c.status) << c.fen;
    if (c.status != Status::Ok) continue;
    EXPECT_EQ(a.wdl, c.wdl) << c.fen;
    EXPECT_EQ(a.mateMoves, c.mateMoves) << c.fen;
    EXPECT_EQ(a.checkmate, c.checkmate) << c.fen;
    EXPECT_EQ(a.stalemate, c.stalemate) << c.fen;
    EXPECT_EQ(a.insufficientMaterial, c.insufficient) << c.fen;
  }
  std::string error;
  EXPECT_FALSE(ParseFen("8/8/8/5k2/8/8/1Q6/K7 w K - 0 1", error));
  EXPECT_NE(error.find("castling"), std::string::npos);
  EXPECT_FALSE(ParseFen("8/8/8/5k2/4Pp2/8/8/K7 b - e3 0 1", error));
  EXPECT_NE(error.find("en-passant"), std::string::npos);
  EXPECT_FALSE(ParseFen("8/8/8/5k2/8/8/1Q6/K6 w - - 0 1", error));
  EXPECT_FALSE(ParseFen("8/8/8/5k2/8/8/1Q6/K7 x - - 0 1", error));
}

// A best line ends in mate after exactly the announced number of moves of
// the mating side, and every move in it is legal.
TEST_F(Probing, LinesEndInMateAfterTheAnnouncedMoves) {
  struct {
    const char* fen;
    int mateMoves;
  } cases[] = {
      {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", 10},  {"8/8/8/8/8/2k5/1R6/K7 w - - 0 1", 16},
      {"8/8/8/6k1/8/8/1P4K1/8 w - - 0 1", 28}, {"8/8/7N/8/8/8/8/K1k1B3 w - - 0 1", 33},
      {"8/8/8/8/2r5/8/2k5/K6Q w - - 0 1", 35}, {"K1k5/8/1P1r4/8/8/8/8/8 w - - 0 1", 36},
      {"7R/8/8/k7/8/2K5/1p6/8 b - - 0 1", 32}, {"8/8/8/3k4/8/3K4/3P4/7r w - - 0 1", 13},
      {"k7/1q6/8/8/5K2/8/8/8 b - - 0 1", 10},
  };
  for (const auto& c : cases) {
    Position p = Fen(c.fen);
    const Answer here = Probe(p);
    ASSERT_EQ(here.status, Status::Ok) << c.fen;
    ASSERT_NE(here.wdl, 0) << c.fen;
    EXPECT_EQ(here.mateMoves, c.mateMoves) << c.fen;
    const bool winnerWhite = (here.wdl > 0) == p.whiteToMove;
    std::vector<RootMove> line(kMaxLinePlies);
    const BestLineResult r = LoadAndBestLine(*folder_, p, -1, line.data(), kMaxLinePlies);
    ASSERT_EQ(r.status, Status::Ok) << c.fen;
    EXPECT_EQ(r.length, std::abs(here.dtmPlies)) << c.fen;
    int winnerMoves = 0;
    for (int i = 0; i < r.length; ++i) {
      const Move& m = line[i].move;
      MoveList legal;
      LegalMoves(p, legal);
      bool found = false;
      for (int j = 0; j < legal.count; ++j)
        found |= legal.moves[j].from == m.from && legal.moves[j].to == m.to && legal.moves[j].promotion == m.promotion;
      ASSERT_TRUE(found) << c.fen << ": illegal move in the line";
      if (p.whiteToMove == winnerWhite) ++winnerMoves;
      p = PlayMove(p, m, line[i].enPassant);
    }
    EXPECT_EQ(winnerMoves, c.mateMoves) << c.fen;
    MoveList none;
    LegalMoves(p, none);
    EXPECT_EQ(none.count, 0) << c.fen;
    EXPECT_TRUE(InCheck(p, p.whiteToMove)) << c.fen << ": ends in mate";
  }
}

TEST_F(Probing, StatisticsFindThePublishedLongestWins) {
  struct {
    const char* ending;
    int longest;
  } cases[] = {{"KQK", 10}, {"KRK", 16}, {"KPK", 28}, {"KBBK", 19}, {"KBNK", 33}, {"KQKR", 35}, {"KRKN", 40}};
  for (auto c : cases) {
    EndingStats s = CollectStats(*folder_, *FindEnding(c.ending));
    EXPECT_EQ(s.side[0].longest, c.longest) << c.ending;
    EXPECT_EQ(Probe(Fen(s.side[0].longestExample)).mateMoves, c.longest) << s.side[0].longestExample;
    EXPECT_EQ(s.side[0].wins + s.side[0].notWon, s.side[0].positions);
    const std::string svg = StatsChart(s);
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("mate in " + std::to_string(c.longest) + ":"), std::string::npos);
  }
}

// The complete set of `quorvane --all`: longest wins with White to move, the
// rare wins of two knights, and wins that only an underpromotion keeps.
TEST(CompleteSet, KnownResults) {
  const char* dir = std::getenv("QUORVANE_RUN_ALL_DIR");
  if (!dir || !fs::exists(fs::path(dir) / "KPPK.FTW")) GTEST_SKIP() << "no tables of quorvane --all";
  TableFolder folder(dir);
  struct {
    const char* ending;
    int longest;  // White to move
  } cases[] = {{"KQQK", 4},  {"KQRK", 6},  {"KQBK", 8},  {"KQNK", 9},  {"KRRK", 7},  {"KRBK", 16},
               {"KRNK", 16}, {"KQPK", 10}, {"KRPK", 16}, {"KBPK", 31}, {"KNPK", 27}, {"KPPK", 32}};
  for (auto c : cases) {
    EndingStats s = CollectStats(folder, *FindEnding(c.ending));
    EXPECT_EQ(s.side[0].longest, c.longest) << c.ending;
    EXPECT_EQ(s.side[0].blackWins, 0u) << c.ending;  // a bare king never wins
  }
  // Two knights mate only where Black has just walked into it: mates in one
  // with White to move, and no Black-to-move position is lost but the mates.
  EndingStats knights = CollectStats(folder, *FindEnding("KNNK"));
  EXPECT_EQ(knights.side[0].longest, 1);
  EXPECT_GT(knights.side[0].wins, 0u);
  EXPECT_EQ(knights.side[1].longest, 0);
  EXPECT_EQ(knights.side[1].wins, knights.side[1].atDepth[0]);
  // KPPK: Ka4, pawns a2 b7 against Ka6. b8=Q is stalemate; the rook wins.
  EndingStats pawns = CollectStats(folder, *FindEnding("KPPK"));
  EXPECT_GT(pawns.side[0].underpromotionOnly, 0u);
  std::string error;
  const Position p = *ParseFen("8/1P6/k7/8/K7/8/P7/8 w", error);
  LoadTablesFor(folder, p, true);
  RootMove moves[kMaxMoves + 2];
  const int n = SolveRootMoves(folder, p, -1, moves, kMaxMoves + 2);
  ASSERT_GT(n, 0);
  EXPECT_EQ(moves[0].move.promotion, Piece::Rook);
  for (int i = 0; i < n; ++i) {
    if (moves[i].move.promotion == Piece::Queen) {
      EXPECT_TRUE(moves[i].after.stalemate);
    }
  }
}

#ifdef QUORVANE_HAVE_GAVIOTA
// The API, colours swapped or not, says what Gaviota says of random positions
// of every ending (KPKP: except where the en-passant capture matters).
TEST_F(Probing, AgreesWithGaviotaOnRandomPositions) {
  if (!fs::exists(fs::path(QUORVANE_GAVIOTA_DIR) / "kqk.gtb.cp4"))
    GTEST_SKIP() << "SKIPPED: no Gaviota tables in " << QUORVANE_GAVIOTA_DIR;
  std::string error;
  if (!OpenGaviota(QUORVANE_GAVIOTA_DIR, error)) GTEST_SKIP() << error;
  std::mt19937 rng(2026);
  std::size_t count = 0;
  const EndingInfo* all = AllEndings(count);
  for (std::size_t e = 0; e < count; ++e) {
    if (all[e].withAll) continue;  // not in a run without --all; compared on the --all run's tables
    const std::string name = all[e].name;
    int compared = 0, kpkpDiffer = 0;
    for (int trial = 0; compared < 20000 && trial < 200000; ++trial) {
      Position p;
      bool white = true;
      for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == 'K' && i > 0) white = false;
        p.Add({static_cast<Piece>(name[i]), white, static_cast<int>(rng() % 64)});
      }
      p.whiteToMove = rng() % 2;
      if (rng() % 2) {  // the same material with colours swapped
        Position q;
        q.whiteToMove = !p.whiteToMove;
        for (const Man& m : p) q.Add({m.piece, !m.white, m.square ^ 56});
        p = q;
      }
      if (!IsLegalPosition(p)) continue;
      ++compared;
      const Answer a = Probe(p);
      if (a.status == Status::MissingTable && a.whiteUnknown != a.blackUnknown) {
        // A folder without --all: one side is known not to win, the other's twin is absent.
        const Cell theirs = GaviotaCell(a.whiteUnknown ? SwapColours(p) : p).value_or(CellEscape);
        EXPECT_NE(theirs, CellEscape) << name << " " << ToFen(p) << ": Gaviota's probe failed";
        EXPECT_TRUE(!IsDepth(theirs) && theirs != CellMated) << name << " " << ToFen(p) << ": Gaviota " << int(theirs);
        continue;
      }
      if (a.status != Status::Ok) {
        ADD_FAILURE() << name << " " << ToFen(p) << ": " << DescribeAnswer(a, p.whiteToMove);
        continue;
      }
      // Gaviota scores White's wins; read it for the winner, or for White
      // where nobody wins.
      const bool blackWins = (a.wdl > 0) != p.whiteToMove && a.wdl != 0;
      const std::optional<Cell> probed = GaviotaCell(blackWins ? SwapColours(p) : p);
      ASSERT_TRUE(probed) << name << " " << ToFen(p) << ": Gaviota's probe failed";
      const Cell theirs = *probed;
      bool agree;
      if (a.checkmate)
        agree = theirs == CellMated || theirs == 0;
      else if (a.wdl != 0)
        agree = theirs == a.mateMoves;
      else
        agree = !IsDepth(theirs) && theirs != CellMated;
      if (!agree && name == "KPKP") {
        ++kpkpDiffer;
        continue;
      }
      EXPECT_TRUE(agree) << name << " " << ToFen(p) << ": " << DescribeAnswer(a, p.whiteToMove) << ", Gaviota "
                         << int(theirs);
    }
    EXPECT_EQ(compared, 20000) << name;
    if (name == "KPKP") {
      EXPECT_LT(kpkpDiffer, compared / 100);
    }
  }
}
#endif

}  // namespace
