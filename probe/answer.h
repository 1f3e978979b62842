// The full answer for a position: win, draw or loss for the side to move
// and the distance to mate, from the material's own table (White's wins)
// and its colour-swapped twin (Black's wins). Nothing here throws or
// allocates: the tables must have been read (TableFolder::Preload).
#pragma once
#include <cstdint>
#include <string>

#include "probe/rules.h"
#include "probe/tablebase.h"

namespace qtb {

enum class Status {
  Ok,
  Illegal,      // cannot arise: men on one square, kings touching, a pawn on
                // rank 1 or 8, the side not to move in check, an impossible
                // en-passant square
  MissingTable, // no table decides it (material not covered, or a file absent)
  Unsupported,  // castling rights
  Invalid,      // not a position: a square off the board, an unknown piece, a
                // king missing or doubled, more than four men
};

struct Answer {
  Status status = Status::Invalid;
  int wdl = 0;         // 1 win, 0 draw, -1 loss for the side to move
  int mateMoves = 0;   // moves of the winning side to mate; 0 for a draw or a mate on the board
  int dtmPlies = 0;    // half-moves: positive when the side to move wins, negative when it loses
  bool checkmate = false, stalemate = false, insufficientMaterial = false;
  char ending[8] = {};   // the table read for White's wins, e.g. "KQKR" ("" when none)
  char missing[8] = {};  // MissingTable: the ending whose table would decide it
  // MissingTable: whose chances are unknown (the other side, if only one is
  // named, is known not to win).
  bool whiteUnknown = false, blackUnknown = false;
};

// The answer in words, from the side to move's view: "White mates in 6",
// "Black is checkmated", "Draw: stalemate", "Draw: insufficient material",
// "Draw: neither side can force mate", "illegal position", "White does not
// win; Black's chances unknown: KBKQ not found", ...
std::string DescribeAnswer(const Answer& answer, bool whiteToMove);

// The answer for a position with the side to move as given. `epSquare`
// (-1 for none) is the square a pawn just passed with a double step; the
// captures onto it are tried one ply deep, as our tables hold no en passant.
Answer Solve(const TableFolder& folder, const Position& position, int epSquare = -1) noexcept;

struct RootMove {
  Move move;
  bool enPassant = false;
  Answer after;  // the position after the move, from the side then to move
};

// Every legal move with the answer after it, best first for the mover: the
// quickest mate, then draws, then moves no table decides, then the longest
// loss. Returns how many (at most capacity; 64 is always enough).
int SolveRootMoves(const TableFolder& folder, const Position& position, int epSquare, RootMove* out,
                   int capacity) noexcept;

// Reads the tables Solve reads for `position` where the folder holds their
// files: the material's own table for the side to move and its
// colour-swapped twin's; with `successors`, those of every position a legal
// move leads to as well (for SolveRootMoves). Absent files are left out;
// throws ProbeError for one that is short or corrupt.
void LoadTablesFor(TableFolder& folder, const Position& position, bool successors);
// The file whose absence leaves the material's own table out, or "".
std::string MissingOwnTable(const TableFolder& folder, const Position& position);
// Whether no table of ours covers the material in either colouring (and
// it is no bare-kings or lone-minor-piece draw).
bool MaterialUncovered(const Position& position);

// The legal en-passant captures of the side to move onto epSquare; -1
// (nothing) when epSquare is -1, or how many were stored in `out` (two at
// most). A square no pawn can just have passed gives -2.
int EnPassantCaptures(const Position& position, int epSquare, Move* out) noexcept;
Position PlayEnPassant(const Position& position, const Move& move) noexcept;

}  // namespace qtb
