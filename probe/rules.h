// The rules of play, written independently of the generator's move sets:
// full chess for these men without castling. LegalMoves lists every legal
// move, all four promotions included; en passant is the callers' (answer.h),
// as a position holds no en-passant square. The four-men pawn tables follow a
// narrower model, which TableModelMoves gives: White promotes to a queen or a
// rook only, Black to a queen or a knight only (but to any piece with a pawn
// and another man against a bare king), and no en-passant capture.
#pragma once
#include <string>

#include "probe/position.h"

namespace qtb {

struct Move {
  int from = 0;
  int to = 0;
  Piece promotion = Piece::None;
};

// Whether a man of the given side attacks the square.
bool Attacked(const Position& position, int square, bool byWhite);
bool InCheck(const Position& position, bool white);

// Whether the side's pawns promote to any piece in the tables' model: a pawn
// and another man against the bare king (the complete set's endings follow
// chess exactly).
bool FullPromotions(const Position& position, bool white);
// Whether the tables' model lets the side's pawn promote to `piece`.
bool TablesPromoteTo(const Position& position, bool white, Piece piece);

// The pieces a pawn may promote to, best first.
inline constexpr Piece kPromotionPieces[] = {Piece::Queen, Piece::Rook, Piece::Bishop, Piece::Knight};

// Room for every legal move of a position of up to five men: a queen has at
// most 27 moves, a rook 14, a king 8, a pawn 12 with its promotions.
inline constexpr int kMaxMoves = 128;

struct MoveList {
  Move moves[kMaxMoves];
  int count = 0;
};
// Every legal move of the side to move, underpromotions included.
void LegalMoves(const Position& position, MoveList& list);
// Whether the side to move's king has a legal move: a quick proof that the
// side to move is neither mated nor stalemated (false says nothing).
bool KingCanMove(const Position& position);
// The moves the four-men tables were built with: LegalMoves less the
// promotions TablesPromoteTo leaves out.
void TableModelMoves(const Position& position, MoveList& list);

// The position after a legal move, the other side to move.
Position Play(const Position& position, const Move& move);

// Standard algebraic notation of a legal move, with "+" or "#".
std::string San(const Position& position, const Move& move);

// Kings apart, men on distinct squares, pawns off ranks 1 and 8, and the
// side not to move not in check.
bool IsLegalPosition(const Position& position);

}  // namespace qtb
