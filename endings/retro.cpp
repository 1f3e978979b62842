/*
 * Lays the retrograde passes' eight cell bitmaps side by side in the shared scratch storage, and
 * keeps the per-word marks in static arrays of their own.
 */
#include "endings/retro.h"

namespace retro {
static_assert(8 * (kFourMenCells / 64) <= kScratchWords);
// One bit per 64-cell word, so each element covers 4096 cells.
static std::uint64_t wonByWhiteMarks[kFourMenCells / 64 / 64];
static std::uint64_t lostByBlackMarks[kFourMenCells / 64 / 64];
NewCells WonByWhite(CellBits(0), CellBits(wonByWhiteMarks));
NewCells LostByBlack(CellBits(1), CellBits(lostByBlackMarks));
CellBits NotWonByKing(2);
CellBits OpenByKing(3);
CellBits NotWon(4);
CellBits ZeroByWhiteKing(5);
CellBits ZeroByThird(6);
CellBits Open(7);
static std::uint64_t kingWordChangedWords[kFourMenCells / 64 / 64];
CellBits KingWordChanged(kingWordChangedWords);
}  // namespace retro
