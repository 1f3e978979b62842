// Win/draw/loss of the endings of `quorvane --all` that Gaviota does not
// cover here (KBKB, KBKN, KNKB, KNKN, two pieces or a piece and a pawn
// against the bare king)
// against the Syzygy tables, probed with libfathom: every position our files
// store, both sides to move, answered by the library from the ending's table
// and its colour-swapped twin's.
#include <gtest/gtest.h>
#include <tbprobe.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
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

int SyzygyWdl(const Position& p) {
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
  const unsigned r = tb_probe_wdl(white, black, kings, queens, rooks, bishops, knights, pawns, 0, 0, 0, p.whiteToMove);
  // A cursed win is a win and a blessed loss a loss: we know no 50-move rule.
  return r == TB_RESULT_FAILED ? 2 : r >= TB_CURSED_WIN ? 1 : r <= TB_BLESSED_LOSS ? -1 : 0;
}

// Every stored legal position of the ending with a legal move, both sides to
// move, in both colourings (Black's men as White's): our answer against
// Syzygy's.
Tally Compare(const TableFolder& folder, const EndingInfo& ending) {
  Tally t;
  WalkStored(ending, 0, BlockCount(ending), [&](std::uint32_t, Position stored) {
    for (bool whiteToMove : {true, false}) {
      stored.whiteToMove = whiteToMove;
      if (!IsLegalPosition(stored)) continue;
      MoveList moves;
      LegalMoves(stored, moves);
      if (moves.count == 0) continue;  // mates and stalemates: our move generator's, not the prober's
      for (const Position& p : {stored, SwapColours(stored)}) {
        const Answer ours = Solve(folder, p);
        const int theirs = SyzygyWdl(p);
        ++t.compared;
        t.wins += ours.wdl > 0;
        t.losses += ours.wdl < 0;
        if (ours.status != Status::Ok || theirs != ours.wdl) {
          if (t.differ++ < 5)
            t.examples.push_back(ToFen(p) + ": ours " + DescribeAnswer(ours, p.whiteToMove) + ", Syzygy " +
                                 (theirs == 2 ? "failed" : std::to_string(theirs)));
        }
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
  // The endings named by QUORVANE_SYZYGY_ENDINGS ("KBKB,KBKN,..."): the test
  // command runs several groups as processes side by side, one thread each
  // (the prober's lazy opening of table files is not safe across threads).
  std::vector<std::string> names;
  const char* list = std::getenv("QUORVANE_SYZYGY_ENDINGS");
  for (std::string rest = list ? list : "KBKN"; !rest.empty();) {
    const auto comma = rest.find(',');
    names.push_back(rest.substr(0, comma));
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  std::vector<Tally> tallies;
  for (const std::string& name : names) {
    const EndingInfo* ending = FindEnding(name);
    ASSERT_NE(ending, nullptr) << name;
    tallies.push_back(Compare(folder, *ending));
  }
  for (std::size_t e = 0; e < names.size(); ++e) {
    const Tally& t = tallies[e];
    EXPECT_EQ(t.differ, 0u) << names[e];
    for (const std::string& x : t.examples) ADD_FAILURE() << names[e] << " " << x;
    EXPECT_GT(t.wins + t.losses, 0u) << names[e];
    std::printf(
        "%s: %llu positions (both colourings) agree on win/draw/loss (%llu won, %llu lost for the side to move)\n",
        names[e].c_str(), static_cast<unsigned long long>(t.compared - t.differ),
        static_cast<unsigned long long>(t.wins), static_cast<unsigned long long>(t.losses));
  }
  tb_free();
}

}  // namespace
