#include "index/index.h"

int SquareTransform(int square, int kind) { return SquareImage[kind][square]; }

std::optional<std::uint32_t> PiecelessIndex(int wk, int bk, int m3, int m4) {
  const int kind = SymmetryKind[wk];
  int w = SquareTransform(wk, kind), b = SquareTransform(bk, kind);
  int a = SquareTransform(m3, kind), c = SquareTransform(m4, kind);
  if ((DiagonalMask & BitMask[w]) && !(LowerHalfMask & BitMask[b])) {
    b = SquareTransform(b, 1);
    a = SquareTransform(a, 1);
    c = SquareTransform(c, 1);
  }
  const std::int32_t kp = PiecelessKingPair[TriangleSlot[w]][b];
  if (kp == NoIndex) return std::nullopt;
  return static_cast<std::uint32_t>((kp - 1) * 4096 + a * 64 + c);
}

std::optional<std::uint32_t> PawnIndex(int wk, int bk, int pawn, int other) {
  int s = PawnSlot[pawn];
  if (s == -1) return std::nullopt;
  if (s == -2) {
    wk = SquareTransform(wk, 7);
    bk = SquareTransform(bk, 7);
    pawn = SquareTransform(pawn, 7);
    other = SquareTransform(other, 7);
    s = PawnSlot[pawn];
  }
  const std::int32_t pp = PawnKingPair[wk][bk];
  if (pp == NoIndex) return std::nullopt;
  return static_cast<std::uint32_t>((pp - 1) * 64 + s * kPawnBlockCells + other);
}
