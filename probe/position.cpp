/*
 * Converts between FEN text and positions of at most five men, checks such positions, and derives
 * the material names and colour-swapped twins used to choose a table. ParseFenFields does all the
 * reading; ParseFen calls it and then refuses what a Position has no field for. The parser places
 * men through Add, which applies the same per-man check as IsWellFormed. Squares are rank times 8
 * plus file, so both directions rest on division and remainder by 8.
 */
#include "probe/position.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

namespace qtb {

// The pointer leads into this position's own array, so it must not outlive the position. Null
// means an empty square.
const Man* Position::At(int square) const {
  for (const Man& m : *this)
    if (m.square == square) return &m;
  return nullptr;
}

const Man* Position::King(bool white) const {
  for (const Man& m : *this)
    if (m.piece == Piece::King && m.white == white) return &m;
  return nullptr;
}

namespace {

// A Piece can hold any char, since ParseFenFields casts a letter straight to it, so membership has
// to be tested value by value.
bool KnownPiece(Piece p) {
  switch (p) {
    case Piece::King:
    case Piece::Queen:
    case Piece::Rook:
    case Piece::Bishop:
    case Piece::Knight:
    case Piece::Pawn: return true;
    case Piece::None: break;
  }
  return false;
}

// Gives null for a good man, else a string literal the caller need not free. The piece is tested
// before the square, so a man wrong in both is reported for its piece.
const char* Fault(const Man& m) {
  if (!KnownPiece(m.piece)) return "a man is no piece of K Q R B N P";
  if (m.square < 0 || m.square > 63) return "a square is outside a1..h8";
  return nullptr;
}

}  // namespace

bool Position::Add(Man m) {
  // The count is a public field, so a negative one is refused too: it would index before the
  // array.
  if (count < 0 || count >= kMaxMen || Fault(m)) return false;
  men[count++] = m;
  return true;
}

bool IsWellFormed(const Position& position, std::string& why) {
  // The count must be tested before the loop, because end() clamps it: a count of 7 would
  // otherwise be walked as five men and pass.
  if (position.count < 0 || position.count > Position::kMaxMen) {
    why = "a position holds at most five men";
    return false;
  }
  for (const Man& m : position)
    if (const char* fault = Fault(m)) {
      why = fault;
      return false;
    }
  return true;
}

int ParseSquare(const std::string& text) {
  if (text.size() != 2 || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return -1;
  // For "c6" this is 5 * 8 + 2 = 42.
  return (text[1] - '1') * 8 + (text[0] - 'a');
}

std::string SquareName(int square) {
  // The inverse of ParseSquare for 0 to 63: 42 gives 42 % 8 = 2, 'c', and 42 / 8 = 5, '6'. The
  // range is the caller's duty.
  return std::string{static_cast<char>('a' + square % 8), static_cast<char>('1' + square / 8)};
}

namespace {

// The empty test is needed because all_of holds for no characters. Nine digits keep a counter
// within a 32-bit int.
bool Counter(const std::string& field) {
  return !field.empty() && field.size() <= 9 &&
         std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The checks run from the board to the en-passant field, and the first to fail sets the error. The
// castling and en-passant outputs keep the caller's values if an earlier check fails.
std::optional<Position> ParseFenFields(const std::string& fen, std::string& error, unsigned& castlingRights,
                                       int& enPassantSquare, int* menOnBoard) {
  std::istringstream in(fen);
  std::vector<std::string> fields;
  for (std::string field; in >> field;) fields.push_back(field);
  if (menOnBoard) *menOnBoard = 0;
  if (fields.empty()) {
    error = "empty FEN";
    return std::nullopt;
  }
  if (fields.size() > 6) {
    error = "bad FEN: more than six fields";
    return std::nullopt;
  }
  const std::string& board = fields[0];
  struct Placed {
    char letter;
    int square;
  };
  std::vector<Placed> placed;
  // FEN lists rank 8 first, so the rank index falls from 7 to 0 while file counts the squares
  // filled so far.
  int rank = 7, file = 0;
  bool afterDigit = false;
  for (char c : board) {
    if (c == '/') {
      // A slash closes a full rank; one met on the last rank would open a ninth.
      if (file != 8 || rank == 0) {
        error = "bad FEN board: rank " + std::to_string(rank + 1) + " does not hold 8 squares";
        return std::nullopt;
      }
      --rank;
      file = 0;
      afterDigit = false;
    } else if (c >= '1' && c <= '8') {
      // A run of empty squares must be one digit: "44" adds up to 8 but is refused.
      if (afterDigit) {
        error = "bad FEN board: two digits in a row";
        return std::nullopt;
      }
      file += c - '0';
      afterDigit = true;
      if (file > 8) {
        error = "bad FEN board: a rank holds more than 8 squares";
        return std::nullopt;
      }
    } else {
      afterDigit = false;
      if (std::string_view("KQRBNPkqrbnp").find(c) == std::string_view::npos) {
        error = "bad FEN board: unknown piece '" + std::string(1, c) + "'";
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
          error = "bad FEN board: a byte that is no piece or digit";
        return std::nullopt;
      }
      if (file >= 8) {
        error = "bad FEN board: a rank holds more than 8 squares";
        return std::nullopt;
      }
      // Men are gathered in a vector, not a Position, so that a board of more than five can still
      // be counted.
      placed.push_back({c, rank * 8 + file});
      ++file;
    }
  }
  // No slash follows the last rank, so its length is checked here.
  if (rank != 0 || file != 8) {
    error = "bad FEN board: it must describe 8 ranks of 8 squares";
    return std::nullopt;
  }
  if (menOnBoard) *menOnBoard = static_cast<int>(placed.size());
  int kings[2] = {0, 0};
  for (const Placed& m : placed)
    if (m.letter == 'K' || m.letter == 'k') ++kings[m.letter == 'K' ? 0 : 1];
  if (kings[0] != 1 || kings[1] != 1) {
    error = "bad FEN board: the position needs one king each";
    return std::nullopt;
  }
  if (placed.size() > static_cast<std::size_t>(Position::kMaxMen)) {
    error = "more than five men: no table covers the position";
    return std::nullopt;
  }
  if (fields.size() < 2) {
    error = "bad FEN: the side to move is missing";
    return std::nullopt;
  }
  const std::string& side = fields[1];
  if (side != "w" && side != "b") {
    error = "bad FEN: side to move must be 'w' or 'b'";
    return std::nullopt;
  }
  const std::string castling = fields.size() > 2 ? fields[2] : "-";
  const std::string enPassant = fields.size() > 3 ? fields[3] : "-";
  for (std::size_t i = 4; i < fields.size(); ++i)
    if (!Counter(fields[i])) {
      error = "bad FEN: the move counters must be whole numbers";
      return std::nullopt;
    }
  castlingRights = 0;
  if (castling != "-") {
    for (char c : castling) {
      const auto at = std::string_view("KQkq").find(c);
      // The letter's index is its bit, so "Kq" gives 1 + 8 = 9, and a repeated letter meets a bit
      // already set.
      if (at == std::string_view::npos || castlingRights & (1u << at)) {
        error = "bad FEN: castling rights must be '-' or letters of KQkq";
        return std::nullopt;
      }
      castlingRights |= 1u << at;
    }
  }
  Position pos;
  for (const Placed& m : placed) {
    const bool white = m.letter >= 'A' && m.letter <= 'Z';
    const char upper = white ? m.letter : static_cast<char>(m.letter - 'a' + 'A');
    // Add cannot refuse here: letters, squares and the number of men were checked above.
    pos.Add({static_cast<Piece>(upper), white, m.square});
  }
  enPassantSquare = -1;
  pos.whiteToMove = side == "w";
  if (enPassant != "-") {
    enPassantSquare = ParseSquare(enPassant);
    // Ranks count from 0, so 5 is rank 6. Whether a pawn stands beside the square is not examined.
    if (enPassantSquare < 0 || enPassantSquare / 8 != (pos.whiteToMove ? 5 : 2)) {
      error =
          "bad FEN: the en-passant square must be '-' or a square on rank " + std::string(pos.whiteToMove ? "6" : "3");
      return std::nullopt;
    }
  }
  return pos;
}

std::optional<Position> ParseFen(const std::string& fen, std::string& error) {
  unsigned castling = 0;
  int enPassant = -1;
  auto pos = ParseFenFields(fen, error, castling, enPassant);
  if (!pos) return pos;
  if (castling != 0) {
    error = "castling rights are not covered by the tables";
    return std::nullopt;
  }
  if (enPassant >= 0) {
    error = "en-passant captures are not covered by the tables";
    return std::nullopt;
  }
  return pos;
}

std::string ToFen(const Position& position) {
  std::string out;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const Man* m = position.At(rank * 8 + file);
      if (!m) {
        ++empty;
        continue;
      }
      // The pending gap goes out before the man: five empty squares, a black king and two more
      // give "5k2".
      if (empty) out += static_cast<char>('0' + empty);
      empty = 0;
      char c = static_cast<char>(m->piece);
      out += m->white ? c : static_cast<char>(c - 'A' + 'a');
    }
    if (empty) out += static_cast<char>('0' + empty);
    if (rank) out += '/';
  }
  out += position.whiteToMove ? " w - - 0 1" : " b - - 0 1";
  return out;
}

std::string MaterialName(const Position& position) {
  const std::string order = "KQRBNP";
  std::string side[2];
  for (const Man& m : position) side[m.white ? 0 : 1] += static_cast<char>(m.piece);
  for (auto& s : side) std::sort(s.begin(), s.end(), [&](char a, char b) { return order.find(a) < order.find(b); });
  return side[0] + side[1];
}

Position SwapColours(const Position& p) {
  Position q;
  q.whiteToMove = !p.whiteToMove;
  q.count = p.count;
  // XOR with 56 flips the three rank bits and keeps the file: e4, 28, becomes e5, 36.
  for (int i = 0; i < p.count && i < Position::kMaxMen; ++i)
    q.men[i] = {p.men[i].piece, !p.men[i].white, p.men[i].square ^ 56};
  return q;
}

std::string SwappedMaterialName(const std::string& name) {
  // The search starts at 1 to skip White's king and stop at Black's. A name without a second king
  // comes back unchanged.
  const auto second = name.find('K', 1);
  return second == std::string::npos ? name : name.substr(second) + name.substr(0, second);
}

}  // namespace qtb
