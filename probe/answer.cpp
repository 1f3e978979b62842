#include "probe/answer.h"

#include <algorithm>
#include <cstring>

#include "prepares/cells.h"

namespace qtb {

namespace {

bool WellFormed(const Position& p) {
  if (p.count < 2 || p.count > Position::kMaxMen) return false;
  int kings[2] = {0, 0};
  for (const Man& m : p) {
    if (m.square < 0 || m.square > 63) return false;
    switch (m.piece) {
      case Piece::King: ++kings[m.white ? 0 : 1]; break;
      case Piece::Queen: case Piece::Rook: case Piece::Bishop: case Piece::Knight: case Piece::Pawn: break;
      default: return false;
    }
  }
  return kings[0] == 1 && kings[1] == 1;
}

bool OnlyKing(const Position& p, bool white) {
  for (const Man& m : p)
    if (m.white == white && m.piece != Piece::King) return false;
  return true;
}

// K against K, or a lone bishop or knight against a bare king: no mate can
// ever arise.
bool InsufficientMaterial(const Position& p) {
  int others = 0;
  bool minor = true;
  for (const Man& m : p) {
    if (m.piece == Piece::King) continue;
    ++others;
    minor = minor && (m.piece == Piece::Bishop || m.piece == Piece::Knight);
  }
  return others == 0 || (others == 1 && minor);
}

void CopyName(char (&to)[8], const char* from) {
  std::size_t n = std::min<std::size_t>(std::strlen(from), 7);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// MaterialName without a string: White's men, then Black's, K Q R B N P.
void NameMaterial(const Position& p, char (&to)[8]) {
  static constexpr char kOrder[] = "KQRBNP";
  int n = 0;
  for (bool white : {true, false})
    for (char piece : kOrder)
      for (const Man& m : p)
        if (m.white == white && static_cast<char>(m.piece) == piece && n < 7) to[n++] = piece;
  to[n] = '\0';
}

enum class Known { No, Yes, Unknown };

// Whether White (of this position as it stands) mates, and in how many of
// its moves, from the material's own table.
Known WhiteMates(const TableFolder& folder, const Position& p, int& moves, bool& illegal, char (&name)[8]) {
  if (OnlyKing(p, true)) return Known::No;
  const EndingInfo* ending = FindEnding(p);
  if (!ending) {
    NameMaterial(p, name);
    return Known::Unknown;
  }
  CopyName(name, ending->name);
  const Cell* table = folder.Loaded(*ending, p.whiteToMove);
  if (!table) return Known::Unknown;
  const auto at = TableOffset(*ending, p);
  if (!at) {
    illegal = true;
    return Known::No;
  }
  const Cell cell = table[*at];
  if (cell == CellIllegal) illegal = true;
  if (!IsDepth(cell)) return Known::No;
  moves = cell;
  return Known::Yes;
}

// The answer from the side to move's view when `winnerWhite` mates in
// `moves` of its own moves.
void Won(Answer& a, const Position& p, bool winnerWhite, int moves) {
  a.status = Status::Ok;
  a.mateMoves = moves;
  if (winnerWhite == p.whiteToMove) {
    a.wdl = 1;
    a.dtmPlies = 2 * moves - 1;
  } else {
    a.wdl = -1;
    a.dtmPlies = -2 * moves;
  }
}

Answer SolveWithoutEnPassant(const TableFolder& folder, const Position& p) noexcept {
  Answer a;
  if (!WellFormed(p)) return a;
  if (!IsLegalPosition(p)) {
    a.status = Status::Illegal;
    return a;
  }
  MoveList moves;
  LegalMoves(p, moves);
  if (const EndingInfo* e = FindEnding(p)) CopyName(a.ending, e->name);
  if (moves.count == 0) {
    a.status = Status::Ok;
    if (InCheck(p, p.whiteToMove)) {
      a.checkmate = true;
      a.wdl = -1;
    } else {
      a.stalemate = true;
    }
    return a;
  }
  if (InsufficientMaterial(p)) {
    a.status = Status::Ok;
    a.insufficientMaterial = true;
    return a;
  }
  int whiteMoves = 0, blackMoves = 0;
  bool illegal = false;
  char whiteTable[8] = {}, blackTable[8] = {};
  const Known white = WhiteMates(folder, p, whiteMoves, illegal, whiteTable);
  const Position swapped = SwapColours(p);
  const Known black = WhiteMates(folder, swapped, blackMoves, illegal, blackTable);
  if (illegal) {
    a.status = Status::Illegal;
    return a;
  }
  if (white == Known::Yes) {
    Won(a, p, true, whiteMoves);
  } else if (black == Known::Yes) {
    Won(a, p, false, blackMoves);
  } else if (white == Known::No && black == Known::No) {
    a.status = Status::Ok;  // neither side can force mate
  } else {
    a.status = Status::MissingTable;
    CopyName(a.missing, white == Known::Unknown ? whiteTable : blackTable);
    a.whiteUnknown = white == Known::Unknown;
    a.blackUnknown = black == Known::Unknown;
  }
  return a;
}

// The mover's answer from the answer after its move.
Answer Before(const Answer& after) {
  Answer a = after;
  a.checkmate = a.stalemate = a.insufficientMaterial = false;
  if (after.status != Status::Ok) return a;
  if (after.checkmate) {
    a.wdl = 1, a.dtmPlies = 1, a.mateMoves = 1;
  } else if (after.wdl == -1) {
    a.wdl = 1, a.dtmPlies = -after.dtmPlies + 1, a.mateMoves = after.mateMoves;
  } else if (after.wdl == 1) {
    a.wdl = -1, a.dtmPlies = -(after.dtmPlies + 1), a.mateMoves = after.mateMoves;
  } else {
    a.wdl = 0, a.dtmPlies = 0, a.mateMoves = 0;
  }
  return a;
}

// Sort key for the mover, smaller first: quickest mate, draws, undecided,
// longest loss.
int Rank(const Answer& after) {
  if (after.status != Status::Ok) return 3000;
  if (after.checkmate) return 0;
  if (after.wdl == -1) return -after.dtmPlies + 1;   // mover mates in this many plies
  if (after.wdl == 0) return 2000;
  return 8000 - after.dtmPlies;                     // the longer the loss, the better
}

}  // namespace

int EnPassantCaptures(const Position& p, int epSquare, Move* out) noexcept {
  if (epSquare < 0) return -1;
  if (epSquare > 63) return -2;
  const bool white = p.whiteToMove;
  // White to move: a Black pawn has just passed the square, on rank 6.
  const int rank = epSquare / 8, file = epSquare % 8;
  if (rank != (white ? 5 : 2)) return -2;
  const int pushed = white ? epSquare - 8 : epSquare + 8, origin = white ? epSquare + 8 : epSquare - 8;
  const Man* pawn = p.At(pushed);
  if (!pawn || pawn->piece != Piece::Pawn || pawn->white == white || p.At(epSquare) || p.At(origin)) return -2;
  int n = 0;
  for (int side : {-1, 1}) {
    if (file + side < 0 || file + side > 7) continue;
    const Man* capturer = p.At(pushed + side);
    if (!capturer || capturer->piece != Piece::Pawn || capturer->white != white) continue;
    const Move move{pushed + side, epSquare, Piece::King};
    if (!InCheck(PlayEnPassant(p, move), white)) out[n++] = move;
  }
  return n;
}

Position PlayEnPassant(const Position& p, const Move& move) noexcept {
  const int taken = p.whiteToMove ? move.to - 8 : move.to + 8;
  Position q;
  q.whiteToMove = !p.whiteToMove;
  for (const Man& m : p) {
    if (m.square == taken) continue;
    q.men[q.count++] = m.square == move.from ? Man{m.piece, m.white, move.to} : m;
  }
  return q;
}

int SolveRootMoves(const TableFolder& folder, const Position& p, int epSquare, RootMove* out, int capacity) noexcept {
  if (!WellFormed(p) || !IsLegalPosition(p)) return 0;
  MoveList moves;
  LegalMoves(p, moves);
  RootMove all[66];
  int n = 0;
  for (int i = 0; i < moves.count; ++i) {
    all[n].move = moves.moves[i];
    all[n].enPassant = false;
    all[n].after = SolveWithoutEnPassant(folder, Play(p, moves.moves[i]));
    ++n;
  }
  Move captures[2];
  const int ep = EnPassantCaptures(p, epSquare, captures);
  for (int i = 0; i < ep; ++i) {
    all[n].move = captures[i];
    all[n].enPassant = true;
    all[n].after = SolveWithoutEnPassant(folder, PlayEnPassant(p, captures[i]));
    ++n;
  }
  std::stable_sort(all, all + n, [](const RootMove& a, const RootMove& b) { return Rank(a.after) < Rank(b.after); });
  n = std::min(n, capacity);
  std::copy(all, all + n, out);
  return n;
}

Answer Solve(const TableFolder& folder, const Position& p, int epSquare) noexcept {
  Move captures[2];
  const int ep = WellFormed(p) ? EnPassantCaptures(p, epSquare, captures) : -1;
  if (ep == -2) {
    Answer a;
    a.status = Status::Illegal;
    return a;
  }
  if (ep <= 0) return SolveWithoutEnPassant(folder, p);
  // The tables know no en passant: the position is worth its best move,
  // the captures onto the square included (there is at least one).
  RootMove moves[66];
  const int n = SolveRootMoves(folder, p, epSquare, moves, 66);
  Answer best = Before(moves[0].after);
  if (best.wdl != 1 || best.status != Status::Ok)
    for (int i = 0; i < n; ++i)
      if (moves[i].after.status != Status::Ok) {
        best.status = Status::MissingTable;
        std::memcpy(best.missing, moves[i].after.missing, sizeof best.missing);
        break;
      }
  std::memset(best.ending, 0, sizeof best.ending);
  if (const EndingInfo* e = FindEnding(p)) CopyName(best.ending, e->name);
  return best;
}

std::string DescribeAnswer(const Answer& a, bool whiteToMove) {
  const std::string mover = whiteToMove ? "White" : "Black", other = whiteToMove ? "Black" : "White";
  switch (a.status) {
    case Status::Illegal: return "illegal position";
    case Status::Invalid: return "not a position";
    case Status::Unsupported: return "castling rights are not covered";
    case Status::MissingTable:
      if (a.whiteUnknown && a.blackUnknown) return std::string("unknown: ") + a.missing + " not found";
      return std::string(a.whiteUnknown ? "Black does not win; White's" : "White does not win; Black's") +
             " chances unknown: " + a.missing + " not found";
    case Status::Ok: break;
  }
  if (a.checkmate) return mover + " is checkmated";
  if (a.stalemate) return "Draw: stalemate";
  if (a.insufficientMaterial) return "Draw: insufficient material";
  if (a.wdl > 0) return mover + " mates in " + std::to_string(a.mateMoves);
  if (a.wdl < 0) return other + " mates in " + std::to_string(a.mateMoves);
  return "Draw: neither side can force mate";
}

void LoadTablesFor(TableFolder& folder, const Position& position, bool successors) {
  auto load = [&](const Position& p) {
    for (const Position& q : {p, SwapColours(p)})
      if (const EndingInfo* e = FindEnding(q))
        if (folder.HasFile(*e, q.whiteToMove)) folder.Table(*e, q.whiteToMove);
  };
  load(position);
  if (!successors || !IsLegalPosition(position)) return;
  MoveList moves;
  LegalMoves(position, moves);
  for (int i = 0; i < moves.count; ++i) load(Play(position, moves.moves[i]));
}

std::string MissingOwnTable(const TableFolder& folder, const Position& position) {
  const EndingInfo* e = FindEnding(position);
  if (!e || folder.HasFile(*e, position.whiteToMove)) return "";
  return folder.FileName(*e, position.whiteToMove);
}

bool MaterialUncovered(const Position& position) {
  return !InsufficientMaterial(position) && !FindEnding(position) && !FindEnding(SwapColours(position));
}

}  // namespace qtb
