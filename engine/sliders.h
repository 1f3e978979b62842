// The squares a rook, bishop or queen reaches, without a loop or a branch.
//
// Each of a square's lines (rank, file, diagonal, anti-diagonal) holds at
// most one square of each file (a rank, the diagonals) or of each rank (a
// file). One multiplication gathers the men on the line's six inner squares
// into six bits, and a table of 64 entries gives what a slider reaches
// along it: the first man each way included, the line's ends whatever
// stands on them. The tables are 8 KB, so they stay in the first cache.
#pragma once
#include <cstdint>

#include "prepares/board.h"

namespace engine {

struct SliderTables {
  // The rank (0), diagonal (1) and anti-diagonal (2) through each square,
  // without the square itself.
  Bitboard line[3][64];
  // For a slider on file f and the men on the inner files b-g of its line
  // (LineMen), the files it reaches, on every rank (a line's mask keeps its
  // own square of each file).
  Bitboard byFile[8][64];
  // For a slider on rank r of the a-file and the men on the file's inner
  // ranks (FileMen), the squares of the a-file it reaches.
  Bitboard aFile[8][64];
  SliderTables();
};
extern const SliderTables kSliderTables;

// The men of a rank or diagonal by file, b-g as bits 0-5: the multiplication
// by the b-file moves each square's bit up its file into the top rank,
// without carries (one square of each file).
inline unsigned LineMen(Bitboard men) { return static_cast<unsigned>((men * 0x0202020202020202ull) >> 58); }
// The men of the a-file by rank (from bits 8 r): the multiplication by the
// diagonal c2-h7 moves the inner ranks' bits into the top six, without
// carries.
inline unsigned FileMen(Bitboard aFileMen) { return static_cast<unsigned>((aFileMen * 0x0080402010080400ull) >> 58); }

inline Bitboard AlongLine(int which, int sq, Bitboard occupied) {
  const Bitboard mask = kSliderTables.line[which][sq];
  return mask & kSliderTables.byFile[sq & 7][LineMen(occupied & mask)];
}
inline Bitboard AlongFile(int sq, Bitboard occupied) {
  const int file = sq & 7;
  return kSliderTables.aFile[sq >> 3][FileMen((occupied >> file) & 0x0101010101010101ull)] << file;
}

inline Bitboard RookReach(int sq, Bitboard occupied) { return AlongLine(0, sq, occupied) | AlongFile(sq, occupied); }
inline Bitboard BishopReach(int sq, Bitboard occupied) {
  return AlongLine(1, sq, occupied) | AlongLine(2, sq, occupied);
}
inline Bitboard QueenReach(int sq, Bitboard occupied) { return RookReach(sq, occupied) | BishopReach(sq, occupied); }

}  // namespace engine
