/*
 * Generates and judges moves by trying them out: a candidate is played on a copy of the position
 * and kept when the mover's own king is not attacked afterwards. That one test covers pins,
 * answers to check and king steps alike, so the move loops deal only with geometry and blocking.
 * Attack detection works from each man towards the square in question, and move generation, the
 * position check and the check marks in notation all rest on it. Nothing is kept between calls;
 * moves go into the caller's MoveList.
 */
#include "probe/rules.h"

#include <cstdlib>

namespace qtb {

namespace {

// 0-based: a1 is file 0, rank 0 (board.h's FileOf and RankOf count from 1).
int FileIndex(int sq) { return sq % 8; }
int RankIndex(int sq) { return sq / 8; }

bool Inside(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// The order matters: the first four steps are straight and the last four diagonal, and LegalMoves
// picks the directions of rooks and bishops by that split.
const int kKingSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
const int kKnightJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

// Whether the squares strictly between a and b (on one line) are empty.
bool ClearBetween(const Position& position, int a, int b) {
  int df = (FileIndex(b) > FileIndex(a)) - (FileIndex(b) < FileIndex(a));
  int dr = (RankIndex(b) > RankIndex(a)) - (RankIndex(b) < RankIndex(a));
  int f = FileIndex(a) + df, r = RankIndex(a) + dr;
  // b must share a rank, file or diagonal with a, since only reaching b ends a walk over empty
  // squares. From a1 (0) to d4 (27) both steps are 1, and squares 9 and 18 are tested.
  while (f * 1 + r * 8 != b) {
    if (position.At(r * 8 + f)) return false;
    f += df;
    r += dr;
  }
  return true;
}

// Tests geometry and blocking alone: the colour of a man on the square and a pin on the attacker
// do not count. A pinned man still gives check, so check detection needs it this way.
bool ManAttacks(const Position& position, const Man& m, int square) {
  if (m.square == square) return false;
  int df = FileIndex(square) - FileIndex(m.square), dr = RankIndex(square) - RankIndex(m.square);
  int adf = std::abs(df), adr = std::abs(dr);
  switch (m.piece) {
    case Piece::King: return adf <= 1 && adr <= 1;
    case Piece::Knight: return (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
    // A pawn attacks the squares diagonally ahead whether or not anything stands there; its
    // straight steps are no attack.
    case Piece::Pawn: return adf == 1 && dr == (m.white ? 1 : -1);
    case Piece::Rook: return (df == 0 || dr == 0) && ClearBetween(position, m.square, square);
    case Piece::Bishop: return adf == adr && ClearBetween(position, m.square, square);
    case Piece::Queen: return (df == 0 || dr == 0 || adf == adr) && ClearBetween(position, m.square, square);
    case Piece::None: break;
  }
  return false;
}

void AddIfLegal(const Position& position, MoveList& list, int from, int to, Piece promotion = Piece::None) {
  Move move{from, to, promotion};
  Position after = Play(position, move);
  // Asks about position.whiteToMove, the side that moved, because Play has already passed the turn
  // in `after`.
  if (!InCheck(after, position.whiteToMove)) list.moves[list.count++] = move;
}

}  // namespace

bool Attacked(const Position& position, int square, bool byWhite) {
  for (const Man& m : position)
    if (m.white == byWhite && ManAttacks(position, m, square)) return true;
  return false;
}

bool InCheck(const Position& position, bool white) {
  const Man* king = position.King(white);
  // A side without a king counts as not in check.
  return king && Attacked(position, king->square, !white);
}

Position Play(const Position& position, const Move& move) {
  Position after;
  after.whiteToMove = !position.whiteToMove;
  for (const Man& m : position) {
    // Compares squares as they were before the move, so the mover stays and only a man already on
    // the target drops out.
    if (m.square == move.to) continue;  // taken
    Man moved = m;
    if (m.square == move.from) {
      moved.square = move.to;
      if (move.promotion != Piece::None) moved.piece = move.promotion;
    }
    after.Add(moved);
  }
  return after;
}

// A pawn beside another man against a bare king promotes as in chess, to any
// piece (KQPK ... KPPK); elsewhere White takes a queen or rook, Black a queen
// or knight.
bool FullPromotions(const Position& position, bool white) {
  int own = 0, other = 0;
  for (const Man& m : position)
    if (m.piece != Piece::King) ++(m.white == white ? own : other);
  // KQPK gives White 2 and 0, so every piece is allowed; KPK gives 1 and 0, KPKP 1 and 1, and
  // neither qualifies. That one of the two men is a pawn is not tested here.
  return own == 2 && other == 0;
}

bool TablesPromoteTo(const Position& position, bool white, Piece piece) {
  if (piece == Piece::Queen || FullPromotions(position, white)) return true;
  return piece == (white ? Piece::Rook : Piece::Knight);
}

void TableModelMoves(const Position& position, MoveList& list) {
  LegalMoves(position, list);
  int kept = 0;
  // Filters in place: `kept` never passes `i`, so a move is read before its slot can be
  // overwritten, and the order of the moves stays.
  for (int i = 0; i < list.count; ++i) {
    const Move& m = list.moves[i];
    if (m.promotion == Piece::None || TablesPromoteTo(position, position.whiteToMove, m.promotion))
      list.moves[kept++] = m;
  }
  list.count = kept;
}

bool KingCanMove(const Position& position) {
  const bool white = position.whiteToMove;
  const Man* king = position.King(white);
  if (!king) return false;
  const int f = FileIndex(king->square), r = RankIndex(king->square);
  for (const auto& s : kKingSteps) {
    if (!Inside(f + s[0], r + s[1])) continue;
    const int to = (r + s[1]) * 8 + f + s[0];
    const Man* there = position.At(to);
    if (there && (there->white == white || there->piece == Piece::King)) continue;
    // The king is really moved before the test, so it cannot shield the square behind it: with an
    // enemy rook on a1 and the king on b1, c1 counts as attacked.
    if (!InCheck(Play(position, {king->square, to, Piece::None}), white)) return true;
  }
  return false;
}

void LegalMoves(const Position& position, MoveList& list) {
  list.count = 0;
  const bool white = position.whiteToMove;
  for (const Man& m : position) {
    if (m.white != white) continue;
    const int f = FileIndex(m.square), r = RankIndex(m.square);
    // Treating the enemy king as blocked keeps king captures out of the list, and a sliding piece
    // stops in front of it.
    auto target = [&](int to) {  // 0 empty, 1 enemy man (not king), 2 blocked
      const Man* there = position.At(to);
      if (!there) return 0;
      if (there->white == white || there->piece == Piece::King) return 2;
      return 1;
    };
    switch (m.piece) {
      case Piece::King:
      case Piece::Knight: {
        const auto& steps = m.piece == Piece::King ? kKingSteps : kKnightJumps;
        for (const auto& s : steps) {
          if (!Inside(f + s[0], r + s[1])) continue;
          int to = (r + s[1]) * 8 + f + s[0];
          if (target(to) != 2) AddIfLegal(position, list, m.square, to);
        }
        break;
      }
      case Piece::Queen:
      case Piece::Rook:
      case Piece::Bishop: {
        for (int d = 0; d < 8; ++d) {
          bool straight = d < 4;
          if (m.piece == Piece::Rook && !straight) continue;
          if (m.piece == Piece::Bishop && straight) continue;
          for (int g = f + kKingSteps[d][0], s = r + kKingSteps[d][1]; Inside(g, s);
               g += kKingSteps[d][0], s += kKingSteps[d][1]) {
            int to = s * 8 + g, t = target(to);
            if (t == 2) break;
            AddIfLegal(position, list, m.square, to);
            if (t == 1) break;
          }
        }
        break;
      }
      case Piece::Pawn: {
        const int dir = white ? 1 : -1;
        const int last = white ? 7 : 0;
        auto add = [&](int to) {
          if (RankIndex(to) == last) {
            for (Piece p : kPromotionPieces) AddIfLegal(position, list, m.square, to, p);
          } else {
            AddIfLegal(position, list, m.square, to);
          }
        };
        if (!Inside(f, r + dir)) break;
        int ahead = (r + dir) * 8 + f;
        if (!position.At(ahead)) {
          add(ahead);
          int start = white ? 1 : 6;
          // Worked out for any rank, so it can lie off the board: a White pawn on e7 (r 6, f 4)
          // gives 68. The start rank is tested first below, which keeps such a square from At.
          int twice = (r + 2 * dir) * 8 + f;
          if (r == start && !position.At(twice)) add(twice);
        }
        for (int side : {-1, 1})
          if (Inside(f + side, r + dir) && target((r + dir) * 8 + f + side) == 1) add((r + dir) * 8 + f + side);
        break;
      }
      case Piece::None: break;
    }
  }
}

bool IsLegalPosition(const Position& position) {
  const Man* wk = position.King(true);
  const Man* bk = position.King(false);
  if (!wk || !bk) return false;
  if (std::abs(FileIndex(wk->square) - FileIndex(bk->square)) <= 1 &&
      std::abs(RankIndex(wk->square) - RankIndex(bk->square)) <= 1)
    return false;
  for (int i = 0; i < position.count; ++i) {
    const Man& m = position.men[i];
    if (m.piece == Piece::Pawn && (RankIndex(m.square) == 0 || RankIndex(m.square) == 7)) return false;
    for (int j = i + 1; j < position.count; ++j)
      if (position.men[j].square == m.square) return false;
  }
  // If the side that has just moved were in check, its king could be taken at once.
  return !InCheck(position, !position.whiteToMove);
}

std::string San(const Position& position, const Move& move) {
  const Man* m = position.At(move.from);
  std::string out;
  const bool capture = position.At(move.to) != nullptr;
  if (m->piece == Piece::Pawn) {
    if (capture) out += static_cast<char>('a' + FileIndex(move.from));
  } else {
    // The values of Piece are the letters themselves, so the cast gives K, Q, R, B or N.
    out += static_cast<char>(m->piece);
    // Disambiguation when another man of the same kind can go there.
    MoveList all;
    LegalMoves(position, all);
    bool sameFile = false, sameRank = false, other = false;
    for (int i = 0; i < all.count; ++i) {
      const Move& o = all.moves[i];
      if (o.to != move.to || o.from == move.from || position.At(o.from)->piece != m->piece) continue;
      other = true;
      sameFile |= FileIndex(o.from) == FileIndex(move.from);
      sameRank |= RankIndex(o.from) == RankIndex(move.from);
    }
    // Rooks on a1 and h1 going to d1 differ in file: "Rad1". Rooks on a1 and a5 going to a3 share
    // the file but not the rank: "R1a3". With queens on a1, a3 and c1 going to b2 neither is
    // enough, so the whole square is written: "Qa1b2".
    if (other) {
      if (!sameFile)
        out += static_cast<char>('a' + FileIndex(move.from));
      else if (!sameRank)
        out += static_cast<char>('1' + RankIndex(move.from));
      else
        out += SquareName(move.from);
    }
  }
  if (capture) out += 'x';
  out += SquareName(move.to);
  if (move.promotion != Piece::None) {
    out += '=';
    out += static_cast<char>(move.promotion);
  }
  Position after = Play(position, move);
  if (InCheck(after, after.whiteToMove)) {
    MoveList replies;
    LegalMoves(after, replies);
    out += replies.count == 0 ? '#' : '+';
  }
  return out;
}

}  // namespace qtb
