/*
 * Finds a position's table offset by moving the White king into one triangle of the board and
 * applying the same symmetry to the other men. PiecelessIndex takes the row from PiecelessRow and
 * adds the last man's image.
 */
#include "index/index.h"

#include <cassert>

#include <array>

int SquareTransform(int square, int kind) {
  assert(square >= 0 && square < 64 && kind >= 0 && kind < 8);
  return SquareImage[kind][square];
}

namespace {
// ThenDiagonal[kind]: the symmetry `kind` followed by the mirror in a1-h8.
constexpr auto ThenDiagonal = [] {
  std::array<int, 8> then{};
  for (int kind = 0; kind < 8; ++kind)
    for (int other = 0; other < 8; ++other) {
      bool same = true;
      // All 64 squares are compared because two symmetries can agree on some: identity and the
      // a1-h8 mirror agree on the whole diagonal.
      for (int sq = 0; sq < 64; ++sq) same = same && SquareImage[1][SquareImage[kind][sq]] == SquareImage[other][sq];
      if (same) then[kind] = other;
    }
  return then;
}();
}  // namespace

std::optional<PiecelessRowIndex> PiecelessRow(int wk, int bk, int m3) {
  assert(wk >= 0 && wk < 64 && bk >= 0 && bk < 64 && m3 >= 0 && m3 < 64);
  int kind = SymmetryKind[wk];
  const int w = SquareTransform(wk, kind);
  // The mirror leaves a White king on the diagonal in place, so w stays valid while the Black king
  // moves to the lower half. For a1, a3, b1, h8, a3 becomes c1 and b1 becomes a2: 8 * 64 + 63 =
  // 575.
  if ((DiagonalMask & BitMask[w]) && !(LowerHalfMask & BitMask[SquareTransform(bk, kind)])) kind = ThenDiagonal[kind];
  const std::int32_t kp = PiecelessKingPair[TriangleSlot[w]][SquareTransform(bk, kind)];
  if (kp == NoIndex) return std::nullopt;
  return PiecelessRowIndex{static_cast<std::uint32_t>((kp - 1) * kTwoMenPlacements + SquareTransform(m3, kind) * 64),
                           SquareImage[kind].data()};
}

std::optional<std::uint32_t> PiecelessIndex(int wk, int bk, int m3, int m4) {
  assert(wk >= 0 && wk < 64 && bk >= 0 && bk < 64 && m3 >= 0 && m3 < 64 && m4 >= 0 && m4 < 64);
  const auto row = PiecelessRow(wk, bk, m3);
  if (!row) return std::nullopt;
  return row->At(m4);
}
