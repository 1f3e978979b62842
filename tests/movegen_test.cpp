/*
 * Checks the move sets of kings, pieces and pawns, first on named positions and then by comparing
 * two implementations on random placements. The mailbox functions all take four mailbox squares,
 * where 0 stands for an absent man, while the fast forms take bit numbers and bitboards. Which of
 * the four arguments is the origin depends on the function, so each table row must put the moving
 * man in the right column. EnsureTables runs before each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "movegen/fastsets.h"
#include "movegen/mailbox_oracle.h"
#include "movegen/pawnsets.h"
#include "tests/support.h"

namespace {

class Movegen : public ::testing::Test {
 protected:
  void SetUp() override { EnsureTables(); }
};

using SetOp = Bitboard (*)(int, int, int, int);

// Mailbox squares are file * 10 + rank, so a1 is 11 and 0 can never be a real square.
int Sq(const char* name) { return name[0] == '-' ? 0 : Mb(name); }

// The origin is s1 for the White king, s2 for the Black king, s3 for the plain sliders, and s4 for
// the Excl sliders and the knight. A plain ray includes the first man it meets, so a queen on a1
// with a man on c3 gets b2 and c3. An Excl ray stops short of a man in s1 or s2 but still includes
// one in s3.
TEST_F(Movegen, PieceSets) {
  struct Case {
    const char* what;
    SetOp op;
    const char *s1, *s2, *s3, *s4;
    const char* expected;
  } cases[] = {
      {"white king in the corner", WhiteKingSet, "a1", "h8", "-", "-", "a2 b1 b2"},
      {"b2 touches c3", WhiteKingSet, "a1", "c3", "-", "-", "b1 a2"},
      {"black king mirror", BlackKingSet, "c3", "a1", "-", "-", "b1 a2"},
      {"king sets ignore men", WhiteKingSet, "a1", "h8", "a2", "b2", "a2 b1 b2"},
      {"queen from a1", QueenSet, "-", "-", "a1", "-",
       "a2 a3 a4 a5 a6 a7 a8 b1 c1 d1 e1 f1 g1 h1 b2 c3 d4 e5 f6 g7 h8"},
      {"queen stops on c3", QueenSet, "c3", "-", "a1", "-", "a2 a3 a4 a5 a6 a7 a8 b1 c1 d1 e1 f1 g1 h1 b2 c3"},
      {"excl ray ends before the king", QueenSetExcl, "c3", "-", "-", "a1",
       "a2 a3 a4 a5 a6 a7 a8 b1 c1 d1 e1 f1 g1 h1 b2"},
      {"excl ray takes the third man", QueenSetExcl, "-", "-", "a4", "a1",
       "a2 a3 a4 b1 c1 d1 e1 f1 g1 h1 b2 c3 d4 e5 f6 g7 h8"},
      {"rook stops on a4", RookSet, "-", "-", "a1", "a4", "a2 a3 a4 b1 c1 d1 e1 f1 g1 h1"},
      {"bishop from a1", BishopSet, "-", "-", "a1", "-", "b2 c3 d4 e5 f6 g7 h8"},
      {"rook blocked at once", RookSet, "a2", "b1", "a1", "-", "a2 b1"},
      {"bishop excl before both kings", BishopSetExcl, "b2", "-", "-", "a1", ""},
      {"knight in the corner", KnightSet, "-", "-", "-", "a1", "b3 c2"},
      {"knight ignores men", KnightSet, "b3", "c2", "-", "a1", "b3 c2"},
  };
  // Both sides pass through Names, so a failure prints squares rather than two 64-bit numbers.
  for (const Case& c : cases)
    EXPECT_EQ(Names(c.op(Sq(c.s1), Sq(c.s2), Sq(c.s3), Sq(c.s4))), Names(Set(c.expected))) << c.what;
  EXPECT_EQ(__builtin_popcountll(KnightSet(0, 0, 0, Mb("d4"))), 8);
}

// The first two columns are the kings, then come the pawn and the enemy man. An enemy on the
// pawn's own square turns an un-move into the undoing of a capture: a White pawn on c8 goes back
// to c7 when nothing was taken, but to b7 or d7 when c8 is also the enemy square. Un-moves never
// lead to the pawn's first rank, so a White pawn on e2 has none, and e4 goes back to e3 and e2
// only while both are free.
TEST_F(Movegen, PawnSets) {
  struct Case {
    const char* what;
    SetOp op;
    const char *a, *b, *p, *enemy;
    const char* expected;
  } cases[] = {
      {"push blocked two ahead", WhitePawnSet, "h1", "h8", "a2", "a4", "a3"},
      {"push blocked by a king", WhitePawnSet, "a3", "h8", "a2", "-", ""},
      {"promotion and capture", WhitePawnSet, "h1", "h3", "a7", "b8", "a8 b8"},
      {"blocked on a8", WhitePawnSet, "h1", "h3", "a7", "a8", ""},
      {"capture on the h-file", WhitePawnSet, "a1", "a8", "h5", "g6", "h6 g6"},
      {"double un-move", WhitePawnUnSet, "a1", "a8", "e4", "-", "e3 e2"},
      {"double un-move blocked", WhitePawnUnSet, "a1", "a8", "e4", "e2", "e3"},
      {"un-move blocked", WhitePawnUnSet, "e3", "a8", "e4", "-", ""},
      {"from rank 3", WhitePawnUnSet, "a1", "a8", "e3", "-", "e2"},
      {"from rank 2", WhitePawnUnSet, "a1", "a8", "e2", "-", ""},
      {"black double un-move", BlackPawnUnSet, "a1", "a8", "d5", "-", "d6 d7"},
      {"black from rank 7", BlackPawnUnSet, "a1", "a8", "d7", "-", ""},
      {"promotion square back", WhitePawnUnSet, "a1", "h1", "c8", "-", "c7"},
      {"promotion with capture back", WhitePawnUnSet, "a1", "h1", "c8", "c8", "b7 d7"},
      {"black promotion back", BlackPawnUnSet, "a1", "h8", "c1", "-", "c2"},
      {"black to the first rank", BlackPawnSet, "a8", "h8", "c2", "-", "c1"},
      {"black on the first rank", BlackPawnSet, "a8", "h8", "c1", "-", ""},
      {"capture un-move", WhitePawnUnSet, "h1", "h8", "b5", "b5", "a4 c4"},
      {"capture un-move less a king", WhitePawnUnSet, "c4", "h8", "b5", "b5", "a4"},
      {"capture un-move on the edge", WhitePawnUnSet, "h1", "h8", "a5", "a5", "b4"},
      {"capture un-move to rank 1", WhitePawnUnSet, "h1", "h8", "b2", "b2", ""},
      {"black capture un-move", BlackPawnUnSet, "a1", "a8", "g4", "g4", "f5 h5"},
      {"black double step", BlackPawnSet, "a1", "h1", "e7", "-", "e6 e5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Names(c.op(Sq(c.a), Sq(c.b), Sq(c.p), Sq(c.enemy))), Names(Set(c.expected))) << c.what;
  // On the a-file and h-file one of the two attacked squares would lie off the board and must not
  // wrap round to the other edge.
  EXPECT_EQ(Names(WhitePawnAttackSet(Mb("a2"))), "b3");
  EXPECT_EQ(WhitePawnAttackSet(Mb("h8")), 0u);
  EXPECT_EQ(Names(BlackPawnAttackSet(Mb("h7"))), "g6");
}

// The bitboard forms used by the generators equal the mailbox operations
// for every origin and many placements of the other men.
TEST_F(Movegen, FastSetsEqualMailboxSets) {
  // The seed is fixed and the standard defines the output of mt19937, so a failing trial comes
  // back on the next run.
  std::mt19937 rng(7);
  // An absent man is -1 here. It becomes square 0 for the mailbox functions and an empty bitboard
  // for the fast ones, and must never index SquareOf or BitMask.
  auto mb = [](int bit) { return bit < 0 ? 0 : SquareOf[bit]; };
  auto bitOf = [](int bit) { return bit < 0 ? Bitboard{0} : BitMask[bit]; };
  for (int trial = 0; trial < 20000; ++trial) {
    int s[4];
    // The draw runs from -6 to 63 and the next line folds the negatives to -1, so a man is absent
    // in 6 of 70 draws: 3 becomes -3 and then -1, while 69 becomes 63.
    for (int& x : s) x = static_cast<int>(rng() % 70) - 6;  // some absent men
    for (int& x : s) x = x < 0 ? -1 : x % 64;
    // The origin is drawn apart from the men and may share a square with one of them. The two
    // forms must agree there as well.
    const int from = static_cast<int>(rng() % 64);
    const Bitboard stops = bitOf(s[0]) | bitOf(s[1]) | bitOf(s[2]);
    EXPECT_EQ(fast::Attacks<PieceKind::Queen>(from, stops), QueenSet(mb(s[0]), mb(s[1]), SquareOf[from], mb(s[2])));
    EXPECT_EQ(fast::Attacks<PieceKind::Rook>(from, stops), RookSet(mb(s[0]), mb(s[1]), SquareOf[from], mb(s[2])));
    EXPECT_EQ(fast::Attacks<PieceKind::Bishop>(from, stops), BishopSet(mb(s[0]), mb(s[1]), SquareOf[from], mb(s[2])));
    // The fast form is given the men and the mailbox form none, which shows that men in the way do
    // not change a knight's set.
    EXPECT_EQ(fast::Attacks<PieceKind::Knight>(from, stops), KnightSet(0, 0, 0, SquareOf[from]));
    // The two kings are the men a ray stops short of; s[2] is passed apart because a ray may end
    // on it.
    const Bitboard excluded = bitOf(s[0]) | bitOf(s[1]);
    EXPECT_EQ(fast::AttacksExcl<PieceKind::Queen>(from, excluded, bitOf(s[2])),
              QueenSetExcl(mb(s[0]), mb(s[1]), mb(s[2]), SquareOf[from]));
    EXPECT_EQ(fast::AttacksExcl<PieceKind::Rook>(from, excluded, bitOf(s[2])),
              RookSetExcl(mb(s[0]), mb(s[1]), mb(s[2]), SquareOf[from]));
    EXPECT_EQ(fast::AttacksExcl<PieceKind::Bishop>(from, excluded, bitOf(s[2])),
              BishopSetExcl(mb(s[0]), mb(s[1]), mb(s[2]), SquareOf[from]));
    // King steps: a = White king, b = Black king.
    if (s[0] >= 0 && s[1] >= 0) {
      // Both kings must be present, since s[0] and s[1] are used as table indexes. A step is
      // dropped when it lies in the other king's zone, and pairs of touching kings are compared
      // too.
      EXPECT_EQ(fast::King[s[0]] & ~fast::KingZone[s[1]], WhiteKingSet(mb(s[0]), mb(s[1]), 0, 0));
      EXPECT_EQ(fast::King[s[1]] & ~fast::KingZone[s[0]], BlackKingSet(mb(s[0]), mb(s[1]), 0, 0));
    }
    // Pawn sets, the enemy sometimes on the pawn's square.
    const int p = from;
    // Every fifth trial puts the enemy on the pawn's square on purpose, because chance alone would
    // rarely test the undoing of a capture.
    const int enemy = trial % 5 == 0 ? p : s[2];
    const Bitboard kings = bitOf(s[0]) | bitOf(s[1]);
    // A king on the pawn's square is no position for the pawn sets, so the rest of the trial is
    // dropped.
    if (s[0] == p || s[1] == p) continue;
    // The pawn may stand on any rank, so the two forms must also agree on ranks 1 and 8, where a
    // promotion is taken back.
    EXPECT_EQ(fast::WhitePawnUnmoves(p, kings, bitOf(enemy)),
              WhitePawnUnSet(mb(s[0]), mb(s[1]), SquareOf[p], mb(enemy)));
    EXPECT_EQ(fast::BlackPawnUnmoves(p, kings, bitOf(enemy)),
              BlackPawnUnSet(mb(s[0]), mb(s[1]), SquareOf[p], mb(enemy)));
    // An enemy on the pawn's own square has a meaning only for un-moves, so the forward sets are
    // compared without it.
    if (enemy == p) continue;
    EXPECT_EQ(fast::WhitePawnMoves(p, kings, bitOf(enemy)), WhitePawnSet(mb(s[0]), mb(s[1]), SquareOf[p], mb(enemy)));
    EXPECT_EQ(fast::BlackPawnMoves(p, kings, bitOf(enemy)), BlackPawnSet(mb(s[0]), mb(s[1]), SquareOf[p], mb(enemy)));
    EXPECT_EQ(fast::WhitePawnHits[p], WhitePawnAttackSet(SquareOf[p]));
    EXPECT_EQ(fast::BlackPawnHits[p], BlackPawnAttackSet(SquareOf[p]));
  }
}

TEST_F(Movegen, NoSetHoldsItsOrigin) {
  for (int i = 0; i < 64; ++i) {
    const int sq = SquareOf[i];
    // The man stands on the next square by number, which is beside the origin except from the
    // h-file, and wraps from h8 to a1. It blocks a ray at its first step.
    const int next = SquareOf[(i + 1) % 64];
    for (SetOp op : {QueenSet, RookSet, BishopSet}) EXPECT_FALSE(op(next, 0, sq, next) & BitMask[i]);
    // These take their origin in the fourth argument, the sliders above in the third.
    for (SetOp op : {QueenSetExcl, RookSetExcl, BishopSetExcl, KnightSet})
      EXPECT_FALSE(op(next, 0, next, sq) & BitMask[i]);
    EXPECT_FALSE(WhiteKingSet(sq, 0, 0, 0) & BitMask[i]);
    EXPECT_FALSE(BlackKingSet(0, sq, 0, 0) & BitMask[i]);
  }
}

}  // namespace
