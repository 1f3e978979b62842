// The probing API, the best line and the statistics, on the run folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "prepares/cells.h"
#include "probe/answer.h"
#include "probe/quorvane_probe.h"
#include "tools/tb/stats.h"
#ifdef QUORVANE_HAVE_GAVIOTA
#include "tools/tb/gaviota.h"
#endif

namespace fs = std::filesystem;
using namespace qtb;

namespace {

fs::path RunDir() {
  const char* dir = std::getenv("QUORVANE_RUN_DIR");
  return dir ? fs::path(dir) : fs::path();
}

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
    tb_ = std::make_unique<Tablebase>(RunDir().string());
  }
  std::unique_ptr<Tablebase> tb_;
};

TEST_F(Probing, KnownResults) {
  struct {
    const char* fen;
    Outcome outcome;
    int moves;
    bool whiteWins;
    const char* ending;
  } cases[] = {
      {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", Outcome::Mate, 10, true, "KQK"},
      {"k7/1q6/8/8/5K2/8/8/8 b - - 0 1", Outcome::Mate, 10, false, "KQK"},  // colours swapped
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", Outcome::Checkmated, 0, true, "KQK"},
      {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", Outcome::Stalemate, 0, true, "KQK"},
      {"k7/1Q6/1K6/8/8/8/8/8 w - - 0 1", Outcome::Illegal, 0, true, "KQK"},
      {"8/8/8/8/8/8/Kk6/Q7 w - - 0 1", Outcome::Illegal, 0, true, "KQK"},
      {"8/8/2k5/8/8/2K5/8/2R5 b - - 0 1", Outcome::Mate, 0, true, "KRK"},
      {"7R/8/8/k7/8/2K5/1p6/8 b - - 0 1", Outcome::Mate, 32, true, "KRKP"},
      {"8/8/8/8/8/8/pRK2k2/8 b - - 0 1", Outcome::NotWon, 0, true, "KRKP"},
      {"8/8/8/8/8/8/6k1/4K2n w - - 0 1", Outcome::NotWon, 0, true, "KNK"},
  };
  for (auto c : cases) {
    if (std::string(c.ending) == "KNK") {
      EXPECT_THROW(tb_->Probe(Fen(c.fen)), ProbeError) << "no table for a lone knight";
      continue;
    }
    ProbeResult r = tb_->Probe(Fen(c.fen));
    EXPECT_EQ(r.outcome, c.outcome) << c.fen;
    EXPECT_EQ(r.ending, c.ending) << c.fen;
    if (c.outcome == Outcome::Mate) {
      if (c.moves > 0) {
        EXPECT_EQ(r.moves, c.moves) << c.fen;
      }
      EXPECT_EQ(r.whiteWins, c.whiteWins) << c.fen;
    }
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
  const char* fens[] = {
      "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1",     "8/8/8/8/8/2k5/1R6/K7 w - - 0 1",
      "8/8/8/6k1/8/8/1P4K1/8 w - - 0 1",    "8/8/7N/8/8/8/8/K1k1B3 w - - 0 1",
      "8/8/8/8/2r5/8/2k5/K6Q w - - 0 1",    "K1k5/8/1P1r4/8/8/8/8/8 w - - 0 1",
      "7R/8/8/k7/8/2K5/1p6/8 b - - 0 1",    "8/8/8/3k4/8/3K4/3P4/7r w - - 0 1",
      "k7/1q6/8/8/5K2/8/8/8 b - - 0 1",
  };
  for (const char* fen : fens) {
    Position p = Fen(fen);
    ProbeResult r = tb_->Probe(p);
    if (r.outcome != Outcome::Mate) {
      EXPECT_NE(std::string(fen), "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1");
      continue;
    }
    std::vector<Move> line = tb_->BestLine(p);
    ASSERT_FALSE(line.empty()) << fen;
    int winnerMoves = 0;
    for (const Move& m : line) {
      MoveList legal;
      LegalMoves(p, legal);
      bool found = false;
      for (int i = 0; i < legal.count; ++i)
        found |= legal.moves[i].from == m.from && legal.moves[i].to == m.to && legal.moves[i].promotion == m.promotion;
      ASSERT_TRUE(found) << fen << ": illegal move in the line";
      if (p.whiteToMove == r.whiteWins) ++winnerMoves;
      p = Play(p, m);
    }
    EXPECT_EQ(winnerMoves, r.moves) << fen;
    MoveList none;
    LegalMoves(p, none);
    EXPECT_EQ(none.count, 0) << fen;
    EXPECT_TRUE(InCheck(p, p.whiteToMove)) << fen << ": ends in mate";
  }
}

TEST_F(Probing, StatisticsFindThePublishedLongestWins) {
  struct {
    const char* ending;
    int longest;
  } cases[] = {{"KQK", 10}, {"KRK", 16}, {"KPK", 28}, {"KBBK", 19}, {"KBNK", 33}, {"KQKR", 35}, {"KRKN", 40}};
  for (auto c : cases) {
    EndingStats s = CollectStats(tb_->Folder(), *FindEnding(c.ending));
    EXPECT_EQ(s.side[0].longest, c.longest) << c.ending;
    EXPECT_EQ(tb_->Probe(Fen(s.side[0].longestExample)).moves, c.longest) << s.side[0].longestExample;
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
  RootMove moves[64];
  const int n = SolveRootMoves(folder, p, -1, moves, 64);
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
      ProbeResult r = tb_->Probe(p);
      // Gaviota scores White's wins; read it for the side our table scores.
      Position forWinner = p;
      if (!r.whiteWins) {
        Position q;
        q.whiteToMove = !p.whiteToMove;
        for (const Man& m : p) q.Add({m.piece, !m.white, m.square ^ 56});
        forWinner = q;
      }
      const Cell theirs = GaviotaCell(forWinner);
      bool agree;
      switch (r.outcome) {
        case Outcome::Mate: agree = theirs == r.moves; break;
        case Outcome::Checkmated: agree = theirs == CellMated || theirs == 0; break;
        default: agree = !IsDepth(theirs) && theirs != CellMated; break;
      }
      if (!agree && name == "KPKP") {
        ++kpkpDiffer;
        continue;
      }
      EXPECT_TRUE(agree) << name << " " << ToFen(p) << ": " << Describe(r, p) << ", Gaviota " << int(theirs);
    }
    EXPECT_EQ(compared, 20000) << name;
    if (name == "KPKP") {
      EXPECT_LT(kpkpDiffer, compared / 100);
    }
  }
}
#endif

}  // namespace
