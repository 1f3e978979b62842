#include "probe/answer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/numbering.h"
#include "prepares/cells.h"
#include "probe/enginetable.h"

namespace qtb {

int EnPassantSquareAfter(const Position& p, const Move& move) noexcept {
  const Man* mover = p.At(move.from);
  if (!mover || mover->piece != Piece::Pawn || std::abs(move.to - move.from) != 16) return -1;
  for (int side : {-1, 1}) {
    const int file = move.to % 8 + side;
    if (file < 0 || file > 7) continue;
    const Man* beside = p.At(move.to + side);
    if (beside && beside->piece == Piece::Pawn && beside->white != mover->white) return (move.from + move.to) / 2;
  }
  return -1;
}

namespace {

bool WellFormed(const Position& p) {
  if (p.count < 2 || p.count > Position::kMaxMen) return false;
  int kings[2] = {0, 0};
  for (const Man& m : p) {
    if (m.square < 0 || m.square > 63) return false;
    switch (m.piece) {
      case Piece::King: ++kings[m.white ? 0 : 1]; break;
      case Piece::Queen:
      case Piece::Rook:
      case Piece::Bishop:
      case Piece::Knight:
      case Piece::Pawn: break;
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

bool LightSquare(int square) { return (square / 8 + square % 8) % 2 == 1; }

// Whether the side can never mate, whatever the other side plays (the rule
// of lichess and python-chess): no pawn, rook or queen, and either a lone
// knight against a king with nothing but queens, or bishops only, all on one
// colour of squares with no knight or pawn on the board.
bool SideCannotMate(const Position& p, bool white) {
  int men = 0, knights = 0, bishops = 0;
  bool otherHelps = false;  // the other side has a man that could block its own king
  for (const Man& m : p) {
    if (m.piece == Piece::King) continue;
    if (m.white != white) {
      otherHelps = otherHelps || m.piece != Piece::Queen;
      continue;
    }
    if (m.piece == Piece::Pawn || m.piece == Piece::Rook || m.piece == Piece::Queen) return false;
    ++men;
    knights += m.piece == Piece::Knight;
    bishops += m.piece == Piece::Bishop;
  }
  if (knights > 0) return men == 1 && !otherHelps;
  if (bishops == 0) return true;
  bool light = false, dark = false, knightOrPawn = false;
  for (const Man& m : p) {
    if (m.piece == Piece::Bishop) (LightSquare(m.square) ? light : dark) = true;
    knightOrPawn = knightOrPawn || m.piece == Piece::Knight || m.piece == Piece::Pawn;
  }
  return !(light && dark) && !knightOrPawn;
}

// Neither side can ever mate: K against K, a lone minor piece, bishops all on
// squares of one colour.
bool InsufficientMaterial(const Position& p) { return SideCannotMate(p, true) && SideCannotMate(p, false); }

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
Known WhiteMates(const TableFolder& folder, const Position& p, int& moves, bool& illegal, bool& corrupt,
                 char (&name)[8]) {
  if (OnlyKing(p, true)) return Known::No;
  const EndingInfo* ending = FindEnding(p);
  if (!ending) {
    NameMaterial(p, name);
    return Known::Unknown;
  }
  CopyName(name, ending->name);
  const auto at = TableOffset(*ending, p);
  if (!at) {
    if (!folder.HasFile(*ending, p.whiteToMove)) return Known::Unknown;
    illegal = true;
    return Known::No;
  }
  Cell cell = 0;
  switch (folder.ReadCell(*ending, p.whiteToMove, *at, cell)) {
    case CellRead::Ok: break;
    case CellRead::Absent: return Known::Unknown;
    case CellRead::Corrupt: corrupt = true; return Known::Unknown;
  }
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

Answer MovesAnswer(const TableFolder& folder, const Position& p) noexcept;

// A value read from the engine's tables: NoTable where one a position needs
// is not in the folder, Corrupt where a block cannot be read.
enum class ValueRead { Ok, NoTable, Corrupt };
ValueRead MovesValue(const TableFolder& folder, const Position& p, engine::Value& v) noexcept;

// Whether a move into `after` would mate in more moves than a cell holds:
// never the best move of a position of the tables (a loss in 127 has a
// parent that mates sooner by another move), else the tables disagree.
constexpr bool WinTooDeep(engine::Value after) {
  return engine::IsLoss(after) && after - engine::kLost >= engine::kMaxWin;
}

// The value of a legal position `p` (its key and table given) for its side
// to move: its cell, or where a compact file leaves the side out, its moves'.
ValueRead TableValue(const TableFolder& folder, const EngineTable& table, const EngineKey& key, const Position& p,
                     engine::Value& v) noexcept {
  const int side = key.Side(p.whiteToMove);
  if (!table.Holds(side)) return MovesValue(folder, p, v);
  return table.Read(side, key.Number(), v) ? ValueRead::Ok : ValueRead::Corrupt;
}

// The engine's value of a legal position for its side to move, the captures
// en passant onto `epSquare` (-1: none) among its moves (TableValue). Dead
// positions are draws, as Solve answers them.
ValueRead EngineValue(const TableFolder& folder, const Position& p, int epSquare, engine::Value& v) noexcept {
  if (InsufficientMaterial(p)) {
    v = engine::kDraw;
    return ValueRead::Ok;
  }
  EngineKey key;
  const EngineTable* table = EngineKeyOf(p, key) ? folder.Engine(key.name) : nullptr;
  if (!table) return ValueRead::NoTable;
  if (const ValueRead r = TableValue(folder, *table, key, p, v); r != ValueRead::Ok) return r;
  Move captures[2];
  bool tooDeep = false;
  for (int i = 0, n = EnPassantCaptures(p, epSquare, captures); i < n; ++i) {
    engine::Value after = engine::kDraw;
    if (const ValueRead r = EngineValue(folder, PlayEnPassant(p, captures[i]), -1, after); r != ValueRead::Ok) return r;
    if (WinTooDeep(after)) tooDeep = true;
    else v = engine::Better(v, engine::MoverValue(after));
  }
  return tooDeep && !engine::IsWin(v) ? ValueRead::Corrupt : ValueRead::Ok;
}

// The value of a legal position for its side to move from its moves, each
// read with EngineValue: a compact file's side left out.
ValueRead MovesValue(const TableFolder& folder, const Position& p, engine::Value& v) noexcept {
  MoveList moves;
  LegalMoves(p, moves);
  v = moves.count == 0 && InCheck(p, p.whiteToMove) ? engine::kLost : engine::kDraw;
  bool any = false, tooDeep = false;
  for (int i = 0; i < moves.count; ++i) {
    engine::Value after = engine::kDraw;
    const Move& move = moves.moves[i];
    if (const ValueRead r = EngineValue(folder, Play(p, move), EnPassantSquareAfter(p, move), after);
        r != ValueRead::Ok)
      return r;
    if (WinTooDeep(after)) {
      tooDeep = true;
      continue;
    }
    const engine::Value mine = engine::MoverValue(after);
    v = any ? engine::Better(v, mine) : mine;
    any = true;
    if (v == 1) break;  // a mate in one: none is quicker
  }
  return tooDeep && !engine::IsWin(v) ? ValueRead::Corrupt : ValueRead::Ok;
}

Answer SolveWithoutEnPassant(const TableFolder& folder, const Position& p) noexcept {
  Answer a;
  if (!WellFormed(p)) return a;
  if (!IsLegalPosition(p)) {
    a.status = Status::Illegal;
    return a;
  }
  if (const EndingInfo* e = FindEnding(p)) CopyName(a.ending, e->name);
  a.insufficientMaterial = InsufficientMaterial(p);
  // The engine's table first: a win, or a loss in a move or more, has
  // moves, so only a draw or a mate on the board needs them generated.
  EngineKey key;
  const bool keyed = EngineKeyOf(p, key);
  const EngineTable* engineTable = keyed ? folder.Engine(key.name) : nullptr;
  engine::Value value = engine::kDraw;
  if (engineTable && !a.insufficientMaterial) {
    // The position is legal (tested above): its number is its own.
    const ValueRead read = TableValue(folder, *engineTable, key, p, value);
    if (read == ValueRead::Corrupt) {
      a.status = Status::Corrupt;
      return a;
    }
    if (read == ValueRead::NoTable) {
      // A compact file whose moves lead where no engine table answers: the
      // side to move's value is its best move's, each move solved.
      const Answer best = MovesAnswer(folder, p);
      if (best.status != Status::Ok) {
        a.status = best.status;
        CopyName(a.missing, best.missing);
        a.whiteUnknown = best.whiteUnknown;
        a.blackUnknown = best.blackUnknown;
        return a;
      }
      value = best.wdl > 0 ? static_cast<engine::Value>(best.mateMoves)
            : best.wdl < 0 ? static_cast<engine::Value>(engine::kLost + best.mateMoves)
                           : engine::kDraw;
    }
    // A draw whose king can move is no stalemate.
    if (value == engine::kDraw && KingCanMove(p)) {
      NameMaterial(p, a.ending);
      a.status = Status::Ok;
      return a;
    }
    if (engine::IsWin(value) || (engine::IsLoss(value) && value > engine::kLost)) {
      NameMaterial(p, a.ending);
      if (engine::IsWin(value))
        Won(a, p, p.whiteToMove, value);
      else
        Won(a, p, !p.whiteToMove, value - engine::kLost);
      return a;
    }
  }
  MoveList moves;
  LegalMoves(p, moves);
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
  if (a.insufficientMaterial) {
    a.status = Status::Ok;
    return a;
  }
  // A material the engine builds: its draw, or a mate its table claims
  // where the side to move has moves.
  if (engineTable) {
    NameMaterial(p, a.ending);
    a.status = engine::IsLoss(value) ? Status::Corrupt : Status::Ok;
    return a;
  }
  if (keyed) {
    if (p.count > 4) {  // no four-men table holds it
      a.status = Status::MissingTable;
      CopyName(a.missing, key.name);
      a.whiteUnknown = a.blackUnknown = true;
      return a;
    }
  }
  int whiteMoves = 0, blackMoves = 0;
  bool illegal = false, corrupt = false;
  char whiteTable[8] = {}, blackTable[8] = {};
  const Known white = WhiteMates(folder, p, whiteMoves, illegal, corrupt, whiteTable);
  const Position swapped = SwapColours(p);
  const Known black = WhiteMates(folder, swapped, blackMoves, illegal, corrupt, blackTable);
  if (corrupt) {
    a.status = Status::Corrupt;
    return a;
  }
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
    a.wdl = 1, a.dtmPlies = -after.dtmPlies + 1, a.mateMoves = after.mateMoves + 1;
  } else if (after.wdl == 1) {
    a.wdl = -1, a.dtmPlies = -(after.dtmPlies + 1), a.mateMoves = after.mateMoves;
  } else {
    a.wdl = 0, a.dtmPlies = 0, a.mateMoves = 0;
  }
  return a;
}

// Sort keys for the mover, smaller first: a mate in n plies is n, then
// draws, then undecided moves, then losses, the longest first.
constexpr int kDrawRank = 2000;
constexpr int kUnknownRank = 3000;
constexpr int kLossRank = 8000;

int Rank(const Answer& after) {
  if (after.status != Status::Ok) return kUnknownRank;
  if (after.checkmate) return 0;
  if (after.wdl == -1) return -after.dtmPlies + 1;  // mover mates in this many plies
  if (after.wdl == 0) return kDrawRank;
  return kLossRank - after.dtmPlies;  // the longer the loss, the better
}

// The answer for the side to move from its moves (none: a draw, which the
// caller tells from a mate on the board), each solved in full; the first
// move's answer that is not Ok where one is not (a table missing or
// corrupt). For a compact file's side left out whose moves lead where no
// engine table answers (four-men files, or a table absent).
Answer MovesAnswer(const TableFolder& folder, const Position& p) noexcept {
  Answer best;
  best.status = Status::Ok;
  MoveList moves;
  LegalMoves(p, moves);
  int bestRank = 0;
  for (int i = 0; i < moves.count; ++i) {
    const Answer after = Solve(folder, Play(p, moves.moves[i]), EnPassantSquareAfter(p, moves.moves[i]));
    if (after.status != Status::Ok) return after;
    const int rank = Rank(after);
    if (i == 0 || rank < bestRank) {
      bestRank = rank;
      best = Before(after);
    }
  }
  // Past the deepest mate a cell holds: no table's answer.
  if (best.mateMoves > engine::kMaxLoss) best.status = Status::Corrupt;
  return best;
}

// Whether a position has a move the four-men tables' model leaves out: an
// underpromotion it does not know, a double step an enemy pawn can take en
// passant, or an en-passant capture onto `epSquare`.
bool OutsideTablesModel(const Position& p, int epSquare) {
  MoveList all, model;
  LegalMoves(p, all);
  TableModelMoves(p, model);
  if (all.count != model.count || epSquare >= 0) return true;
  for (int i = 0; i < all.count; ++i)
    if (EnPassantSquareAfter(p, all.moves[i]) >= 0) return true;
  return false;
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
    const Move move{pushed + side, epSquare, Piece::None};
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

Position PlayMove(const Position& p, const Move& move, bool enPassant) noexcept {
  return enPassant ? PlayEnPassant(p, move) : Play(p, move);
}

std::string SanOf(const Position& p, const Move& move, bool enPassant) {
  if (!enPassant) return San(p, move);
  const Position after = PlayEnPassant(p, move);
  std::string text = SquareName(move.from).substr(0, 1) + "x" + SquareName(move.to);
  if (InCheck(after, after.whiteToMove)) {
    MoveList replies;
    LegalMoves(after, replies);
    text += replies.count == 0 ? "#" : "+";
  }
  return text;
}

std::string Uci(const Move& move) {
  std::string text = SquareName(move.from) + SquareName(move.to);
  if (move.promotion != Piece::None) text += static_cast<char>(static_cast<char>(move.promotion) - 'A' + 'a');
  return text;
}

int SolveRootMoves(const TableFolder& folder, const Position& p, int epSquare, RootMove* out, int capacity) noexcept {
  if (!WellFormed(p) || !IsLegalPosition(p)) return 0;
  MoveList moves;
  LegalMoves(p, moves);
  RootMove all[kMaxMoves + 2];
  int n = 0;
  for (int i = 0; i < moves.count; ++i) {
    RootMove& m = all[n++];
    m.move = moves.moves[i];
    m.enPassant = false;
    // A double step beside an enemy pawn is worth what it allows, the
    // capture en passant included.
    m.epAfter = EnPassantSquareAfter(p, m.move);
    m.after = Solve(folder, Play(p, m.move), m.epAfter);
  }
  Move captures[2];
  const int ep = EnPassantCaptures(p, epSquare, captures);
  for (int i = 0; i < ep; ++i) {
    RootMove& m = all[n++];
    m.move = captures[i];
    m.enPassant = true;
    m.epAfter = -1;
    m.after = SolveWithoutEnPassant(folder, PlayEnPassant(p, captures[i]));
  }
  // Insertion sort: stable, and no allocation (std::stable_sort may allocate).
  for (int i = 1; i < n; ++i) {
    const RootMove m = all[i];
    const int key = Rank(m.after);
    int j = i;
    for (; j > 0 && Rank(all[j - 1].after) > key; --j) all[j] = all[j - 1];
    all[j] = m;
  }
  n = std::min(n, capacity);
  std::copy(all, all + n, out);
  return n;
}

Answer Solve(const TableFolder& folder, const Position& p, int epSquare) noexcept {
  if (!WellFormed(p)) return Answer{};
  if (epSquare < 0 || !IsLegalPosition(p)) return SolveWithoutEnPassant(folder, p);
  Move captures[2];
  const int ep = EnPassantCaptures(p, epSquare, captures);
  if (ep == -2) {
    Answer a;
    a.status = Status::Illegal;
    return a;
  }
  if (ep == 0) return SolveWithoutEnPassant(folder, p);
  // The tables know no en passant: the position is worth its best move,
  // the captures onto the square included (there is at least one).
  RootMove moves[kMaxMoves + 2];
  const int n = SolveRootMoves(folder, p, epSquare, moves, kMaxMoves + 2);
  Answer best = Before(moves[0].after);
  // A move no table answers may be better, unless the best is a mate at
  // once.
  if (best.wdl != 1 || best.mateMoves != 1 || best.status != Status::Ok)
    for (int i = 0; i < n; ++i)
      if (moves[i].after.status != Status::Ok) {
        best.status = Status::MissingTable;
        std::memcpy(best.missing, moves[i].after.missing, sizeof best.missing);
        break;
      }
  std::memset(best.ending, 0, sizeof best.ending);
  if (const EndingInfo* e = FindEnding(p)) CopyName(best.ending, e->name);
  best.insufficientMaterial = InsufficientMaterial(p);
  return best;
}

BestLineResult BestLine(const TableFolder& folder, const Position& start, int epSquare, RootMove* line, int capacity,
                        const LinePreparer& prepare) noexcept {
  struct Room {
    RootMove* line;
    int capacity, used;
  } room{line, capacity, 0};
  LineSink sink;
  sink.context = &room;
  sink.put = [](void* context, const RootMove& move) {
    auto& r = *static_cast<Room*>(context);
    if (r.used == r.capacity) return false;
    r.line[r.used++] = move;
    return true;
  };
  return BestLine(folder, start, epSquare, sink, prepare);
}

BestLineResult BestLine(const TableFolder& folder, const Position& start, int epSquare, const LineSink& sink,
                        const LinePreparer& prepare) noexcept {
  BestLineResult result;
  Position p = start;
  int ep = epSquare;
  if (prepare.call) prepare.call(prepare.context, p, ep);
  Answer here = Solve(folder, p, ep);
  result.status = here.status;
  if (here.status != Status::Ok) return result;
  // Each move of the line brings the mate one ply nearer: the winner's
  // quickest mate, the loser's longest resistance. Where no move does, the
  // table disagrees with itself.
  while (here.wdl != 0 && !here.checkmate) {
    if (prepare.call) prepare.call(prepare.context, p, ep);
    RootMove moves[kMaxMoves + 2];
    const int n = SolveRootMoves(folder, p, ep, moves, kMaxMoves + 2);
    const RootMove* next = nullptr;
    for (int i = 0; i < n && !next; ++i) {
      const Answer& after = moves[i].after;
      if (after.status == Status::Ok && after.wdl == -here.wdl &&
          std::abs(after.dtmPlies) == std::abs(here.dtmPlies) - 1)
        next = &moves[i];
    }
    // The four-men pawn tables follow a narrower model than chess (no en
    // passant, two promotions a side): where a position has a move outside
    // it, its best move may be worth more than its table says, and the line
    // goes on by that move while it keeps the win.
    if (!next && n > 0 && OutsideTablesModel(p, ep) && moves[0].after.status == Status::Ok &&
        moves[0].after.wdl == -here.wdl)
      next = &moves[0];
    if (!next && n > 0 && OutsideTablesModel(p, ep) && moves[0].after.status == Status::Ok) return result;
    if (!next) {
      result.status = Status::Corrupt;
      result.brokenAt = p;
      result.brokenAnswer = here;
      return result;
    }
    if (!sink.put(sink.context, *next)) {
      result.truncated = true;
      return result;
    }
    ++result.length;
    p = PlayMove(p, next->move, next->enPassant);
    ep = next->epAfter;
    here = next->after;
  }
  return result;
}

std::string DescribeAnswer(const Answer& a, bool whiteToMove) {
  const std::string mover = whiteToMove ? "White" : "Black", other = whiteToMove ? "Black" : "White";
  switch (a.status) {
    case Status::Illegal: return "illegal position";
    case Status::Invalid: return "not a position";
    case Status::Unsupported: return "castling rights are not covered";
    case Status::Corrupt: return "corrupt table: no move keeps the mate it claims";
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

namespace {

// LoadTablesFor's reading, `load` called with each position whose tables it
// reads.
template <class Load>
void LoadTables(const Position& position, bool successors, int epSquare, Load& load) {
  load(position);
  if (!IsLegalPosition(position)) return;
  // The position is worth its captures en passant too.
  Move taking[2];
  const int canTake = EnPassantCaptures(position, epSquare, taking);
  for (int i = 0; i < canTake; ++i) load(PlayEnPassant(position, taking[i]));
  if (!successors) return;
  MoveList moves;
  LegalMoves(position, moves);
  for (int i = 0; i < moves.count; ++i) {
    const Position after = Play(position, moves.moves[i]);
    // A double step that allows en passant is solved through the moves after it.
    const int ep = EnPassantSquareAfter(position, moves.moves[i]);
    if (ep >= 0)
      LoadTables(after, true, ep, load);
    else
      load(after);
  }
}

}  // namespace

void LoadTablesFor(TableFolder& folder, const Position& position, bool successors, int epSquare) {
  if (!WellFormed(position)) return;  // Solve says Invalid; nothing to read
  // A compact file answers a side it leaves out from that side's moves,
  // which may lead a capture or a promotion further: its folders' engine
  // tables are all opened then (headers only).
  bool compact = false;
  auto load = [&](const Position& p) {
    if (EngineKey key; EngineKeyOf(p, key))
      if (const EngineTable* t = folder.OpenEngine(key.name); t && !(t->Holds(0) && t->Holds(1))) compact = true;
    for (const Position& q : {p, SwapColours(p)})
      if (const EndingInfo* e = FindEnding(q))
        if (folder.HasFile(*e, q.whiteToMove)) folder.Table(*e, q.whiteToMove);
  };
  LoadTables(position, successors, epSquare, load);
  if (compact) folder.Scan();
}

Answer LoadAndSolve(TableFolder& folder, const Position& position, int epSquare) {
  LoadTablesFor(folder, position, epSquare >= 0, epSquare);
  return Solve(folder, position, epSquare);
}

BestLineResult LoadAndBestLine(TableFolder& folder, const Position& position, int epSquare, RootMove* line,
                               int capacity) {
  struct Reader {
    TableFolder& folder;
    std::string error;
  } reader{folder, {}};
  LinePreparer prepare;
  prepare.context = &reader;
  prepare.call = [](void* context, const Position& at, int ep) {
    auto& r = *static_cast<Reader*>(context);
    if (!r.error.empty()) return;
    try {
      LoadTablesFor(r.folder, at, true, ep);
    } catch (const std::exception& e) {
      r.error = e.what();
    }
  };
  const BestLineResult result = BestLine(folder, position, epSquare, line, capacity, prepare);
  if (!reader.error.empty()) throw ProbeError(reader.error);
  return result;
}

std::string MissingOwnTable(const TableFolder& folder, const Position& position) {
  if (EngineKey key; EngineKeyOf(position, key) && folder.Engine(key.name)) return "";  // its own is open
  const EndingInfo* e = FindEnding(position);
  if (!e || folder.HasFile(*e, position.whiteToMove)) return "";
  return folder.FileName(*e, position.whiteToMove);
}

bool MaterialUncovered(const Position& position) {
  return !InsufficientMaterial(position) && !FindEnding(position) && !FindEnding(SwapColours(position));
}

}  // namespace qtb
