/*
 * Fills the step and ray sets of every square in one pass, working in files and ranks so that a
 * step over the edge cannot wrap to another rank. BitMask must be filled before Prepare runs.
 */
#include "prepares/attacks.h"

#include <initializer_list>

namespace fast {

Bitboard King[64];
Bitboard KingZone[64];
Bitboard Knight[64];
Bitboard WhitePawnHits[64];
Bitboard BlackPawnHits[64];
Bitboard Ray[8][64];

namespace {
bool Inside(int f, int r) { return f >= 1 && f <= 8 && r >= 1 && r <= 8; }
}  // namespace

void Prepare() {
  // Direction d + 4 is the opposite of d, and the first four raise the square number. Attacks
  // relies on this to find the nearest stop as the lowest or highest bit.
  const int df[8] = {0, 1, 1, -1, 0, -1, -1, 1};
  const int dr[8] = {1, 0, 1, 1, -1, 0, -1, -1};
  const int nf[8] = {1, 2, 2, 1, -1, -2, -2, -1};
  const int nr[8] = {2, 1, -1, -2, -2, -1, 1, 2};
  for (int sq = 0; sq < 64; ++sq) {
    int f = FileOf(sq), r = RankOf(sq);
    King[sq] = Knight[sq] = WhitePawnHits[sq] = BlackPawnHits[sq] = 0;
    for (int d = 0; d < 8; ++d) {
      if (Inside(f + df[d], r + dr[d])) King[sq] |= BitMask[SquareAt(f + df[d], r + dr[d])];
      if (Inside(f + nf[d], r + nr[d])) Knight[sq] |= BitMask[SquareAt(f + nf[d], r + nr[d])];
      Ray[d][sq] = 0;
      for (int g = f + df[d], s = r + dr[d]; Inside(g, s); g += df[d], s += dr[d])
        Ray[d][sq] |= BitMask[SquareAt(g, s)];
    }
    KingZone[sq] = King[sq] | BitMask[sq];
    for (int side : {-1, 1}) {
      if (Inside(f + side, r + 1)) WhitePawnHits[sq] |= BitMask[SquareAt(f + side, r + 1)];
      if (Inside(f + side, r - 1)) BlackPawnHits[sq] |= BitMask[SquareAt(f + side, r - 1)];
    }
  }
}

}  // namespace fast
