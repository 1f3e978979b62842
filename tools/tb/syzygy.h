// The engine's tables against the Syzygy WDL tables (libfathom): every
// stored position, both sides to move and both colourings, the same win,
// draw or loss. Syzygy's cursed wins and blessed losses count as wins and
// losses, as our tables know no 50-move rule.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/solver.h"
#include "tools/tb/oracle.h"

namespace qtb {

// Opens the Syzygy tables of `folder` (once per process); false with the
// reason when none of five men or fewer is there.
bool OpenSyzygy(const std::string& folder, std::string& error);
// The largest number of men the opened Syzygy tables hold.
int SyzygyLargest();

// Syzygy's result for the side to move (1 win, 0 draw, -1 loss; 2 when the
// probe fails) of a placement of `material` in its order, the colours
// swapped (and the board mirrored) when `swapColours`; `epSquare` the square
// behind a pawn that has just made a double step (0 for none, as Fathom).
int SyzygyWdl(const engine::Material& material, const int* squares, bool whiteToMove, bool swapColours,
              int epSquare = 0);

// Every position, or every `stride`-th number.
OracleComparison CompareWithSyzygy(const engine::Table& table, int threads, std::uint64_t stride = 1);

}  // namespace qtb
