// The rules of play the tables model, written independently of the
// generator's move sets: full chess for these men, except that White
// promotes to a queen or a rook only, Black to a queen or a knight only
// (but to any piece with a pawn and another man against a bare king), and
// there is no en-passant capture.
#pragma once
#include <string>

#include "probe/position.h"

namespace qtb {

struct Move {
  int from = 0;
  int to = 0;
  Piece promotion = Piece::King;  // King: no promotion
};

// Whether a man of the given side attacks the square.
bool Attacked(const Position& position, int square, bool byWhite);
bool InCheck(const Position& position, bool white);

// Whether the side's pawns promote to any piece: a pawn and another man
// against the bare king (the complete set's endings follow chess exactly).
bool FullPromotions(const Position& position, bool white);

// Up to 64 legal moves of the side to move; returns their number.
struct MoveList {
  Move moves[64];
  int count = 0;
};
void LegalMoves(const Position& position, MoveList& list);

// The position after a legal move, the other side to move.
Position Play(const Position& position, const Move& move);

// Standard algebraic notation of a legal move, with "+" or "#".
std::string San(const Position& position, const Move& move);

// Kings apart, men on distinct squares, pawns off ranks 1 and 8, and the
// side not to move not in check.
bool IsLegalPosition(const Position& position);

}  // namespace qtb
