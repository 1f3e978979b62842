// Folding positions by board symmetry into the offsets of the table files.
#pragma once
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

// Offset into a pawn file, or nothing when the pawn stands on rank 1 or 8.
// The kings must be apart. PawnIndex(h8, f8, d7, h1) = 5547975.
std::optional<std::uint32_t> PawnIndex(int wk, int bk, int pawn, int other);
