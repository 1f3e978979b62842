// Win/draw/loss of the endings of `quorvane --all` that Gaviota does not
// cover here (KBKB, KBKN, KNKB, KNKN, two pieces or a piece and a pawn
// against the bare king)
// against the Syzygy tables, probed with libfathom: every position our files
// store, both sides to move, answered by the library from the ending's table
// and its colour-swapped twin's.
#include <gtest/gtest.h>
#include <tbprobe.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "probe/answer.h"
#include "probe/walk.h"

namespace fs = std::filesystem;

namespace {

using namespace qtb;

struct Tally {
  std::uint64_t compared = 0, differ = 0, wins = 0, losses = 0;
  std::vector<std::string> examples;  // the first differences, and any position the prober failed on
};

// Every stored legal position of the ending with a legal move, both sides to
// move: our answer against Syzygy's.
Tally Compare(const TableFolder& folder, const EndingInfo& ending) {
  Tally t;
  WalkStored(ending, 0, BlockCount(ending), [&](std::uint32_t, Position p) {
    for (bool whiteToMove : {true, false}) {
      p.whiteToMove = whiteToMove;
      if (!IsLegalPosition(p)) continue;
      MoveList moves;
      LegalMoves(p, moves);
      if (moves.count == 0) continue;  // mates and stalemates: our move generator's, not the prober's
      const Answer ours = Solve(folder, p);
      std::uint64_t white = 0, black = 0, kings = 0, queens = 0, rooks = 0, bishops = 0, knights = 0, pawns = 0;
      for (const Man& m : p) {
        const std::uint64_t bit = std::uint64_t{1} << m.square;
        (m.white ? white : black) |= bit;
        if (m.piece == Piece::King) kings |= bit;
        if (m.piece == Piece::Queen) queens |= bit;
        if (m.piece == Piece::Rook) rooks |= bit;
        if (m.piece == Piece::Bishop) bishops |= bit;
        if (m.piece == Piece::Knight) knights |= bit;
        if (m.piece == Piece::Pawn) pawns |= bit;
      }
      const unsigned r = tb_probe_wdl(white, black, kings, queens, rooks, bishops, knights, pawns, 0, 0, 0, whiteToMove);
      // A cursed win is a win and a blessed loss a loss: we know no 50-move rule.
      const int theirs = r == TB_RESULT_FAILED ? 2 : r >= TB_CURSED_WIN ? 1 : r <= TB_BLESSED_LOSS ? -1 : 0;
      ++t.compared;
      t.wins += ours.wdl > 0;
      t.losses += ours.wdl < 0;
      if (ours.status != Status::Ok || theirs != ours.wdl) {
        if (t.differ++ < 5)
          t.examples.push_back(ToFen(p) + ": ours " + DescribeAnswer(ours, whiteToMove) + ", Syzygy " +
                               (theirs == 2 ? "failed" : std::to_string(theirs)));
      }
    }
  });
  return t;
}

TEST(Syzygy, EndingsWithoutGaviotaFilesAgreeOnWinDrawLoss) {
  const char* run = std::getenv("QUORVANE_RUN_ALL_DIR");
  if (!run || !fs::exists(fs::path(run) / "KBKN.FTW")) GTEST_SKIP() << "SKIPPED: no tables of quorvane --all";
  const fs::path syzygy = QUORVANE_SYZYGY_DIR;
  if (!fs::exists(syzygy / "KBvKN.rtbw")) GTEST_SKIP() << "SKIPPED: no Syzygy tables in " << syzygy;
  ASSERT_TRUE(tb_init(syzygy.c_str()));
  ASSERT_GE(TB_LARGEST, 4u);
  TableFolder folder(run);
  folder.Preload();
  const std::vector<std::string> names = {"KBKB", "KBKN", "KNKB", "KNKN", "KQQK", "KQRK", "KQBK", "KQNK",
                                          "KRRK", "KRBK", "KRNK", "KNNK", "KQPK", "KRPK", "KBPK", "KNPK"};
  std::vector<Tally> tallies(names.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  const unsigned threads = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), names.size()));
  for (unsigned w = 0; w < threads; ++w)
    workers.emplace_back([&] {
      for (std::size_t e; (e = next++) < names.size();) tallies[e] = Compare(folder, *FindEnding(names[e]));
    });
  for (auto& w : workers) w.join();
  for (std::size_t e = 0; e < names.size(); ++e) {
    const Tally& t = tallies[e];
    EXPECT_EQ(t.differ, 0u) << names[e];
    for (const std::string& x : t.examples) ADD_FAILURE() << names[e] << " " << x;
    EXPECT_GT(t.wins + t.losses, 0u) << names[e];
    std::printf("%s: %llu positions agree on win/draw/loss (%llu won, %llu lost for the side to move)\n",
                names[e].c_str(), static_cast<unsigned long long>(t.compared - t.differ),
                static_cast<unsigned long long>(t.wins), static_cast<unsigned long long>(t.losses));
  }
  tb_free();
}

}  // namespace
