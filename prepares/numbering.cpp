/*
 * Holds the fixed symmetry and pawn-slot tables and fills the king-pair numberings.
 * PrepareNumberingTables must run before the filled tables are read: until then they hold zeros,
 * which are not NoIndex.
 */
#include "prepares/numbering.h"

std::int32_t TriangleSlot[64];
std::int32_t PiecelessKingPair[10][64];
std::int32_t PawnKingPair[64][64];

// Indexed by BitIndex; the rows below run from rank 1 (a1..h1) up to rank 8.
const std::int32_t SymmetryKind[64] = {
    0, 0, 0, 0, 7, 7, 7, 6,  // rank 1
    1, 0, 0, 0, 7, 7, 6, 6,  // rank 2
    1, 1, 0, 0, 7, 6, 6, 6,  // rank 3
    1, 1, 1, 0, 6, 6, 6, 6,  // rank 4
    2, 2, 2, 2, 4, 5, 5, 5,  // rank 5
    2, 2, 2, 3, 4, 4, 5, 5,  // rank 6
    2, 2, 3, 3, 4, 4, 4, 5,  // rank 7
    2, 3, 3, 3, 4, 4, 4, 4,  // rank 8
};

// On files a-d the slot is 6 * file + (rank - 2), with file a as 0: c4 gives 6 * 2 + 2 = 14.
const std::int32_t PawnSlot[64] = {
    -1, -1, -1, -1, -1, -1, -1, -1,  // rank 1
    0,  6,  12, 18, -2, -2, -2, -2,  // rank 2
    1,  7,  13, 19, -2, -2, -2, -2,  // rank 3
    2,  8,  14, 20, -2, -2, -2, -2,  // rank 4
    3,  9,  15, 21, -2, -2, -2, -2,  // rank 5
    4,  10, 16, 22, -2, -2, -2, -2,  // rank 6
    5,  11, 17, 23, -2, -2, -2, -2,  // rank 7
    -1, -1, -1, -1, -1, -1, -1, -1,  // rank 8
};

void PrepareNumberingTables() {
  const int triangle[10] = {SquareAt(1, 1), SquareAt(2, 1), SquareAt(3, 1), SquareAt(4, 1), SquareAt(2, 2),
                            SquareAt(3, 2), SquareAt(4, 2), SquareAt(3, 3), SquareAt(4, 3), SquareAt(4, 4)};

  for (auto& s : TriangleSlot) s = NoIndex;
  for (int slot = 0; slot < 10; ++slot) TriangleSlot[triangle[slot]] = slot;
  for (auto& row : PawnKingPair)
    for (auto& v : row) v = NoIndex;
  for (auto& row : PiecelessKingPair)
    for (auto& v : row) v = NoIndex;

  int kp = 0, pp = 0;
  // The loop order, White king outside and Black king inside, fixes every pair's number; changing
  // it renumbers the pairs.
  for (int wk = 0; wk < 64; ++wk)
    for (int bk = 0; bk < 64; ++bk) {
      if (!KingsApartAt(SquareOf[wk], SquareOf[bk])) continue;
      // With the White king on the diagonal, mirrored placements share one number's worth of
      // space: for a1, c2 is numbered and its mirror b3 keeps NoIndex.
      if ((TriangleMask & BitMask[wk]) && (!(DiagonalMask & BitMask[wk]) || (LowerHalfMask & BitMask[bk])))
        PiecelessKingPair[TriangleSlot[wk]][bk] = ++kp;
      PawnKingPair[wk][bk] = ++pp;
    }
}
