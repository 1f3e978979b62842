/*
 * Looks up a position's outcome in the tables and follows won positions move by move to mate.
 * Probe checks the position, picks its table or the colour-swapped twin, settles illegal and
 * finished positions itself, and otherwise reads one cell. BestLine probes the position after each
 * legal move and checks that the counts agree from step to step. Malformed positions, uncovered
 * material and contradictory tables are thrown as ProbeError.
 */
#include "probe/quorvane_probe.h"

#include <algorithm>

#include "prepares/cells.h"

namespace qtb {

namespace {

bool Overlapping(const Position& p) {
  for (int i = 0; i < p.count; ++i)
    for (int j = i + 1; j < p.count; ++j)
      if (p.men[i].square == p.men[j].square) return true;
  return false;
}

}  // namespace

Tablebase::Tablebase(const std::string& folder) : folder_(folder) {}

ProbeResult Tablebase::Probe(const Position& position) {
  ProbeResult r;
  std::string why;
  if (!IsWellFormed(position, why)) throw ProbeError("malformed position: " + why);
  // The material's own table, or its colour-swapped twin's: where the own
  // table is one of the twins built by --all only, and absent, the other.
  const EndingInfo* ending = FindEnding(position);
  Position scored = position;
  const Position swapped = SwapColours(position);
  const EndingInfo* other = FindEnding(swapped);
  // The twin is taken only if its file is there and the own one is not, or if the material has no
  // ending of its own. Each file is asked for with its own side to move, which the swap reverses.
  if (!ending || (other && !folder_.HasFile(*ending, position.whiteToMove) &&
                  folder_.HasFile(*other, swapped.whiteToMove))) {
    scored = swapped;
    ending = other;
    r.coloursSwapped = true;
  }
  if (!ending) throw ProbeError("no table covers the material " + MaterialName(position));
  r.ending = ending->name;
  // A table counts White's wins, so after a swap they are Black's in the caller's position.
  r.whiteWins = !r.coloursSwapped;
  if (!IsLegalPosition(position) || Overlapping(position)) {
    r.outcome = Outcome::Illegal;
    return r;
  }
  MoveList moves;
  LegalMoves(position, moves);
  if (moves.count == 0) {
    r.outcome = InCheck(position, position.whiteToMove) ? Outcome::Checkmated : Outcome::Stalemate;
    return r;
  }
  // The offset and the table must both come from the scored position; mixing in the unswapped one
  // would read another position's cell.
  auto at = TableOffset(*ending, scored);
  if (!at) {
    r.outcome = Outcome::Illegal;
    return r;
  }
  const Cell cell = folder_.Table(*ending, scored.whiteToMove)[*at];
  if (cell == CellIllegal) {
    r.outcome = Outcome::Illegal;
  } else if (IsDepth(cell)) {
    r.outcome = Outcome::Mate;
    r.moves = cell;
  } else {
    r.outcome = Outcome::NotWon;
  }
  return r;
}

std::vector<Move> Tablebase::BestLine(const Position& start) {
  std::vector<Move> line;
  Position p = start;
  ProbeResult r = Probe(p);
  if (r.outcome != Outcome::Mate) return line;
  const bool winnerWhite = r.whiteWins;
  // The winner's moves to mate: its best move takes one off, the defender's
  // longest resistance keeps it. Anything else is a table that disagrees
  // with itself.
  int remaining = r.moves;
  while (true) {
    MoveList moves;
    LegalMoves(p, moves);
    if (moves.count == 0) break;
    const bool winnerToMove = p.whiteToMove == winnerWhite;
    int best = -1, bestValue = 0;
    for (int i = 0; i < moves.count; ++i) {
      Position next = Play(p, moves.moves[i]);
      int value;  // remaining moves of the winner after this move, -1 if no mate
      ProbeResult s = Probe(next);
      if (s.outcome == Outcome::Checkmated && next.whiteToMove != winnerWhite)
        value = 0;
      else if (s.outcome == Outcome::Mate && s.whiteWins == winnerWhite)
        value = s.moves;
      else
        value = -1;
      if (winnerToMove) {
        if (value >= 0 && (best < 0 || value < bestValue)) best = i, bestValue = value;
      } else {
        // One defender's move that escapes mate contradicts the score, so the search stops with no
        // best move.
        if (value < 0) {
          best = -1;
          break;
        }
        if (best < 0 || value > bestValue) best = i, bestValue = value;
      }
    }
    // From mate in 2 the winner must reach 1, the defender's longest reply keeps 1, and the mating
    // move reaches 0.
    const int expected = winnerToMove ? remaining - 1 : remaining;
    if (best < 0 || bestValue != expected)
      throw ProbeError("corrupt table " + r.ending + ": " + ToFen(p) + " is scored mate in " +
                       std::to_string(remaining) + " but its moves do not lead to a mate in " +
                       std::to_string(expected));
    remaining = bestValue;
    line.push_back(moves.moves[best]);
    p = Play(p, moves.moves[best]);
  }
  // The loop also ends on stalemate, so the final position must be a check against the loser with
  // no moves remaining.
  if (remaining != 0 || !InCheck(p, p.whiteToMove) || p.whiteToMove == winnerWhite)
    throw ProbeError("corrupt table " + r.ending + ": the line from " + ToFen(start) + " ends without mate");
  return line;
}

// The winner named is the side whose wins the table counts, so "not won for White" leaves open
// whether Black wins or the game is drawn.
std::string Describe(const ProbeResult& r, const Position& position) {
  const std::string winner = r.whiteWins ? "White" : "Black";
  const std::string mover = position.whiteToMove ? "White" : "Black";
  switch (r.outcome) {
    case Outcome::Illegal: return "illegal position";
    case Outcome::Checkmated: return mover + " is checkmated";
    case Outcome::Stalemate: return mover + " is stalemated";
    case Outcome::Mate:
      return winner + " mates in " + std::to_string(r.moves) + (r.moves == 1 ? " move" : " moves");
    case Outcome::NotWon: return "not won for " + winner;
  }
  return "";
}

}  // namespace qtb
