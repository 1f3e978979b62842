// Recomputes every stored cell of an ending one move deep from the tables
// of its successors, with the model's rules of play, and reports every cell
// that disagrees.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "probe/tablebase.h"

namespace qtb {

struct ModelReport {
  std::uint64_t checked = 0;
  std::uint64_t wrong = 0;
  std::uint64_t outOfRange[2] = {};   // bytes of the FTW and FTB that are no cell code
  std::vector<std::string> examples;  // "FEN: ours X, expected Y"
};

// What the cell of a legal position must be, from its successors' cells.
Cell ExpectedCell(TableFolder& folder, const Position& position);

ModelReport ModelCheck(TableFolder& folder, const EndingInfo& ending, int threads);

// The same for an engine's file (NAME.qtb, read whole and checked): every
// number of both sides, its value recomputed with the library's rules of
// play from its successors in the same table and, after a capture, from the
// folder's tables of the material left. Throws ProbeError for a file that
// cannot be read or is corrupt.
ModelReport ModelCheckEngine(TableFolder& folder, const std::string& path, const std::string& material, int threads);

}  // namespace qtb
