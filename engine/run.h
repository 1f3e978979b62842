// `quorvane MATERIAL...` and `quorvane --men N`: the engine's command.
#pragma once
#include <string>
#include <vector>

#include "engine/material.h"

namespace engine {

// Every material without pawns of 3..men men, in the colouring the engine
// stores (White's side the stronger), fewer men first: --men 5 gives 4 of
// three men, 20 of four and 60 of five.
std::vector<Material> MaterialsUpTo(int men);

// Builds the materials in the working folder, and first every material a
// capture leads to, reading instead those whose files are present. Writes
// NAME.qtb for each material it builds, logs each to quorvane.log and the
// console. Returns the exit status: 0, or 1 after a file could not be
// written or a file of the folder is corrupt (said in one line). The files
// are the same bytes for any number of threads.
int RunMaterials(const std::vector<Material>& materials, int threads);

// FEN of a position of a material by its number, e.g. for the longest mate.
std::string FenOf(const Material& material, std::uint64_t index, bool whiteToMove);

}  // namespace engine
