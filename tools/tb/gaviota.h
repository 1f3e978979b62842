// Position-by-position comparison of our full tables with the Gaviota
// depth-to-mate tables.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "probe/tablebase.h"
#include "tools/tb/oracle.h"

namespace qtb {

struct SideComparison {
  std::uint64_t agree = 0;
  std::uint64_t depthDiffers = 0;  // both won, other depth
  std::uint64_t wonVsNotWon = 0;   // one side says won, the other not
  std::uint64_t illegalVsLegal = 0;
  std::uint64_t outOfRange = 0;  // our bytes that are no cell code (counted among the others too)
  std::vector<std::string> examples;

  std::uint64_t Disagreements() const { return depthDiffers + wonVsNotWon + illegalVsLegal; }
};

struct GaviotaComparison {
  SideComparison side[2];  // White to move, Black to move
};

// Opens the Gaviota tables of `folder`; false with a message when they or
// the probing library cannot be used.
bool OpenGaviota(const std::string& folder, std::string& error);

// What Gaviota says of a position, in our cell terms: a depth, CellMated
// (Black to move, mated), 0 (not won by White) or CellIllegal; nothing when
// its probe fails (a table missing).
std::optional<Cell> GaviotaCell(const Position& position);

GaviotaComparison CompareWithGaviota(TableFolder& folder, const EndingInfo& ending);

// An engine table of up to four men against Gaviota, exactly: the same
// value (win or loss in the same number of moves, draw) for every stored
// position, both sides to move and both colourings. Gaviota probes with no
// en-passant right, as the table stores its positions.
OracleComparison CompareEngineWithGaviota(const engine::Table& table, int threads);

}  // namespace qtb
