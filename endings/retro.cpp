#include "endings/retro.h"

namespace retro {
alignas(1 << 21) CellBits WonByWhite;
alignas(1 << 21) CellBits LostByBlack;
alignas(1 << 21) CellBits Tested;
}  // namespace retro
