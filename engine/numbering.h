// The numbering of the engine's tables, shared by the engine and the
// probing library.
#pragma once
#include <cstdint>

#include "engine/material.h"

namespace engine {

inline constexpr int kMaxNumberedMen = 5;

// Positions are numbered with the White king folded into the triangle
// a1-d1-d4 by the board's eight symmetries (10 squares), then each other man
// on 64 squares, in the material's order: 10 x 64^(men-1) numbers.
std::uint64_t IndexCount(int men);
// Which men are alike: bit i set when man i + 1 has man i's colour and kind
// (a material's order puts them side by side: KRRKQ has bit 2).
std::uint32_t LikeMen(const Material& material);

// The number of a placement (squares a1 = 0 ... h8 = 63, in the material's
// order), folded by the symmetry that brings the White king into the
// triangle; men alike (`like`, from LikeMen) are numbered on ascending
// squares, so that swapping them gives the same number.
std::uint64_t IndexOf(const int* squares, int men, std::uint32_t like = 0);

// A number of `men` digits of six bits (the White king's slot leading)
// with the squares of each group of men alike (`like`, from LikeMen) put
// in ascending order: a group has at most three men, so two rounds of
// exchanges of neighbours sort it, one a group of two.
[[gnu::always_inline]] inline std::uint64_t SortedAlike(std::uint64_t number, int men, std::uint32_t like) {
  const int rounds = like & like >> 1 ? 2 : 1;
  for (int round = 0; round < rounds; ++round)
    for (int j = 1; j + 1 < men; ++j) {
      if (!(like >> j & 1)) continue;
      const int high = 6 * (men - 1 - j), low = high - 6;
      const std::uint64_t a = number >> high & 63, b = number >> low & 63;
      if (a > b) number ^= (a ^ b) << high | (a ^ b) << low;
    }
  return number;
}

// Every digit but the White king's mirrored in the diagonal a1-h8: a
// square's file and rank, its low and high three bits, trade places.
inline std::uint64_t MirroredDigits(std::uint64_t number, int men) {
  const int shift = 6 * (men - 1);
  const std::uint64_t digits = (std::uint64_t{1} << shift) - 1, files = 0x7 * (digits / 63);
  return (number & ~digits) | (number & files) << 3 | (number >> 3 & files);
}

// The White king's place in the triangle a1 b1 c1 d1 b2 c2 d2 c3 d3 d4
// (0-9: the number's leading digit), -1 for a square outside it.
inline constexpr int TriangleSlot(int square) {
  constexpr signed char kSlots[64] = {0,  1,  2,  3,  -1, -1, -1, -1, -1, 4,  5,  6,  -1, -1, -1, -1,
                                      -1, -1, 7,  8,  -1, -1, -1, -1, -1, -1, -1, 9,  -1, -1, -1, -1,
                                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  return kSlots[square];
}

// The placement a number stands for (the White king in the triangle).
void SquaresOf(std::uint64_t index, int men, int* squares);

// The numbering of a material, with pawns or without. Without pawns it is
// the one above. With pawns the board has one symmetry, the mirror between
// the a- and h-files: the White king is brought onto files a-d (32 squares,
// its digit rank * 4 + file), each piece stands on 64 squares and each pawn
// on the 48 of ranks 2-7 (its digit the square less 8), the digits in the
// material's order, men alike on ascending squares. Cheap to make; holds no
// memory of its own.
struct Numbering {
  int men = 0;
  std::uint32_t like = 0;   // LikeMen
  std::uint32_t pawns = 0;  // bit i: man i is a pawn
  std::uint64_t count = 0;  // numbers a side to move
  std::uint64_t weight[kMaxNumberedMen] = {};  // each man's digit's worth

  // With pawns, a slice of the numbering may hold only the placements with
  // one piece (`rankMan`, not one of men alike) on one rank (`rank`, 0-7):
  // its digit is its file (8 values). -1: the whole numbering.
  int rankMan = -1;
  int rank = 0;

  Numbering() = default;
  Numbering(int men, std::uint32_t like, std::uint32_t pawns, int rankMan = -1, int rank = 0);
  explicit Numbering(const Material& material);

  std::uint64_t Index(const int* squares) const;
  void Squares(std::uint64_t index, int* squares) const;
  // Whether man i is a pawn.
  bool Pawn(int i) const { return (pawns >> i) & 1; }
};

}  // namespace engine
