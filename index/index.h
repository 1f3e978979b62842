// Folding positions by board symmetry into the offsets of the table files.
#pragma once
#include <cassert>
#include <cstdint>
#include <optional>

#include "index/catalogue.h"
#include "prepares/numbering.h"

// Image of a BitIndex square under one of the eight symmetries:
// 0 identity, 1 a1-h8 diagonal, 2 quarter turn a1->h1, 3 ranks mirrored,
// 4 half turn, 5 a8-h1 diagonal, 6 quarter turn a1->a8, 7 files mirrored.
// SquareTransform(e4, 6) = d4.
int SquareTransform(int square, int kind);

// Offset into a pieceless four-men file, or nothing when the kings stand on
// one square or side by side. PiecelessIndex(a1, a3, b1, h8) = 575.
std::optional<std::uint32_t> PiecelessIndex(int wk, int bk, int m3, int m4);
// The offsets of PiecelessIndex(wk, bk, m3, m4) for every m4 at once: they
// differ only by the image of m4 under the row's symmetry.
struct PiecelessRowIndex {
  std::uint32_t base;
  const std::uint8_t* image;  // SquareImage[kind]
  std::uint32_t At(int m4) const {
    assert(m4 >= 0 && m4 < 64);
    return base + image[m4];
  }
};
std::optional<PiecelessRowIndex> PiecelessRow(int wk, int bk, int m3);

// Offset into a pawn file, or nothing when the pawn stands on rank 1 or 8.
// The kings must be apart. PawnIndex(h8, f8, d7, h1) = 5547975. Inline: the
// pawn setups read their promotions through it cell by cell.
inline std::optional<std::uint32_t> PawnIndex(int wk, int bk, int pawn, int other) {
  assert(wk >= 0 && wk < 64 && bk >= 0 && bk < 64 && pawn >= 0 && pawn < 64 && other >= 0 && other < 64);
  int s = PawnSlot[pawn];
  if (s == -1) return std::nullopt;
  if (s == -2) {  // files e-h: the mirror image
    wk = SquareImage[7][wk];
    bk = SquareImage[7][bk];
    pawn = SquareImage[7][pawn];
    other = SquareImage[7][other];
    s = PawnSlot[pawn];
  }
  const std::int32_t pp = PawnKingPair[wk][bk];
  if (pp == NoIndex) return std::nullopt;
  return static_cast<std::uint32_t>((pp - 1) * 64 + s * kPawnBlockCells + other);
}
