#include "endings/retro.h"

namespace retro {
alignas(1 << 21) CellBits WonByWhite;
alignas(1 << 21) CellBits LostByBlack;
alignas(1 << 21) CellBits NotWonByKing;
alignas(1 << 21) CellBits OpenByKing;
alignas(1 << 21) CellBits NotWon;
alignas(1 << 21) CellBits ZeroByWhiteKing;
alignas(1 << 21) CellBits ZeroByThird;
}  // namespace retro
