// Precomputed step and ray sets on BitIndex squares, filled by PrepareTables.
#pragma once
#include "prepares/board.h"

namespace fast {

extern Bitboard King[64];      // king steps from a square
extern Bitboard KingZone[64];  // the square and its king steps
extern Bitboard Knight[64];
extern Bitboard WhitePawnHits[64];  // squares a White pawn attacks
extern Bitboard BlackPawnHits[64];
extern Bitboard Ray[8][64];  // N E NE NW (ascending), S W SW SE (descending)

void Prepare();

// True when two king squares are neither the same nor adjacent.
inline bool Apart(int a, int b) { return (KingZone[a] & BitMask[b]) == 0; }

}  // namespace fast
