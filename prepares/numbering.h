// Numbering of king pairs and pawn slots used by the folded table files.
#pragma once
#include <array>
#include <cstdint>

#include "index/catalogue.h"
#include "prepares/board.h"

// "No number" inside the numbering tables below.
constexpr std::int32_t NoIndex = 1000000;

// a1 b1 c1 d1 b2 c2 d2 c3 d3 d4: the White king's squares of a pieceless file.
inline constexpr Bitboard TriangleMask = 0x000000080C0E0Full;
inline constexpr Bitboard DiagonalMask = 0x8040201008040201ull;   // a1 .. h8
inline constexpr Bitboard LowerHalfMask = 0x80C0E0F0F8FCFEFFull;  // file >= rank
inline constexpr Bitboard FilesAToD = 0x0F0F0F0F0F0F0F0Full;      // a pawn file's own half

// SquareImage[kind][sq]: the BitIndex square sq under the symmetry `kind`
// (the numbering of SquareTransform in index/index.h, as a table).
inline constexpr auto SquareImage = [] {
  std::array<std::array<std::uint8_t, 64>, 8> image{};
  for (int kind = 0; kind < 8; ++kind)
    for (int sq = 0; sq < 64; ++sq) {
      const int f = sq & 7, r = sq >> 3;
      int g = f, s = r;
      switch (kind) {
        case 1:
          g = r;
          s = f;
          break;
        case 2:
          g = 7 - r;
          s = f;
          break;
        case 3: s = 7 - r; break;
        case 4:
          g = 7 - f;
          s = 7 - r;
          break;
        case 5:
          g = 7 - r;
          s = 7 - f;
          break;
        case 6:
          g = r;
          s = 7 - f;
          break;
        case 7: g = 7 - f; break;
        default: break;
      }
      image[kind][sq] = static_cast<std::uint8_t>(s * 8 + g);
    }
  return image;
}();

// TriangleSlot[a1] = 0 ... TriangleSlot[d4] = 9, NoIndex elsewhere.
extern std::int32_t TriangleSlot[64];
// A four-men raw index (wk << 18 | bk << 12 | m3 << 6 | m4) with every man
// moved by the symmetry `kind`.
inline std::uint32_t FourMenImage(std::uint32_t i, int kind) {
  const auto& to = SquareImage[kind];
  return static_cast<std::uint32_t>(to[i >> 18] << 18 | to[i >> 12 & 63] << 12 | to[i >> 6 & 63] << 6 | to[i & 63]);
}
// The folds the generator solves four-men endings in, keyed on the White
// king: a raw placement stands for the cell of the fold given here.
// Pieceless: the king on the triangle (with the king on the long diagonal
// the placement and its mirror in that diagonal are both cells of the fold).
inline std::uint32_t TriangleFoldCell(std::uint32_t i, const std::int32_t* symmetryKind) {
  const int kind = symmetryKind[i >> 18];
  return kind == 0 ? i : FourMenImage(i, kind);
}
// With pawns: the king on files a-d.
inline std::uint32_t FileFoldCell(std::uint32_t i) { return (i >> 18 & 7) > 3 ? FourMenImage(i, 7) : i; }

// PiecelessKingPair[TriangleSlot[wk]][bk]: 1..462 or NoIndex.
extern std::int32_t PiecelessKingPair[10][64];
// PawnKingPair[wk][bk]: 1..3612 or NoIndex.
extern std::int32_t PawnKingPair[64][64];
// SymmetryKind[wk]: the transform that brings the White king into the triangle.
extern const std::int32_t SymmetryKind[64];
// PawnSlot[sq]: 0..23 on files a-d ranks 2-7, -2 on files e-h, -1 on ranks 1 and 8.
extern const std::int32_t PawnSlot[64];

void PrepareNumberingTables();
