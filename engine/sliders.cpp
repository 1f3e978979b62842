#include "engine/sliders.h"

namespace engine {

namespace {

Bitboard Bit(int sq) { return Bitboard{1} << sq; }

// The squares reached from (file, rank) stepping (df, dr) until a member of
// `men` (included) or the board's edge.
Bitboard Walk(int file, int rank, int df, int dr, Bitboard men) {
  Bitboard reached = 0;
  for (int f = file + df, r = rank + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
    reached |= Bit(r * 8 + f);
    if (men & Bit(r * 8 + f)) break;
  }
  return reached;
}

}  // namespace

SliderTables::SliderTables() : line{}, byFile{}, aFile{} {
  for (int sq = 0; sq < 64; ++sq) {
    const int f = sq & 7, r = sq >> 3;
    line[0][sq] = Walk(f, r, 1, 0, 0) | Walk(f, r, -1, 0, 0);
    line[1][sq] = Walk(f, r, 1, 1, 0) | Walk(f, r, -1, -1, 0);
    line[2][sq] = Walk(f, r, 1, -1, 0) | Walk(f, r, -1, 1, 0);
  }
  // Every placement of men on the first rank, and on the a-file, gives its
  // entry (placements differing only on the line's ends share one).
  for (int f = 0; f < 8; ++f)
    for (Bitboard men = 0; men < 256; ++men) {
      const Bitboard reached = Walk(f, 0, 1, 0, men) | Walk(f, 0, -1, 0, men);
      byFile[f][LineMen(men & line[0][f])] = reached * 0x0101010101010101ull;
    }
  for (int r = 0; r < 8; ++r)
    for (Bitboard ranks = 0; ranks < 256; ++ranks) {
      Bitboard men = 0;
      for (int i = 0; i < 8; ++i)
        if ((ranks >> i) & 1) men |= Bit(8 * i);
      aFile[r][FileMen(men)] = Walk(0, r, 0, 1, men) | Walk(0, r, 0, -1, men);
    }
}

const SliderTables kSliderTables;

}  // namespace engine
