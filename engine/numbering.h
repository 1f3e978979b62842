// The numbering of the engine's tables, shared by the engine and the
// probing library.
#pragma once
#include <cstdint>

namespace engine {

// Positions are numbered with the White king folded into the triangle
// a1-d1-d4 by the board's eight symmetries (10 squares), then each other man
// on 64 squares, in the material's order: 10 x 64^(men-1) numbers.
std::uint64_t IndexCount(int men);
// The number of a placement (squares a1 = 0 ... h8 = 63, in the material's
// order), folded by the symmetry that brings the White king into the triangle.
std::uint64_t IndexOf(const int* squares, int men);
// The placement a number stands for (the White king in the triangle).
void SquaresOf(std::uint64_t index, int men, int* squares);

}  // namespace engine
