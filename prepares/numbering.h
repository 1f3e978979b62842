// Numbering of king pairs and pawn slots used by the folded table files.
#pragma once
#include <cstdint>

#include "index/catalogue.h"
#include "prepares/board.h"

// "No number" inside the numbering tables below.
constexpr std::int32_t NoIndex = 1000000;

extern Bitboard TriangleMask;   // a1 b1 c1 d1 b2 c2 d2 c3 d3 d4
extern Bitboard DiagonalMask;   // a1 .. h8
extern Bitboard LowerHalfMask;  // file >= rank

// TriangleSlot[a1] = 0 ... TriangleSlot[d4] = 9, NoIndex elsewhere.
extern std::int32_t TriangleSlot[64];
// PiecelessKingPair[TriangleSlot[wk]][bk]: 1..462 or NoIndex.
extern std::int32_t PiecelessKingPair[10][64];
// PawnKingPair[wk][bk]: 1..3612 or NoIndex.
extern std::int32_t PawnKingPair[64][64];
// SymmetryKind[wk]: the transform that brings the White king into the triangle.
extern const std::int32_t SymmetryKind[64];
// PawnSlot[sq]: 0..23 on files a-d ranks 2-7, -2 on files e-h, -1 on ranks 1 and 8.
extern const std::int32_t PawnSlot[64];

void PrepareNumberingTables();
