// The numbering of the engine's tables, shared by the engine and the
// probing library.
#pragma once
#include <cstdint>
#include <vector>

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
  // With pawns, man i's digit on `sq` (the White king brought onto files
  // a-d): rank * 4 + file for the White king, the square less 8 for a
  // pawn, the file for the slice's piece, else the square.
  std::uint64_t Digit(int i, int sq) const {
    return static_cast<std::uint64_t>(i == 0 ? (sq >> 3) * 4 + (sq & 3) : Pawn(i) ? sq - 8 : i == rankMan ? sq & 7 : sq);
  }

  // The numbers of a placement as one man's square alone changes, the
  // others standing still: base + weight * line.Digit(square). Where that
  // square can change the symmetry the number is taken under or the order
  // of men alike (the man is the White king or one of men alike; on the
  // long diagonal, every man before it on the diagonal too, and some after
  // it off it; a slice's piece), `line` is false.
  struct Line {
    std::uint64_t base = 0, weight = 0;
    // Without pawns, the symmetry that brings the White king into the
    // triangle, then how the diagonal mirror takes the square.
    std::uint8_t symmetry = 0;
    enum class Mirror : std::uint8_t { kNone, kAlways, kFold } mirror = Mirror::kNone;
    // With pawns, the files flipped (7) or not, and whether the man is a pawn.
    std::uint8_t flip = 0;
    bool pawns = false, pawn = false;
    bool line = false;
    explicit operator bool() const { return line; }
    std::uint64_t Digit(int sq) const;
  };
  // `squares` holds the placement; man i's own square there does not count.
  Line LineOf(const int* squares, int i) const;
  // With pawns, the squares as numbered (files flipped to bring the White
  // king onto a-d, men alike sorted) into sq; returns the flip (0 or 7).
  int PawnSquares(const int* squares, int* sq) const;
};

// The numbers split into units that Black's un-moves never leave, for
// passes whose un-moves are all Black's: each unit's numbers are then
// written by one worker alone. The men go K k, White's pieces, Black's;
// Black's un-moves keep the White king's digit and the digits of White's
// pieces, but for one case: without pawns, with the White king on the long
// diagonal, the Black king (the first man after it) crossing the diagonal
// mirrors White's pieces in it. So a unit is one White king's digit and a
// stretch of the digits of White's pieces (those of one square of the
// first of them, the others on every square), or on the diagonal that
// stretch and its mirror's, with every square of the Black king and every
// placement of Black's pieces: a run of numbers for each square of the
// Black king and stretch. Where White's first piece has a like one, the
// lower of their squares numbers a stretch, and the mirror may not keep it
// the lower: there each White king's digit on the diagonal is one unit,
// handed out first. Each run holds whole pages of 2^pageBits numbers (and
// so whole words of bits); where a stretch would not (four men), each
// White king's digit is a unit, and no units (0) where that would not
// either (three men with a pawn).
class BlackMoveSplit {
 public:
  std::uint64_t units = 0;

  BlackMoveSplit(const Numbering& numbering, const Material& material, int pageBits);
  // The unit of a number (below units where there are any).
  std::uint64_t Unit(std::uint64_t index) const;
  // Calls numbers(begin, end) for each run of unit u.
  template <class Numbers>
  void ForEachRun(std::uint64_t u, Numbers&& numbers) const {
    const Part& part = parts_[u];
    const std::uint64_t base = static_cast<std::uint64_t>(part.king) * kingWorth_;
    if (!run_ || part.stretch < 0) {
      numbers(base, base + kingWorth_);
      return;
    }
    for (const int stretch : {part.stretch, part.mirror}) {
      if (stretch < 0) continue;
      const std::uint64_t from = base + static_cast<std::uint64_t>(stretch) * run_;
      for (std::uint64_t j = 0; j < 64; ++j) numbers(from + j * blackKingWorth_, from + j * blackKingWorth_ + run_);
    }
  }

 private:
  struct Part {
    int king, stretch, mirror;  // mirror: the stretch of the mirror image, or -1
  };
  std::vector<Part> parts_;
  std::vector<std::uint32_t> unitOf_;  // by king * 64 + stretch
  std::uint64_t run_ = 0;              // numbers a run (0: a unit is a White king's digit)
  std::uint64_t kingWorth_ = 0, blackKingWorth_ = 0;
};

}  // namespace engine
