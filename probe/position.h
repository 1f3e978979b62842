// A position of at most five men, as the tables see it, with FEN in and out.
#pragma once
#include <optional>
#include <string>

namespace qtb {

// None is no man: the promotion of a move that promotes nothing.
enum class Piece : char { None = 0, King = 'K', Queen = 'Q', Rook = 'R', Bishop = 'B', Knight = 'N', Pawn = 'P' };

struct Man {
  Piece piece;
  bool white;
  int square;  // a1 = 0, h1 = 7, h8 = 63
};

struct Position {
  Man men[5];  // the first `count` are on the board, in any order
  int count = 0;
  bool whiteToMove = true;

  static constexpr int kMaxMen = 5;

  // Puts a man on the board; false (and nothing added) for a sixth man, a
  // square outside a1..h8 or a piece letter that is none of K Q R B N P.
  bool Add(Man m);
  const Man* begin() const { return men; }
  const Man* end() const { return men + (count < 0 ? 0 : count > kMaxMen ? kMaxMen : count); }

  const Man* At(int square) const;
  const Man* King(bool white) const;
};

// Whether every man of the position (count included) is one Add accepts;
// otherwise false with the reason in `why`.
bool IsWellFormed(const Position& position, std::string& why);

// Colours swapped and ranks mirrored, the other side to move: Black's men
// become White's. A position and its swap have the same value.
Position SwapColours(const Position& position);

// "e4" -> 28; -1 for anything else.
int ParseSquare(const std::string& text);
std::string SquareName(int square);

// Reads the board and side-to-move fields of a FEN (both required; the
// castling, en-passant and two counter fields may follow, nothing else);
// castling rights and an en-passant square are refused, as the tables know
// neither. The board needs one king of each colour. Empty optional
// and a message in `error` on bad input.
std::optional<Position> ParseFen(const std::string& fen, std::string& error);
// The same, castling rights (K=1, Q=2, k=4, q=8) and the en-passant square
// (-1 for none, else a square on rank 6 with White to move, rank 3 with
// Black) read into the last two arguments instead of refused.
// `menOnBoard`, when given, is set to the men the board field names once it
// reads as 8 ranks of 8 squares (0 otherwise), so that a caller can tell a
// position of more men than the tables hold from a malformed FEN.
std::optional<Position> ParseFenFields(const std::string& fen, std::string& error, unsigned& castlingRights,
                                       int& enPassantSquare, int* menOnBoard = nullptr);
// Board and side to move, e.g. "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1".
std::string ToFen(const Position& position);

// The material as our endings name it: White's men, then Black's, each led
// by the king and in the order Q R B N P, e.g. "KQKR", "KPKP", "KBNK".
std::string MaterialName(const Position& position);
// The same material with colours swapped: "KQKR" -> "KRKQ", "KBNK" -> "KKBN".
std::string SwappedMaterialName(const std::string& name);

}  // namespace qtb
