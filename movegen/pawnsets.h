// Bitboard forms of the pawn sets on BitIndex squares. `kings` holds both
// kings, `enemy` the one man the pawn may take (0 when there is none).
#pragma once
#include "prepares/attacks.h"

namespace fast {

// Squares the White pawn now on p came from (WhitePawnUnSet).
inline Bitboard WhitePawnUnmoves(int p, Bitboard kings, Bitboard enemy) {
  const int rank = RankOf(p);
  if (rank <= 2) return 0;
  if (enemy == BitMask[p]) return BlackPawnHits[p] & ~kings;
  const Bitboard occupied = kings | enemy;
  if (occupied & BitMask[p - 8]) return 0;
  Bitboard set = BitMask[p - 8];
  if (rank == 4 && !(occupied & BitMask[p - 16])) set |= BitMask[p - 16];
  return set;
}

// Squares the Black pawn now on p came from (BlackPawnUnSet).
inline Bitboard BlackPawnUnmoves(int p, Bitboard kings, Bitboard enemy) {
  const int rank = RankOf(p);
  if (rank >= 7) return 0;
  if (enemy == BitMask[p]) return WhitePawnHits[p] & ~kings;
  const Bitboard occupied = kings | enemy;
  if (occupied & BitMask[p + 8]) return 0;
  Bitboard set = BitMask[p + 8];
  if (rank == 5 && !(occupied & BitMask[p + 16])) set |= BitMask[p + 16];
  return set;
}

// Squares the White pawn on p may move to (WhitePawnSet).
inline Bitboard WhitePawnMoves(int p, Bitboard kings, Bitboard enemy) {
  const int rank = RankOf(p);
  if (rank >= 8) return 0;
  const Bitboard occupied = kings | enemy;
  Bitboard set = WhitePawnHits[p] & enemy;
  if (!(occupied & BitMask[p + 8])) {
    set |= BitMask[p + 8];
    if (rank == 2 && !(occupied & BitMask[p + 16])) set |= BitMask[p + 16];
  }
  return set;
}

// Squares the Black pawn on p may move to (BlackPawnSet).
inline Bitboard BlackPawnMoves(int p, Bitboard kings, Bitboard enemy) {
  const int rank = RankOf(p);
  if (rank <= 1) return 0;
  const Bitboard occupied = kings | enemy;
  Bitboard set = BlackPawnHits[p] & enemy;
  if (!(occupied & BitMask[p - 8])) {
    set |= BitMask[p - 8];
    if (rank == 7 && !(occupied & BitMask[p - 16])) set |= BitMask[p - 16];
  }
  return set;
}

}  // namespace fast
