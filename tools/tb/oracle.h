// An engine table against another tablebase: every stored legal position,
// both sides to move and both colourings (the swapped one, with pawns the
// board turned upside down, read through the same table), what the table
// says beside what the other one says.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/solver.h"

namespace qtb {

struct OracleComparison {
  std::uint64_t compared = 0, differ = 0, failed = 0;
  std::vector<std::string> examples;  // "FEN: ours X, NAME Y"
};

// What the other tablebase says of a placement of the table's material (in
// its order), the colours swapped when `swapColours`: kNotProbed when its
// probe fails.
inline constexpr int kNotProbed = -1000;
using Oracle = std::function<int(const int* squares, bool whiteToMove, bool swapColours)>;

// Compares ours(value) with the oracle on every position, or on every
// `stride`-th number. The first `warm` numbers run on one thread (an
// oracle that opens its files when first probed is not always safe to open
// from several at once).
OracleComparison CompareWithOracle(const engine::Table& table, int threads, const std::string& name,
                                   const std::function<int(engine::Value)>& ours, const Oracle& theirs,
                                   std::uint64_t warm, std::uint64_t stride = 1);

}  // namespace qtb
