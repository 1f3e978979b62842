// Probing a folder of Quorvane tables.
//
//   qtb::Tablebase tb("out");
//   std::string error;
//   auto position = qtb::ParseFen("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", error);
//   qtb::ProbeResult r = tb.Probe(*position);
//   // r.outcome == qtb::Outcome::Mate, r.whiteWins, r.moves == 10
//
// The tables count the moves of the side that mates; a position the tables
// do not score as a mate is "not won" for that side (drawn, stalemate, or
// possibly won by the other side, which the tables do not record).
#pragma once
#include <string>
#include <vector>

#include "probe/position.h"
#include "probe/rules.h"
#include "probe/tablebase.h"

namespace qtb {

enum class Outcome {
  Illegal,      // cannot arise: men on one square, kings touching, a pawn on
                // its first or last rank, or the side not to move in check
  Checkmated,   // the side to move is mated
  Stalemate,    // the side to move has no move and is not in check
  Mate,         // the stronger side mates in `moves` of its own moves
  NotWon,       // no forced mate for the stronger side
};

struct ProbeResult {
  Outcome outcome = Outcome::NotWon;
  int moves = 0;           // Mate: moves of the mating side, its last move mating
  bool whiteWins = true;   // the side the table scores (the stronger side)
  std::string ending;      // the table used, e.g. "KQK"
  bool coloursSwapped = false;  // the position was read with colours swapped
};

class Tablebase {
 public:
  // Opens a folder of our tables; throws ProbeError when it does not exist.
  // Table files are mapped on first use.
  explicit Tablebase(const std::string& folder);

  // Throws ProbeError when no table covers the material, or a needed table
  // file is missing or short.
  ProbeResult Probe(const Position& position);

  // The moves that keep to the best line: the shortest mate for the mating
  // side, the longest resistance for the defender. Empty when the position
  // is no forced mate or is over. Throws ProbeError ("corrupt table ...")
  // when the depths along the line do not fall by one move at a time or the
  // line does not end in mate.
  std::vector<Move> BestLine(const Position& position);

  TableFolder& Folder() { return folder_; }

 private:
  TableFolder folder_;
};

// "mate in 10 for White", "not won for White", "illegal position", ...
std::string Describe(const ProbeResult& result, const Position& position);

}  // namespace qtb
