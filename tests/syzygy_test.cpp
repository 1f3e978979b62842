// Win/draw/loss of the endings of `quorvane --all` that Gaviota does not
// cover here (KBKB, KBKN, KNKB, KNKN, and two pieces against the bare king)
// against the Syzygy tables, probed with libfathom: every position our files
// store, both sides to move, answered by the library from the ending's table
// and its colour-swapped twin's.
#include <gtest/gtest.h>
#include <tbprobe.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "probe/answer.h"
#include "probe/walk.h"

namespace fs = std::filesystem;

namespace {

using namespace qtb;

TEST(Syzygy, EndingsWithoutGaviotaFilesAgreeOnWinDrawLoss) {
  const char* run = std::getenv("QUORVANE_RUN_ALL_DIR");
  if (!run || !fs::exists(fs::path(run) / "KBKN.FTW")) GTEST_SKIP() << "SKIPPED: no tables of quorvane --all";
  const fs::path syzygy = QUORVANE_SYZYGY_DIR;
  if (!fs::exists(syzygy / "KBvKN.rtbw")) GTEST_SKIP() << "SKIPPED: no Syzygy tables in " << syzygy;
  ASSERT_TRUE(tb_init(syzygy.c_str()));
  ASSERT_GE(TB_LARGEST, 4u);
  TableFolder folder(run);
  folder.Preload();
  for (const char* name :
       {"KBKB", "KBKN", "KNKB", "KNKN", "KQQK", "KQRK", "KQBK", "KQNK", "KRRK", "KRBK", "KRNK", "KNNK"}) {
    const EndingInfo* ending = FindEnding(name);
    ASSERT_NE(ending, nullptr);
    std::uint64_t compared = 0, differ = 0, wins = 0, losses = 0;
    WalkStored(*ending, 0, BlockCount(*ending), [&](std::uint32_t, Position p) {
      for (bool whiteToMove : {true, false}) {
        p.whiteToMove = whiteToMove;
        if (!IsLegalPosition(p)) continue;
        MoveList moves;
        LegalMoves(p, moves);
        if (moves.count == 0) continue;  // mates and stalemates: our move generator's, not the prober's
        const Answer ours = Solve(folder, p);
        ASSERT_EQ(ours.status, Status::Ok) << ToFen(p);
        std::uint64_t white = 0, black = 0, kings = 0, queens = 0, rooks = 0, bishops = 0, knights = 0;
        for (const Man& m : p) {
          const std::uint64_t bit = std::uint64_t{1} << m.square;
          (m.white ? white : black) |= bit;
          if (m.piece == Piece::King) kings |= bit;
          if (m.piece == Piece::Queen) queens |= bit;
          if (m.piece == Piece::Rook) rooks |= bit;
          if (m.piece == Piece::Bishop) bishops |= bit;
          if (m.piece == Piece::Knight) knights |= bit;
        }
        const unsigned r =
            tb_probe_wdl(white, black, kings, queens, rooks, bishops, knights, 0, 0, 0, 0, whiteToMove);
        ASSERT_NE(r, TB_RESULT_FAILED) << ToFen(p);
        // A cursed win is a win and a blessed loss a loss: we know no 50-move rule.
        const int theirs = r >= TB_CURSED_WIN ? 1 : r <= TB_BLESSED_LOSS ? -1 : 0;
        ++compared;
        wins += ours.wdl > 0;
        losses += ours.wdl < 0;
        if (theirs != ours.wdl && differ++ < 5)
          ADD_FAILURE() << name << " " << ToFen(p) << ": ours " << ours.wdl << ", Syzygy " << theirs;
      }
    });
    EXPECT_EQ(differ, 0u) << name;
    EXPECT_GT(wins + losses, 0u) << name;
    std::printf("%s: %llu positions agree on win/draw/loss (%llu won, %llu lost for the side to move)\n", name,
                static_cast<unsigned long long>(compared - differ), static_cast<unsigned long long>(wins),
                static_cast<unsigned long long>(losses));
  }
  tb_free();
}

}  // namespace
