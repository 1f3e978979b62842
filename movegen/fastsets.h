// Bitboard forms of the move sets for the generators' inner loops, on
// BitIndex squares and occupancy sets. Each equals the mailbox operation of
// mailbox_oracle.h it stands for; the tests compare them on many placements.
#pragma once
#include "prepares/attacks.h"

enum class PieceKind { Queen, Rook, Bishop, Knight };

namespace fast {

// Squares reached from `from` by a rook, bishop or queen whose rays end on the
// first member of `stops` (included); a knight ignores stops.
template <PieceKind M>
inline Bitboard Attacks(int from, Bitboard stops) {
  if constexpr (M == PieceKind::Knight) {
    (void)stops;
    return Knight[from];
  } else {
    constexpr int first = M == PieceKind::Bishop ? 2 : 0;
    constexpr int last = M == PieceKind::Rook ? 2 : 4;
    Bitboard set = 0;
    for (int d = first; d < last; ++d) {
      Bitboard ray = Ray[d][from];
      Bitboard hit = ray & stops;
      if (hit) ray &= ~Ray[d][__builtin_ctzll(hit)];
      set |= ray;
      ray = Ray[d + 4][from];
      hit = ray & stops;
      if (hit) ray &= ~Ray[d + 4][63 - __builtin_clzll(hit)];
      set |= ray;
    }
    return set;
  }
}

// Rays ending before a member of `excluded` and on the first member of
// `stops` (included).
template <PieceKind M>
inline Bitboard AttacksExcl(int from, Bitboard excluded, Bitboard stops) {
  return Attacks<M>(from, excluded | stops) & ~excluded;
}

}  // namespace fast
