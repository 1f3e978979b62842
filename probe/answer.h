// The full answer for a position: win, draw or loss for the side to move
// and the distance to mate, from the material's own table (White's wins)
// and its colour-swapped twin (Black's wins), or from the engine's one
// table of the material. Solve, SolveRootMoves and BestLine never throw:
// they read cells from tables read whole (TableFolder::Preload or
// LoadTablesFor) or through the folder's block cache, and allocate only to
// bring a block into it.
#pragma once
#include <cstdint>
#include <string>

#include "probe/rules.h"
#include "probe/tablebase.h"

namespace qtb {

enum class Status {
  Ok,
  Illegal,       // cannot arise: men on one square, kings touching, a pawn on
                 // rank 1 or 8, the side not to move in check, an impossible
                 // en-passant square
  MissingTable,  // no table decides it (material not covered, or a file absent)
  Unsupported,   // castling rights
  Invalid,       // not a position: a square off the board, an unknown piece, a
                 // king missing or doubled, more than five men
  Corrupt,       // a table disagrees with itself: no move keeps its mate
};

struct Answer {
  Status status = Status::Invalid;
  int wdl = 0;        // 1 win, 0 draw, -1 loss for the side to move
  int mateMoves = 0;  // moves of the winning side to mate; 0 for a draw or a mate on the board
  int dtmPlies = 0;   // half-moves: positive when the side to move wins, negative when it loses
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
  int epAfter = -1;  // the en-passant square after a double step an enemy pawn can take, else -1
  Answer after;      // the position after the move, from the side then to move
};

// Every legal move with the answer after it, best first for the mover: the
// quickest mate, then draws, then moves no table decides, then the longest
// loss. A double step that an enemy pawn can take en passant is valued with
// that capture. Returns how many (at most capacity; kMaxMoves + 2 is always
// enough).
int SolveRootMoves(const TableFolder& folder, const Position& position, int epSquare, RootMove* out,
                   int capacity) noexcept;

// Called with each position of a best line (and its en-passant square)
// before it is solved, so that a caller that reads tables when first needed
// can read them (LoadTablesFor); must not throw.
struct LinePreparer {
  void (*call)(void* context, const Position& position, int epSquare) = nullptr;
  void* context = nullptr;
};

// The longest line of the tables, with room to spare: the four-men depths
// reach 122 moves, 243 plies; five men, past 500 plies.
inline constexpr int kMaxLinePlies = 1024;

struct BestLineResult {
  Status status = Status::Ok;  // the position's status, or Corrupt
  int length = 0;              // moves stored
  bool truncated = false;      // the line is longer than the room given
  Position brokenAt;           // Corrupt: the position no move of which keeps the mate
  Answer brokenAnswer;         // Corrupt: what the tables say of it
};

// The best line from the position to mate: the winner's quickest mate
// against the longest resistance, each move one ply nearer the mate. Empty
// for a draw or a position already over. Status Corrupt when a position of
// the line has no move that keeps its mate.
BestLineResult BestLine(const TableFolder& folder, const Position& position, int epSquare, RootMove* line, int capacity,
                        const LinePreparer& prepare = {}) noexcept;
// The same, each move handed to `put` as it is found; `put` returns false
// when it has no room (the result is then truncated). Needs no room for
// the line on the stack.
struct LineSink {
  bool (*put)(void* context, const RootMove& move) = nullptr;
  void* context = nullptr;
};
BestLineResult BestLine(const TableFolder& folder, const Position& position, int epSquare, const LineSink& sink,
                        const LinePreparer& prepare = {}) noexcept;

// Reads the tables Solve reads for `position` where the folder holds their
// files: the material's own table for the side to move and its
// colour-swapped twin's; with `successors`, those of every position a legal
// move leads to as well, and the en-passant captures onto `epSquare` (for
// SolveRootMoves). Where one of the engine's tables read holds one side to
// move (a compact file), every engine table of the folders is opened too
// (headers only): the side it leaves out is answered from moves further on.
// Absent files are left out; throws ProbeError for one that is short or
// corrupt.
void LoadTablesFor(TableFolder& folder, const Position& position, bool successors, int epSquare = -1);
// Reads the tables a position needs (LoadTablesFor, the successors' when
// `epSquare` has captures) and solves it. Throws ProbeError for a table file
// that cannot be read, is short or corrupt.
Answer LoadAndSolve(TableFolder& folder, const Position& position, int epSquare = -1);
// BestLine, reading the tables of each position of the line as it goes.
// Throws ProbeError as LoadAndSolve does.
BestLineResult LoadAndBestLine(TableFolder& folder, const Position& position, int epSquare, RootMove* line,
                               int capacity);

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
// The en-passant square a move leaves behind: the square a pawn's double
// step passed when an enemy pawn stands beside it (e2-e4 with a Black pawn
// on d4 or f4: e3), else -1.
int EnPassantSquareAfter(const Position& position, const Move& move) noexcept;
// The position after a move, an en-passant capture when `enPassant`.
Position PlayMove(const Position& position, const Move& move, bool enPassant) noexcept;
// Standard algebraic notation, en passant included ("exd6", with "+" or "#").
std::string SanOf(const Position& position, const Move& move, bool enPassant);
// UCI notation: "e7e8q".
std::string Uci(const Move& move);

}  // namespace qtb
