/*
 * Builds each set by stepping over mailbox squares, where a move is a fixed addition and OnBoard
 * tells when it leaves the board, and returns BitIndex bits. The king and piece functions mostly
 * pick an origin, stops and a range of Directions for shared helpers; the pawn sets test their few
 * squares directly. An absent man, 0, never equals a board square and so blocks nothing.
 */
#include "movegen/mailbox_oracle.h"

namespace {

// King steps from `from` that are KingsApart from `other`; an absent other
// king (0) keeps every step.
Bitboard KingSteps(int from, int other) {
  Bitboard set = 0;
  const bool otherOnBoard = OnBoard(other);
  for (int d = 0; d < 8; ++d) {
    int t = from + Directions[d];
    // The order of the tests matters: KingsApartAt subtracts 11 for its index, so an absent king
    // or a step below 11 would read outside the table.
    if (OnBoard(t) && (!otherOnBoard || KingsApartAt(t, other))) set |= BitMask[BitOf(t)];
  }
  return set;
}

// Rays from origin over directions [first, last); each ends on the first of
// stop1..stop3 (square included).
Bitboard PlainRays(int first, int last, int origin, int stop1, int stop2, int stop3) {
  Bitboard set = 0;
  for (int d = first; d < last; ++d) {
    for (int t = origin + Directions[d]; OnBoard(t); t += Directions[d]) {
      set |= BitMask[BitOf(t)];
      // Tested after the square is added, so the stop belongs to the set.
      if (t == stop1 || t == stop2 || t == stop3) break;
    }
  }
  return set;
}

// Rays from origin; each ends before excl1 or excl2 and on stop (included).
Bitboard ExclRays(int first, int last, int origin, int excl1, int excl2, int stop) {
  Bitboard set = 0;
  for (int d = first; d < last; ++d) {
    for (int t = origin + Directions[d]; OnBoard(t); t += Directions[d]) {
      // Tested before adding, so an excluded square stays out, even when it is also the stop.
      if (t == excl1 || t == excl2) break;
      set |= BitMask[BitOf(t)];
      if (t == stop) break;
    }
  }
  return set;
}

// BitOf gives 0 off the board, which is also the index of a1; the check keeps a false a1 out of
// the set.
inline Bitboard MaskIfOn(int sq) { return OnBoard(sq) ? BitMask[BitOf(sq)] : 0; }
inline int RankOfMailbox(int sq) { return sq % 10; }

}  // namespace

Bitboard WhiteKingSet(int s1, int s2, int, int) { return KingSteps(s1, s2); }
Bitboard BlackKingSet(int s1, int s2, int, int) { return KingSteps(s2, s1); }

Bitboard QueenSet(int s1, int s2, int s3, int s4) { return PlainRays(0, 8, s3, s4, s1, s2); }
Bitboard RookSet(int s1, int s2, int s3, int s4) { return PlainRays(0, 4, s3, s4, s1, s2); }
Bitboard BishopSet(int s1, int s2, int s3, int s4) { return PlainRays(4, 8, s3, s4, s1, s2); }
// The rays start at s4 here, and s3 becomes the stop.
Bitboard QueenSetExcl(int s1, int s2, int s3, int s4) { return ExclRays(0, 8, s4, s1, s2, s3); }
Bitboard RookSetExcl(int s1, int s2, int s3, int s4) { return ExclRays(0, 4, s4, s1, s2, s3); }
Bitboard BishopSetExcl(int s1, int s2, int s3, int s4) { return ExclRays(4, 8, s4, s1, s2, s3); }

Bitboard KnightSet(int, int, int, int s4) {
  Bitboard set = 0;
  for (int d = 8; d < 16; ++d) set |= MaskIfOn(s4 + Directions[d]);
  return set;
}

Bitboard WhitePawnSet(int a, int b, int p, int enemy) {
  // On rank 8, p + 1 is off the board and BitOf would turn it into a1.
  if (RankOfMailbox(p) >= 8) return 0;
  Bitboard set = 0;
  auto occupied = [&](int s) { return s == a || s == b || s == enemy; };
  // The double step is nested because a man on p + 1 blocks both steps.
  if (!occupied(p + 1)) {
    set |= BitMask[BitOf(p + 1)];
    if (RankOfMailbox(p) == 2 && !occupied(p + 2)) set |= BitMask[BitOf(p + 2)];
  }
  // +11 and -9 lead one rank up on the next and the previous file; an enemy of 0 matches neither.
  if (OnBoard(p + 11) && enemy == p + 11) set |= BitMask[BitOf(p + 11)];
  if (OnBoard(p - 9) && enemy == p - 9) set |= BitMask[BitOf(p - 9)];
  return set;
}

Bitboard WhitePawnUnSet(int a, int b, int p, int enemy) {
  if (RankOfMailbox(p) <= 2) return 0;
  Bitboard set = 0;
  // After a capture on p only the diagonal squares one rank lower can be origins, so the straight
  // moves are left out.
  if (enemy == p) {
    if (OnBoard(p - 11) && p - 11 != a && p - 11 != b) set |= BitMask[BitOf(p - 11)];
    if (OnBoard(p + 9) && p + 9 != a && p + 9 != b) set |= BitMask[BitOf(p + 9)];
    return set;
  }
  auto occupied = [&](int s) { return s == a || s == b || s == enemy; };
  if (occupied(p - 1)) return 0;
  set |= BitMask[BitOf(p - 1)];
  // A double step ends on rank 4: e4 (54) may come from e2 (52) only if e3 (53) is empty too.
  if (RankOfMailbox(p) == 4 && !occupied(p - 2)) set |= BitMask[BitOf(p - 2)];
  return set;
}

Bitboard WhitePawnAttackSet(int p) { return MaskIfOn(p - 9) | MaskIfOn(p + 11); }

Bitboard BlackPawnSet(int a, int b, int p, int enemy) {
  if (RankOfMailbox(p) <= 1) return 0;
  Bitboard set = 0;
  auto occupied = [&](int s) { return s == a || s == b || s == enemy; };
  if (!occupied(p - 1)) {
    set |= BitMask[BitOf(p - 1)];
    if (RankOfMailbox(p) == 7 && !occupied(p - 2)) set |= BitMask[BitOf(p - 2)];
  }
  if (OnBoard(p - 11) && enemy == p - 11) set |= BitMask[BitOf(p - 11)];
  if (OnBoard(p + 9) && enemy == p + 9) set |= BitMask[BitOf(p + 9)];
  return set;
}

Bitboard BlackPawnUnSet(int a, int b, int p, int enemy) {
  // Black pawns start on rank 7, so one there or higher has no earlier square.
  if (RankOfMailbox(p) >= 7) return 0;
  Bitboard set = 0;
  if (enemy == p) {
    if (OnBoard(p + 11) && p + 11 != a && p + 11 != b) set |= BitMask[BitOf(p + 11)];
    if (OnBoard(p - 9) && p - 9 != a && p - 9 != b) set |= BitMask[BitOf(p - 9)];
    return set;
  }
  auto occupied = [&](int s) { return s == a || s == b || s == enemy; };
  if (occupied(p + 1)) return 0;
  set |= BitMask[BitOf(p + 1)];
  if (RankOfMailbox(p) == 5 && !occupied(p + 2)) set |= BitMask[BitOf(p + 2)];
  return set;
}

Bitboard BlackPawnAttackSet(int p) { return MaskIfOn(p + 9) | MaskIfOn(p - 11); }
