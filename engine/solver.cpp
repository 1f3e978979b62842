#include "engine/solver.h"

#include "engine/parallel.h"
#include "engine/sliders.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <sys/mman.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "movegen/fastsets.h"
#include "prepares/attacks.h"
#include "prepares/board.h"
#include "prepares/numbering.h"

namespace engine {

namespace {

void PrepareOnce() {
  static std::once_flag once;
  std::call_once(once, [] { PrepareTables(); });
}

inline Bitboard Bit(int sq) { return Bitboard{1} << sq; }

[[gnu::always_inline]] inline Bitboard AttacksOf(Kind kind, int sq, Bitboard occupied, bool white = true) {
  switch (kind) {
    case Kind::Pawn: return white ? fast::WhitePawnHits[sq] : fast::BlackPawnHits[sq];
    case Kind::King: return fast::King[sq];
    case Kind::Queen: return QueenReach(sq, occupied);
    case Kind::Rook: return RookReach(sq, occupied);
    case Kind::Bishop: return BishopReach(sq, occupied);
    case Kind::Knight: return fast::Knight[sq];
  }
  return 0;
}

// A material's men in plain arrays, for the inner loops (Material keeps its
// colours in a vector<bool>).
struct Men {
  Kind kinds[kMaxMen] = {};
  bool white[kMaxMen] = {};
  explicit Men(const Material& m) {
    for (int i = 0; i < m.Men(); ++i) kinds[i] = m.kinds[i], white[i] = m.white[i];
  }
};

// A placement of a material's men while it is solved; a taken man stands on
// square -1.
struct Placement {
  const Men* material;
  int sq[kMaxMen];
  int men;
  std::uint32_t like = 0;  // LikeMen of the material
  const Numbering* numbering = nullptr;  // needed for materials with pawns

  Bitboard Occupied() const {
    Bitboard occupied = 0;
    for (int i = 0; i < men; ++i)
      if (sq[i] >= 0) occupied |= Bit(sq[i]);
    return occupied;
  }
  Bitboard Side(bool white) const {
    Bitboard set = 0;
    for (int i = 0; i < men; ++i)
      if (sq[i] >= 0 && material->white[i] == white) set |= Bit(sq[i]);
    return set;
  }
  // Whether the side's king is attacked: a slider on one of the king's
  // lines with no man between.
  bool InCheck(bool white) const;
  int ManOn(int square) const {
    for (int i = 0; i < men; ++i)
      if (sq[i] == square) return i;
    return -1;
  }
};

// For two squares on one line: the squares between them, and whether the
// line is a rank or file (1) or a diagonal (2); 0 for squares on no line.
struct Lines {
  Bitboard between[64][64] = {};
  // The squares past b on the line from a, to the board's edge.
  Bitboard beyond[64][64] = {};
  std::uint8_t kind[64][64] = {};
  Lines() {
    for (int a = 0; a < 64; ++a)
      for (int b = 0; b < 64; ++b) {
        const int df = (b & 7) - (a & 7), dr = (b >> 3) - (a >> 3);
        if (a == b || !(df == 0 || dr == 0 || df == dr || df == -dr)) continue;
        kind[a][b] = df == 0 || dr == 0 ? 1 : 2;
        const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0), step = sf + 8 * sr;
        for (int s = a + step; s != b; s += step) between[a][b] |= Bitboard{1} << s;
        for (int f = (b & 7) + sf, r = (b >> 3) + sr; f >= 0 && f < 8 && r >= 0 && r < 8; f += sf, r += sr)
          beyond[a][b] |= Bitboard{1} << (8 * r + f);
      }
  }
};
const Lines kLines;

// Whether a man of that kind moves along a line of that kind (Lines::kind).
inline bool Slides(Kind kind, int line) {
  return line && (kind == Kind::Queen || (kind == Kind::Rook && line == 1) || (kind == Kind::Bishop && line == 2));
}

bool Placement::InCheck(bool white) const {
  const int k = sq[white ? 0 : 1];
  const Bitboard king = Bit(k);
  const Bitboard occupied = Occupied();
  for (int i = 0; i < men; ++i) {
    const int s = sq[i];
    if (s < 0 || material->white[i] == white) continue;
    switch (material->kinds[i]) {
      case Kind::King:
        if (fast::King[s] & king) return true;
        break;
      case Kind::Knight:
        if (fast::Knight[s] & king) return true;
        break;
      case Kind::Pawn:
        if ((white ? fast::BlackPawnHits[s] : fast::WhitePawnHits[s]) & king) return true;
        break;
      default:  // a slider
        if (Slides(material->kinds[i], kLines.kind[s][k]) && !(kLines.between[s][k] & occupied)) return true;
        break;
    }
  }
  return false;
}

inline bool LastRank(int sq) { return sq < 8 || sq >= 56; }

// Calls move(i, to, taken, promotion) for every legal move of the side: man
// i to `to`, taking man `taken` (or -1), a pawn reaching the last rank
// becoming `promotion` (Q R B N, once each; Kind::King for no promotion),
// with the move made on the placement (the taken man on square -1); it is
// taken back after each. Stops when move returns false. No en passant: a
// position of a table has no right to it.
template <class Move>
void ForEachMove(Placement& p, bool white, Move&& move) {
  const Bitboard own = p.Side(white), enemyKing = Bit(p.sq[white ? 1 : 0]);
  const Bitboard occupied = p.Occupied();
  auto play = [&](int i, int from, int t) {
    const int taken = p.ManOn(t);
    p.sq[i] = t;
    if (taken >= 0) p.sq[taken] = -1;
    bool more = true;
    if (!p.InCheck(white)) {
      if (p.material->kinds[i] == Kind::Pawn && LastRank(t)) {
        for (Kind k : kPromotions)
          if (more) more = move(i, t, taken, k);
      } else {
        more = move(i, t, taken, Kind::King);
      }
    }
    p.sq[i] = from;
    if (taken >= 0) p.sq[taken] = t;
    return more;
  };
  for (int i = 0; i < p.men; ++i) {
    if (p.material->white[i] != white) continue;
    const int from = p.sq[i];
    if (p.material->kinds[i] == Kind::Pawn) {
      const int step = white ? 8 : -8;
      const Bitboard enemy = occupied & ~own & ~enemyKing;
      for (Bitboard to = AttacksOf(Kind::Pawn, from, 0, white) & enemy; to; to &= to - 1)
        if (!play(i, from, __builtin_ctzll(to))) return;
      const int one = from + step;
      if (occupied & Bit(one)) continue;
      if (!play(i, from, one)) return;
      const bool start = white ? from < 16 : from >= 48;
      if (start && !(occupied & Bit(one + step)) && !play(i, from, one + step)) return;
      continue;
    }
    const Bitboard reach = AttacksOf(p.material->kinds[i], from, occupied) & ~own & ~enemyKing;
    for (Bitboard to = reach; to; to &= to - 1)
      if (!play(i, from, __builtin_ctzll(to))) return;
  }
}

inline bool IsSlider(Kind kind) { return kind == Kind::Queen || kind == Kind::Rook || kind == Kind::Bishop; }

// What the men of a row of the setup but the last give each number of it:
// each side's squares, and its strikes less the sliders' (which the last
// man may cut short).
struct RowStrikes {
  Bitboard side[2] = {}, own[2] = {};
  int sliders[kMaxMen] = {};
  int sliderCount = 0;
  RowStrikes() = default;
  // `before`: each man's strikes with the last man off the board.
  RowStrikes(const Placement& p, const Bitboard* before) {
    for (int i = 0; i < p.men - 1; ++i) {
      const int colour = p.material->white[i] ? 0 : 1;
      own[colour] |= Bit(p.sq[i]);
      if (IsSlider(p.material->kinds[i])) sliders[sliderCount++] = i;
      else side[colour] |= before[i];
    }
  }
};

// Each man's attacks on a placement (attacks[i], for a man on the board),
// each side's, and whether each king is in check.
struct Strikes {
  Bitboard occupied = 0;
  Bitboard man[kMaxMen] = {};
  Bitboard side[2] = {};  // [0] White's men, [1] Black's
  Bitboard own[2] = {};   // the squares of White's men, of Black's
  bool inCheck[2] = {};
  Strikes() = default;
  // `occupiedSquares`: the placement's squares, a number of a row of the
  // setup (the last man on each of its squares); `before`: each man's
  // strikes but the last man's with the last man off the board, of which
  // only a slider's that reach the last man's square are less; `row`: what
  // they give (RowStrikes).
  Strikes(const Placement& p, Bitboard occupiedSquares, const Bitboard* before, const RowStrikes& row)
      : occupied(occupiedSquares) {
    const int last = p.men - 1;
    const Bitboard at = Bit(p.sq[last]);
    for (int i = 0; i < last; ++i) man[i] = before[i];
    // In registers until the end: the array's words, stored at an index,
    // would be read back at once.
    Bitboard strikes[2] = {row.side[0], row.side[1]};
    for (int k = 0; k < row.sliderCount; ++k) {
      const int i = row.sliders[k];
      if (before[i] & at) man[i] = AttacksOf(p.material->kinds[i], p.sq[i], occupied);
      if (p.material->white[i]) strikes[0] |= man[i];
      else strikes[1] |= man[i];
    }
    const bool lastWhite = p.material->white[last];
    const Bitboard lastStrikes = AttacksOf(p.material->kinds[last], p.sq[last], occupied, lastWhite);
    man[last] = lastStrikes;
    Bitboard white = strikes[0], black = strikes[1];
    if (lastWhite) white |= lastStrikes;
    else black |= lastStrikes;
    side[0] = white;
    side[1] = black;
    own[0] = row.own[0] | (lastWhite ? at : 0);
    own[1] = row.own[1] | (lastWhite ? 0 : at);
    inCheck[0] = (black >> p.sq[0]) & 1;
    inCheck[1] = (white >> p.sq[1]) & 1;
  }
};

// The squares a man of the side on `from` (one of the first men on the
// lines from its king) may go to without uncovering its king: everything
// when no enemy slider stands behind it, else the line to that slider.
inline Bitboard PinRay(const Placement& p, bool white, int from, Bitboard occupied) {
  const int k = p.sq[white ? 0 : 1];
  for (int j = 2; j < p.men; ++j) {
    const int s = p.sq[j];
    if (s < 0 || p.material->white[j] == white) continue;
    if (Slides(p.material->kinds[j], kLines.kind[s][k]) && (kLines.between[s][k] & occupied) == Bit(from))
      return kLines.between[s][k] | Bit(s);
  }
  return ~Bitboard{0};
}

// Calls capture(i, taken) for each legal capture of the side (man i takes
// man `taken`), with the move made on the placement as in ForEachMove, and
// returns the number of legal quiet moves. A pawn that reaches the last rank calls promote(i, taken)
// instead, the move made likewise, once for its four promotions. The king
// steps where no enemy man strikes (in check, with the rays through its
// square going on past it); in check the other men must take the checking
// man or step between, and none of them in double check; a man the king's
// lines reach first with an enemy slider behind it stays on that line.
template <class Capture, class Promote>
int CountMoves(Placement& p, const Strikes& s, bool white, Capture&& capture, Promote&& promote) {
  const Bitboard occupied = s.occupied, own = s.own[white ? 0 : 1], enemy = occupied & ~own;
  const int king = white ? 0 : 1, enemyKing = white ? 1 : 0;
  const int k = p.sq[king];
  const Bitboard enemyKingBit = Bit(p.sq[enemyKing]);
  Bitboard struck = s.side[white ? 1 : 0];
  // Where the other men may go: anywhere out of check, onto the checking
  // man or between it and the king in check, nowhere in double check.
  Bitboard allowed = ~Bitboard{0};
  if (s.inCheck[king]) {
    struck = 0;
    Bitboard checkers = 0;
    const Bitboard withoutKing = occupied & ~Bit(k);
    for (int j = 0; j < p.men; ++j) {
      if (p.sq[j] < 0 || p.material->white[j] == white) continue;
      const Kind kind = p.material->kinds[j];
      const bool slider = IsSlider(kind);
      struck |= slider ? AttacksOf(kind, p.sq[j], withoutKing) : s.man[j];
      if ((s.man[j] >> k) & 1) {
        allowed = checkers ? 0 : Bit(p.sq[j]) | (slider ? kLines.between[p.sq[j]][k] : 0);
        checkers |= Bit(p.sq[j]);
      }
    }
  }
  int quiet = 0;
  auto take = [&](int i, int from, int to) {
    const int taken = p.ManOn(to);
    p.sq[i] = to;
    p.sq[taken] = -1;
    capture(i, taken);
    p.sq[i] = from;
    p.sq[taken] = to;
  };
  {
    const Bitboard targets = s.man[king] & ~own & ~struck;
    quiet += __builtin_popcountll(targets & ~occupied);
    for (Bitboard t = targets & enemy; t; t &= t - 1) take(king, k, __builtin_ctzll(t));
  }
  if (!allowed) return quiet;
  for (int i = 2; i < p.men; ++i) {
    if (p.material->white[i] != white) continue;
    const int from = p.sq[i];
    // Only a man the king's lines reach first can shield it.
    const bool shields = kLines.kind[k][from] && !(kLines.between[k][from] & occupied);
    const Bitboard may = shields ? allowed & PinRay(p, white, from, occupied) : allowed;
    if (p.material->kinds[i] == Kind::Pawn) {
      // Its strikes are its captures; it pushes straight on.
      auto play = [&](int to) {
        if (!((may >> to) & 1)) return;
        const int taken = (enemy & Bit(to)) ? p.ManOn(to) : -1;
        if (!LastRank(to) && taken < 0) {
          ++quiet;
          return;
        }
        p.sq[i] = to;
        if (taken >= 0) p.sq[taken] = -1;
        if (LastRank(to)) promote(i, taken);
        else capture(i, taken);
        p.sq[i] = from;
        if (taken >= 0) p.sq[taken] = to;
      };
      for (Bitboard t = s.man[i] & enemy & ~enemyKingBit; t; t &= t - 1) play(__builtin_ctzll(t));
      const int step = white ? 8 : -8, one = from + step;
      if (occupied & Bit(one)) continue;
      play(one);
      if ((white ? from < 16 : from >= 48) && !(occupied & Bit(one + step))) play(one + step);
      continue;
    }
    const Bitboard targets = s.man[i] & ~own & ~enemyKingBit & may;
    quiet += __builtin_popcountll(targets & ~occupied);
    for (Bitboard t = targets & enemy; t; t &= t - 1) take(i, from, __builtin_ctzll(t));
  }
  return quiet;
}

// The squares man i of the side may stand on, instead of its own, with the
// king on `e` struck by the side's men: by the man itself, or by another
// whose line to the king the man's square no longer blocks (unless it
// stands between them again).
inline Bitboard StrikingFrom(const Placement& p, bool white, int i, int e, Bitboard occupied) {
  const Bitboard without = occupied & ~Bit(p.sq[i]);
  const Kind kind = p.material->kinds[i];
  // A pawn strikes e from where a pawn of the other side on e would.
  Bitboard from = AttacksOf(kind, e, without, kind == Kind::Pawn ? !white : white);
  for (int j = 0; j < p.men; ++j) {
    const int s = p.sq[j];
    if (j == i || s < 0 || p.material->white[j] != white) continue;
    const Kind other = p.material->kinds[j];
    if (other == Kind::Queen || other == Kind::Rook || other == Kind::Bishop) {
      if (Slides(other, kLines.kind[s][e]) && !(kLines.between[s][e] & without)) from |= ~kLines.between[s][e];
    } else if ((AttacksOf(other, s, 0, white) >> e) & 1) {
      return ~Bitboard{0};
    }
  }
  return from;
}

// Calls step(i, square) for every square man i of the side reaches by a
// step that keeps the material: with `back`, a square it could have come
// from (for pieces, the squares it reaches; for a pawn, a step back, or two
// from its fourth rank), else a square it can go to (a pawn's push or
// double step, but not onto the last rank). Going back, never into a
// position with the other side's king struck (the side not to move in
// check: no position; about a fifth of a pass's un-moves). Forward, legal
// or not: a move that leaves the king in check reaches a number of no
// position.
// `only`: the men to step (bit i for man i).
template <bool back, class Step>
void ForEachQuietStep(const Placement& p, bool white, Step&& step, std::uint32_t only = ~0u) {
  const Bitboard occupied = p.Occupied();
  const int otherKing = p.sq[white ? 1 : 0];
  for (int i = 0; i < p.men; ++i) {
    if (p.material->white[i] != white || !((only >> i) & 1)) continue;
    Bitboard may = ~occupied;
    if constexpr (back) may &= ~StrikingFrom(p, white, i, otherKing, occupied);
    if (p.material->kinds[i] == Kind::Pawn) {
      const int way = white != back ? 8 : -8, at = p.sq[i], one = at + way;
      if (LastRank(one) || (occupied & Bit(one))) continue;
      if ((may >> one) & 1) step(i, one);
      // A double step starts on the second rank and ends on the fourth.
      const int rank = at >> 3, twoFrom = back ? (white ? 3 : 4) : (white ? 1 : 6);
      if (rank == twoFrom && ((may >> (one + way)) & 1)) step(i, one + way);
      continue;
    }
    for (Bitboard to = AttacksOf(p.material->kinds[i], p.sq[i], occupied) & may; to; to &= to - 1)
      step(i, __builtin_ctzll(to));
  }
}
template <class Unmove>
void ForEachUnmove(const Placement& p, bool white, Unmove&& unmove, std::uint32_t only = ~0u) {
  ForEachQuietStep<true>(p, white, unmove, only);
}
template <class Move>
void ForEachQuietMove(const Placement& p, bool white, Move&& move) {
  ForEachQuietStep<false>(p, white, move);
}

// Whether the cell of a position not settled yet tells no win of it: a
// draw so far, or a loss, which the setup leaves there as the longest
// capture into the other side's win, for the pass that finds the position
// lost (settled cells hold their values; the open ones left are draws).
inline bool Open(Value v) { return v == kDraw || IsLoss(v); }

// Calls found(index) for every index in [begin, end) whose cell holds v.
template <class Found>
void ForEachEqual(const Cells& cells, Value v, std::uint64_t begin, std::uint64_t end, Found&& found) {
  const Value* base = cells.data();
  const Value* at = base + begin;
  const Value* stop = base + end;
  while (at < stop) {
    at = static_cast<const Value*>(std::memchr(at, v, static_cast<std::size_t>(stop - at)));
    if (!at) return;
    found(static_cast<std::uint64_t>(at - base));
    ++at;
  }
}

// A cell read and written by several threads within a pass.
template <class T>
inline std::atomic_ref<T> Shared(T& cell) {
  return std::atomic_ref<T>(cell);
}

// More than the legal moves (or un-moves) of any position: three queens and
// a king have 89.
constexpr int kMaxMoves = 128;

// A row before a row of a pass (its first number) and the numbers of it
// that the row's un-moves reach.
struct RowBefore {
  std::uint64_t base, reach;
};

inline bool OnLongDiagonal(int sq) { return (sq & 7) == (sq >> 3); }

// Whether the men of `p` but the last (on `others`) stand for no position
// wherever the last man goes: two on one square, the kings side by side,
// men alike out of their order, or (`folded`: pieceless, no men alike) with
// the White king on the long diagonal, the first of them off it above it.
// (With two men the last is the Black king.)
inline bool NoPositionInRow(const Placement& p, Bitboard others, std::uint32_t like, bool folded) {
  const int men = p.men;
  if ((men > 2 && !fast::Apart(p.sq[0], p.sq[1])) || __builtin_popcountll(others) != men - 1) return true;
  for (int j = 1; j + 2 < men; ++j)
    if ((like >> j & 1) && p.sq[j] > p.sq[j + 1]) return true;
  if (!folded || like || !OnLongDiagonal(p.sq[0])) return false;
  for (int i = 1; i < men - 1; ++i)
    if (const int f = p.sq[i] & 7, r = p.sq[i] >> 3; f != r) return f < r;
  return false;
}

// Whether two different moves (or un-moves) of the placement can lead to
// one number. Two such positions are images of each other under a symmetry
// g of the board, and then all but two men of the placement have g-images
// that are men of its own of the same colour and kind (a man on g's axis,
// or two men alike trading squares). Placements with no such g, nearly
// all of them, count their moves as they come.
bool MayRepeatNumbersAlike(const Placement& p);

// a1-h8 and a8-h1, the axes of the mirrors in a long diagonal.
constexpr Bitboard kLongDiagonals[2] = {DiagonalMask, 0x0102040810204080ull};
// The squares on a1-h8 or below it (file no lower than rank).
constexpr Bitboard kOnOrBelowDiagonal = [] {
  Bitboard b = 0;
  for (int sq = 0; sq < 64; ++sq)
    if ((sq & 7) >= (sq >> 3)) b |= Bitboard{1} << sq;
  return b;
}();

// `occupied`: the placement's squares; `still`: those of the side whose
// moves (or un-moves) they are not.
inline bool MayRepeatNumbers(const Placement& p, Bitboard occupied, Bitboard still) {
  // With pawns the one symmetry, the mirror of files, fixes no square, so
  // the king of the side not moving is never its own image.
  if (p.numbering && p.numbering->pawns) return false;
  if (p.like) return MayRepeatNumbersAlike(p);
  // Unlike men each match only themselves, on the axis of a mirror in a
  // long diagonal (the other symmetries fix no square); the men of the
  // other side move in neither position, so all of them are on it.
  auto onAxis = [&](Bitboard axis) {
    return !(still & ~axis) && __builtin_popcountll(occupied & axis) >= p.men - 2;
  };
  return onAxis(kLongDiagonals[0]) || onAxis(kLongDiagonals[1]);
}
// `white`: the side whose moves (or un-moves) they are.
inline bool MayRepeatNumbers(const Placement& p, bool white) {
  return MayRepeatNumbers(p, p.Occupied(), p.Side(!white));
}

bool MayRepeatNumbersAlike(const Placement& p) {
  // The squares of each man's group of men alike (a man alone: its own),
  // the groups running on in the material's order.
  Bitboard group[kMaxMen];
  for (int i = 0; i < p.men; ++i) group[i] = Bit(p.sq[i]);
  for (int i = 2; i + 1 < p.men; ++i)
    if (p.like >> i & 1) group[i + 1] |= group[i];
  for (int i = p.men - 2; i >= 2; --i)
    if (p.like >> i & 1) group[i] = group[i + 1];
  // The symmetries but the mirrors in the long diagonals fix no square:
  // under them no man alone, and so no king, is its own image, which
  // leaves too few men matched where some man other than the kings is
  // alone.
  bool alone = false;
  for (int i = 2; i < p.men; ++i) alone = alone || !((p.like >> i | p.like >> (i - 1)) & 1);
  auto matches = [&](int g) {
    int matched = 0;
    for (int i = 0; i < p.men; ++i) matched += (group[i] >> SquareImage[g][p.sq[i]]) & 1;
    return matched >= p.men - 2;
  };
  if (alone) return matches(1) || matches(5);
  for (int g = 1; g < 8; ++g)
    if (matches(g)) return true;
  return false;
}

// A number of unlike men with the White king on the long diagonal, made
// the position's own: when the first man off the diagonal stands above it,
// the number of the placement's mirror in the diagonal (which leaves the
// king where it is).
inline std::uint64_t BelowTheDiagonal(std::uint64_t number, int men) {
  for (int i = 1; i < men; ++i) {
    const int shift = 6 * (men - 1 - i);
    const int sq = static_cast<int>((number >> shift) & 63), file = sq & 7, rank = sq >> 3;
    if (file == rank) continue;
    return file > rank ? number : MirroredDigits(number, men);
  }
  return number;
}

// The number of the placement `p` (numbered `index`) after man i goes to
// `to`. Moving a man other than the White king keeps the White king in its
// triangle, so only that man's six bits change, unless the king stands on
// the diagonal, where the mirror rule may flip the placement, or the man
// has a like one, whose order it may change.
[[gnu::always_inline]] inline std::uint64_t NumberAfter(const Placement& p, std::uint64_t index, int i, int to) {
  if (p.numbering && p.numbering->pawns) {
    const Numbering& n = *p.numbering;
    // A man with no like one, or the White king staying on files a-d: only
    // its digit changes.
    if (i == 0 ? (to & 4) == 0 : !((p.like >> i | p.like >> (i - 1)) & 1)) {
      // The placement's squares are the number's own (the king on a-d).
      return index - n.Digit(i, p.sq[i]) * n.weight[i] + n.Digit(i, to) * n.weight[i];
    }
    if (i != 0) {
      // A man with like ones: the group's squares, the moved one's new,
      // back in ascending order; only their digits change.
      int lo = i, hi = i;
      while (lo > 1 && (p.like >> (lo - 1) & 1)) --lo;
      while (hi + 1 < p.men && (p.like >> hi & 1)) ++hi;
      int group[kMaxMen];
      for (int k = lo; k <= hi; ++k) group[k - lo] = k == i ? to : p.sq[k];
      for (int k = 1; k <= hi - lo; ++k)
        for (int j = k; j > 0 && group[j - 1] > group[j]; --j) std::swap(group[j - 1], group[j]);
      const int base = n.Pawn(i) ? 8 : 0;
      std::uint64_t number = index;
      for (int k = lo; k <= hi; ++k)
        number = number - static_cast<std::uint64_t>(p.sq[k] - base) * n.weight[k] +
                 static_cast<std::uint64_t>(group[k - lo] - base) * n.weight[k];
      return number;
    }
    int squares[kMaxMen];
    std::copy(p.sq, p.sq + p.men, squares);
    squares[i] = to;
    return n.Index(squares);
  }
  const std::uint64_t moved = index ^ (static_cast<std::uint64_t>(p.sq[i] ^ to) << (6 * (p.men - 1 - i)));
  if (i != 0 && !OnLongDiagonal(p.sq[0]) && !((p.like >> i | p.like >> (i - 1)) & 1)) return moved;
  if (!p.like) {
    // With the king on the diagonal and no men alike, the first man off
    // the diagonal stands below it in the number; a later man's move keeps
    // it so, an earlier one's may call for the mirror.
    if (i > 0) {
      for (int j = 1; j < i; ++j)
        if (!OnLongDiagonal(p.sq[j])) return moved;
      return BelowTheDiagonal(moved, p.men);
    }
    // The White king stepping to a square of the triangle: the other men
    // stay as they are numbered, the leading digit changes (and onto the
    // diagonal the mirror rule applies).
    if (TriangleSlot(to) >= 0) {
      const int shift = 6 * (p.men - 1);
      const std::uint64_t stepped =
          static_cast<std::uint64_t>(TriangleSlot(to)) << shift | (index & ((std::uint64_t{1} << shift) - 1));
      return OnLongDiagonal(to) ? BelowTheDiagonal(stepped, p.men) : stepped;
    }
  } else if (i != 0) {
    // A man with a like one: the group's squares put back in ascending
    // order, and with the king on the diagonal the smaller of that and the
    // mirror's number, worked on the number's digits.
    const std::uint64_t plain = SortedAlike(moved, p.men, p.like);
    if (!OnLongDiagonal(p.sq[0])) return plain;
    return std::min(plain, SortedAlike(MirroredDigits(moved, p.men), p.men, p.like));
  } else if (TriangleSlot(to) >= 0 && !OnLongDiagonal(to)) {
    // As above, off the diagonal: the men alike keep their order.
    const int shift = 6 * (p.men - 1);
    return static_cast<std::uint64_t>(TriangleSlot(to)) << shift | (index & ((std::uint64_t{1} << shift) - 1));
  }
  int squares[kMaxMen];
  std::copy(p.sq, p.sq + p.men, squares);
  squares[i] = to;
  return IndexOf(squares, p.men, p.like);
}

// For each 8 bits, 8 bytes of 0 or 1, the first for the lowest bit (laid
// out as the bytes of a row, lowest address first).
static_assert(std::endian::native == std::endian::little);
constexpr auto kBytesOf = [] {
  std::array<std::uint64_t, 256> bytes{};
  for (int bits = 0; bits < 256; ++bits)
    for (int b = 0; b < 8; ++b)
      if ((bits >> b) & 1) bytes[static_cast<std::size_t>(bits)] |= std::uint64_t{1} << (8 * b);
  return bytes;
}();

// What a position's moves give the side to move, gathered move by move: the
// quickest win by a capture, the longest loss by a capture into a win of the
// other side, and the moves that may yet be lost (quiet ones, and captures
// into a draw, which never are).
struct Outcome {
  bool anyMove = false;
  int captureWin = 0, captureLoss = 0, moves = 0;
  void Exit(Value v) {
    anyMove = true;
    if (IsLoss(v)) {
      const int win = v - kLost + 1;
      captureWin = captureWin == 0 ? win : std::min(captureWin, win);
    } else if (IsWin(v)) {
      captureLoss = std::max(captureLoss, static_cast<int>(v));
    } else {
      ++moves;
    }
  }
  void Quiet(int n) {
    moves += n;
    anyMove = anyMove || n > 0;
  }
};

// What the setup needs of the positions of a row (the men but the last on
// `others`, the last man on each square off them), worked once a row for
// both sides to move: where each king is struck, and the quiet moves and the
// captures of the side to move, as CountMoves finds them one position at a
// time. Captures en passant are left to the chances (forEachEpChance).
struct RowMoves {
  // Adds 1 to count[s] for each square s of `squares`.
  static void AddBits(std::uint8_t* count, Bitboard squares) {
    for (int b = 0; b < 8; ++b) {
      std::uint64_t word;
      std::memcpy(&word, count + 8 * b, 8);
      word += kBytesOf[(squares >> (8 * b)) & 255];
      std::memcpy(count + 8 * b, &word, 8);
    }
  }
  // Man `man` taking man `taken` (-1: a pawn's push, onto `to`, or for the
  // last man one step on), and promoting where `promotes`.
  struct Take {
    Bitboard at;  // the last man's squares where the move is legal
    int man, taken;
    int to = -1;
    bool promotes = false;
  };
  Bitboard checked[2] = {};  // where the White king, the Black king is struck
  std::uint8_t quiet[2][64] = {};
  Take takes[2][kMaxMen * kMaxMen] = {};
  int takeCount[2] = {};

  static bool StartRank(int sq, bool white) { return white ? sq < 16 : sq >= 48; }

  // How man i of the row, of the side of the king on `king`, is pinned, by
  // the last man's squares: by an enemy slider of the row past it on the
  // king's line (`pinned`: unless the last man stands between; `ray`: the
  // line to that slider, `pinner`), or by the last man there (`byLast`).
  struct Pin {
    Bitboard pinned = 0, byLast = 0, ray = 0;
    int pinner = -1;
  };
  static Pin PinOf(const Placement& p, Bitboard others, int i, int king) {
    const Men& m = *p.material;
    const int last = p.men - 1, from = p.sq[i];
    const bool white = m.white[i];
    Pin pin;
    if (const int line = kLines.kind[king][from]; line && !(kLines.between[king][from] & others)) {
      const Bitboard past = kLines.beyond[king][from] & AttacksOf(Kind::Queen, from, others);
      if (const Bitboard stop = past & others) {
        const int b = __builtin_ctzll(stop), j = p.ManOn(b);
        if (m.white[j] != white && Slides(m.kinds[j], line)) {
          pin.pinner = j;
          pin.pinned = ~kLines.between[king][b];
          pin.ray = kLines.between[king][b] | stop;
        }
      }
      if (m.white[last] != white && Slides(m.kinds[last], line)) pin.byLast = past & ~others;
    }
    return pin;
  }

  // The moves out of check of pawn i of the side of the king on `king`: its
  // pushes counted (onto the last rank, its promotions taken), its captures
  // taken. Returns the squares of the last man where it is pinned.
  // `enemies`: the other side's men of the row but its king.
  static Bitboard Pawn(const Placement& p, Bitboard others, Bitboard enemies, const Bitboard* before, int i, int king,
                       Bitboard free, Take* take, int& n, std::uint8_t* count) {
    const Men& m = *p.material;
    const int last = p.men - 1, from = p.sq[i];
    const bool white = m.white[i], lastOwn = m.white[last] == white;
    const int one = from + (white ? 8 : -8), two = one + (white ? 8 : -8);
    // Where it may go for each square of the last man: anywhere, or along
    // the line it is pinned on.
    const Pin pin = PinOf(p, others, i, king);
    auto ray = [&](int s) {
      if ((pin.pinned >> s) & 1) return pin.ray;
      if ((pin.byLast >> s) & 1) return kLines.between[king][s] | Bit(s);
      return ~Bitboard{0};
    };
    Bitboard pushes = 0;  // where the push onto the last rank is legal
    if (!((others >> one) & 1)) {
      const bool doubles = StartRank(from, white) && !((others >> two) & 1);
      for (int s = 0; s < 64; ++s) {
        if (s == one) continue;
        const Bitboard may = ray(s);
        if (!((may >> one) & 1)) continue;
        if (LastRank(one)) {
          pushes |= Bit(s);
          continue;
        }
        count[s] = static_cast<std::uint8_t>(count[s] + 1 + (doubles && s != two && ((may >> two) & 1)));
      }
    }
    if (pushes) take[n++] = {free & pushes, i, -1, one, true};
    for (Bitboard t = before[i] & enemies; t; t &= t - 1) {
      const int to = __builtin_ctzll(t), j = p.ManOn(to);
      take[n++] = {free & (j == pin.pinner ? ~Bitboard{0} : ~pin.pinned & ~pin.byLast), i, j, -1, LastRank(to)};
    }
    if (!lastOwn) {
      // The last man where the pawn strikes it, off a pin or on the line.
      Bitboard at = 0;
      for (Bitboard t = before[i] & ~others; t; t &= t - 1)
        if (const int s = __builtin_ctzll(t); (ray(s) >> s) & 1) at |= Bit(s);
      constexpr Bitboard kEnds = 0xff000000000000ffull;
      if (at & free & ~kEnds) take[n++] = {at & free & ~kEnds, i, last, -1, false};
      if (at & free & kEnds) take[n++] = {at & free & kEnds, i, last, -1, true};
    }
    return pin.pinned | pin.byLast;
  }

  // `before`: each man's strikes but the last man's, the last man off the
  // board.
  void Fill(const Placement& p, Bitboard others, const Bitboard* before) {
    const Men& m = *p.material;
    const int last = p.men - 1;
    const Kind lastKind = m.kinds[last];
    const bool lastWhite = m.white[last], lastPawn = lastKind == Kind::Pawn;
    const Bitboard empty = ~others;
    // The squares the last man may stand on (a pawn: off the first and last
    // ranks).
    const Bitboard squares = empty & (lastPawn ? 0x00ffffffffffff00ull : ~Bitboard{0});
    // Where the last man strikes `target` from, over `occupied`.
    auto lastStrikes = [&](int target, Bitboard occupied) {
      return AttacksOf(lastKind, target, occupied, lastPawn ? !lastWhite : lastWhite);
    };
    // The last man's squares where the side's men strike `target`: a man of
    // the row wherever the last man does not stand in its way (`reach`: its
    // strikes without the last man), and (`withLast`) the last man where it
    // reaches the target over `occupied`.
    auto struckBy = [&](bool white, int target, const Bitboard* reach, bool withLast, Bitboard occupied) {
      Bitboard at = 0;
      for (int j = 0; j < last; ++j)
        if (m.white[j] == white && ((reach[j] >> target) & 1))
          at |= IsSlider(m.kinds[j]) ? ~kLines.between[p.sq[j]][target] : ~Bitboard{0};
      if (withLast && lastWhite == white) at |= lastStrikes(target, occupied);
      return at;
    };
    checked[0] = struckBy(false, p.sq[0], before, true, others);
    checked[1] = struckBy(true, p.sq[1], before, true, others);
    for (int side = 0; side < 2; ++side) {
      const bool white = side == 0, lastOwn = lastWhite == white;
      const int king = p.sq[side];
      // The side's positions of the row: all, out of check, in check.
      const Bitboard legal = squares & ~checked[1 - side];
      const Bitboard free = legal & ~checked[side], check = legal & checked[side];
      std::uint8_t* count = quiet[side];
      std::memset(count, 0, 64);
      Take* take = takes[side];
      int n = 0;
      Bitboard enemies = 0;  // the other side's men of the row but its king
      for (int j = 2; j < last; ++j)
        if (m.white[j] != white) enemies |= Bit(p.sq[j]);
      // The king, onto the squares no enemy man strikes once it has left its
      // own (a line through it in check goes on).
      const Bitboard withoutKing = others & ~Bit(king);
      Bitboard xray[kMaxMen];
      for (int j = 0; j < last; ++j)
        xray[j] = m.white[j] != white && IsSlider(m.kinds[j]) ? AttacksOf(m.kinds[j], p.sq[j], withoutKing) : before[j];
      for (Bitboard t = fast::King[king] & (empty | enemies); t; t &= t - 1) {
        const int to = __builtin_ctzll(t);
        const Bitboard byRow = struckBy(!white, to, xray, false, 0);
        const Bitboard struck = byRow | (lastOwn ? 0 : lastStrikes(to, withoutKing));
        if ((enemies >> to) & 1) {
          take[n++] = {legal & ~struck, side, p.ManOn(to)};
          continue;
        }
        AddBits(count, legal & ~struck & ~Bit(to));
        if (!lastOwn && !((byRow >> to) & 1)) take[n++] = {legal & Bit(to), side, last};
      }
      std::uint8_t kingMoves[64];
      std::memcpy(kingMoves, count, 64);
      // The other men out of check.
      Bitboard pinnedAt[kMaxMen] = {};
      for (int i = 2; i < last; ++i) {
        if (m.white[i] != white) continue;
        if (m.kinds[i] == Kind::Pawn) {
          pinnedAt[i] = Pawn(p, others, enemies, before, i, king, free, take, n, count);
          continue;
        }
        const int from = p.sq[i];
        const Kind kind = m.kinds[i];
        const bool slider = IsSlider(kind);
        const Bitboard reach = before[i] & empty;
        std::uint8_t moves[64];
        const int all = __builtin_popcountll(reach);
        std::memset(moves, all, 64);
        // The last man in the way cuts a slider's line short.
        for (Bitboard t = reach; t; t &= t - 1) {
          const int s = __builtin_ctzll(t);
          moves[s] = static_cast<std::uint8_t>(
              slider ? __builtin_popcountll(AttacksOf(kind, from, others | Bit(s)) & empty & ~Bit(s)) : all - 1);
        }
        // Pinned, only along the line.
        const Pin pin = PinOf(p, others, i, king);
        if (pin.pinner >= 0) {
          const auto along = static_cast<std::uint8_t>(__builtin_popcountll(before[i] & empty & pin.ray));
          for (Bitboard s = pin.pinned & free; s; s &= s - 1) moves[__builtin_ctzll(s)] = along;
        }
        for (Bitboard t = pin.byLast; t; t &= t - 1) {
          const int s = __builtin_ctzll(t);
          moves[s] = static_cast<std::uint8_t>(
              __builtin_popcountll(AttacksOf(kind, from, others | Bit(s)) & kLines.between[king][s]));
        }
        pinnedAt[i] = pin.pinned | pin.byLast;
        for (int s = 0; s < 64; ++s) count[s] = static_cast<std::uint8_t>(count[s] + moves[s]);
        for (Bitboard t = before[i] & enemies; t; t &= t - 1) {
          const int to = __builtin_ctzll(t), j = p.ManOn(to);
          const Bitboard open = slider ? ~kLines.between[from][to] : ~Bitboard{0};
          take[n++] = {free & open & (j == pin.pinner ? ~Bitboard{0} : ~pinnedAt[i]), i, j};
        }
        if (!lastOwn) take[n++] = {free & reach & ~pin.pinned, i, last};
      }
      // An enemy slider of the row that strikes the king but for the last
      // man between pins it (one of its own) on that line.
      Bitboard between[kMaxMen], ray[kMaxMen], lastPinned = 0;
      int lines = 0;
      for (int j = 2; j < last; ++j)
        if (lastOwn && m.white[j] != white && IsSlider(m.kinds[j]) && ((before[j] >> king) & 1)) {
          between[lines] = kLines.between[p.sq[j]][king];
          ray[lines] = between[lines] | Bit(p.sq[j]);
          lastPinned |= between[lines];
          ++lines;
        }
      // The last man's moves from each square: a piece's strikes, a
      // pawn's pushes (onto the last rank, promotions) and captures.
      const int step = white ? 8 : -8;
      auto lastMoves = [&](int s, Bitboard may, Bitboard& pushes, Bitboard& promotions) {
        pushes = promotions = 0;
        if (!lastPawn) {
          const Bitboard reach = AttacksOf(lastKind, s, others) & may;
          pushes = reach & empty;
          return reach & enemies;
        }
        if (const int one = s + step; !((others >> one) & 1)) {
          if ((may >> one) & 1) (LastRank(one) ? promotions : pushes) |= Bit(one);
          if (const int two = one + step; StartRank(s, white) && !((others >> two) & 1) && ((may >> two) & 1))
            pushes |= Bit(two);
        }
        return AttacksOf(Kind::Pawn, s, 0, white) & enemies & may;
      };
      if (lastOwn) {
        Bitboard promotesAt = 0;
        for (Bitboard t = free; t; t &= t - 1) {
          const int s = __builtin_ctzll(t);
          Bitboard may = ~Bitboard{0};
          for (int l = 0; l < lines; ++l)
            if ((between[l] >> s) & 1) may = ray[l];
          Bitboard pushes, promotions;
          lastMoves(s, may, pushes, promotions);
          count[s] = static_cast<std::uint8_t>(count[s] + __builtin_popcountll(pushes));
          if (promotions) promotesAt |= Bit(s);
        }
        if (promotesAt) take[n++] = {promotesAt, last, -1, -1, true};
        // Its captures: from where it strikes an enemy man, unless pinned
        // on a line that man is not on.
        for (int j = 2; j < last; ++j) {
          if (m.white[j] == white) continue;
          const int at = p.sq[j];
          Bitboard from = free & lastStrikes(at, others);
          for (int l = 0; l < lines; ++l)
            if (!((ray[l] >> at) & 1)) from &= ~between[l];
          if (!from) continue;
          if (lastPawn && LastRank(at)) take[n++] = {from, last, j, -1, true};
          else take[n++] = {from, last, j};
        }
      }
      // In check: the king's moves, and where one man gives check, the other
      // men's captures of it and steps between, pinned men never.
      if (check) {
        const int checkFirst = n;
        auto addTake = [&](int man, int taken, Bitboard at, int to = -1, bool promotes = false) {
          for (int x = checkFirst; x < n; ++x)
            if (take[x].man == man && take[x].taken == taken && take[x].to == to) {
              take[x].at |= at;
              return;
            }
          take[n++] = {at, man, taken, to, promotes};
        };
        int checker[kMaxMen];
        Bitboard gives[kMaxMen];
        int checkers = 0;
        for (int j = 2; j < last; ++j)
          if (m.white[j] != white && ((before[j] >> king) & 1)) {
            checker[checkers] = j;
            gives[checkers++] = IsSlider(m.kinds[j]) ? ~kLines.between[p.sq[j]][king] : ~Bitboard{0};
          }
        const Bitboard lastGives = lastOwn ? 0 : lastStrikes(king, others);
        for (Bitboard t = check; t; t &= t - 1) {
          const int s = __builtin_ctzll(t);
          const Bitboard at = Bit(s);
          int by = -1, many = 0;
          for (int c = 0; c < checkers; ++c)
            if ((gives[c] >> s) & 1) by = checker[c], ++many;
          if ((lastGives >> s) & 1) by = last, ++many;
          int moves = kingMoves[s];
          if (many == 1) {
            const int from = by == last ? s : p.sq[by];
            const Bitboard allowed = Bit(from) | (IsSlider(m.kinds[by]) ? kLines.between[from][king] : 0);
            const Bitboard occupied = others | at;
            for (int i = 2; i < last; ++i) {
              if (m.white[i] != white || ((pinnedAt[i] >> s) & 1)) continue;
              if (m.kinds[i] == Kind::Pawn) {
                // A push between, or a capture of the checking man.
                const int one = p.sq[i] + (white ? 8 : -8), two = one + (white ? 8 : -8);
                if (!((occupied >> one) & 1)) {
                  if ((allowed >> one) & 1) {
                    if (LastRank(one)) addTake(i, -1, at, one, true);
                    else ++moves;
                  }
                  if (StartRank(p.sq[i], white) && !((occupied >> two) & 1) && ((allowed >> two) & 1)) ++moves;
                }
                if ((before[i] >> from) & 1) addTake(i, by, at, -1, LastRank(from));
                continue;
              }
              const Bitboard reach = IsSlider(m.kinds[i]) ? AttacksOf(m.kinds[i], p.sq[i], occupied) : before[i];
              moves += __builtin_popcountll(reach & allowed & ~occupied);
              if ((reach >> from) & 1) addTake(i, by, at);
            }
            if (lastOwn && !((lastPinned >> s) & 1)) {
              Bitboard pushes, promotions;
              const Bitboard captures = lastMoves(s, allowed, pushes, promotions);
              moves += __builtin_popcountll(pushes);
              if (promotions) addTake(last, -1, at, -1, true);
              if ((captures >> from) & 1) addTake(last, by, at, -1, lastPawn && LastRank(from));
            }
          }
          count[s] = static_cast<std::uint8_t>(moves);
        }
      }
      takeCount[side] = n;
    }
  }
};

// Takes moves[x] off counters[x] for the `cells` of a row (48 or 64),
// none below 0, and returns those brought to 0 from above, as bits.
inline std::uint64_t CountDown(std::uint8_t* counters, const std::uint8_t* moves, int cells = 64) {
  std::uint64_t lost = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (int part = 0; part < cells / 16; ++part) {
    __m128i* at = reinterpret_cast<__m128i*>(counters + 16 * part);
    const __m128i before = _mm_loadu_si128(at);
    const __m128i after = _mm_subs_epu8(before, _mm_loadu_si128(reinterpret_cast<const __m128i*>(moves + 16 * part)));
    _mm_storeu_si128(at, after);
    const unsigned now = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(after, zero)));
    const unsigned was = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(before, zero)));
    lost |= static_cast<std::uint64_t>(now & ~was) << (16 * part);
  }
#else
  for (int x = 0; x < cells; ++x) {
    const int before = counters[x], after = std::max(0, before - moves[x]);
    counters[x] = static_cast<std::uint8_t>(after);
    if (before && !after) lost |= std::uint64_t{1} << x;
  }
#endif
  return lost;
}

// Words of eight move counters that several threads count down at once.
using CounterWord [[gnu::may_alias]] = std::uint64_t;
// The high bit of each byte of `w` that is not 0 (every byte below 128).
inline std::uint64_t NonZeroBytes(std::uint64_t w) {
  constexpr std::uint64_t kLowSeven = 0x7f7f7f7f7f7f7f7full, kHighBits = 0x8080808080808080ull;
  return ((w & kLowSeven) + kLowSeven) & kHighBits;
}

// As CountDown, for a row of 64 counters (eight words, `counters` aligned
// to eight) that other threads count down too: one locked subtraction for
// each word with moves to take. A counter at 0 (its position settled, or
// none) takes none; one above 0 never takes more than it holds, as each of
// its moves is counted down once, so no word borrows across its counters.
inline std::uint64_t CountDownShared(std::uint8_t* counters, const std::uint8_t* moves) {
  std::uint64_t lost = 0;
  for (int part = 0; part < 8; ++part) {
    std::uint64_t take;
    std::memcpy(&take, moves + 8 * part, 8);
    if (!take) continue;
    auto* word = reinterpret_cast<CounterWord*>(counters + 8 * part);
    take &= (NonZeroBytes(__atomic_load_n(word, __ATOMIC_RELAXED)) >> 7) * 0xff;
    if (!take) continue;
    const std::uint64_t after = __atomic_sub_fetch(word, take, __ATOMIC_RELAXED);
    for (std::uint64_t reached = NonZeroBytes(take) & ~NonZeroBytes(after); reached; reached &= reached - 1)
      lost |= std::uint64_t{1} << (8 * part + __builtin_ctzll(reached) / 8);
  }
  return lost;
}

// The board seen in the mirror in the long diagonal a1-h8.
constexpr Bitboard FlipDiagonal(Bitboard x) {
  Bitboard t = 0x0f0f0f0f00000000ull & (x ^ (x << 28));
  x ^= t ^ (t >> 28);
  t = 0x3333000033330000ull & (x ^ (x << 14));
  x ^= t ^ (t >> 14);
  t = 0x5500550055005500ull & (x ^ (x << 7));
  return x ^ t ^ (t >> 7);
}
static_assert(FlipDiagonal(0x0000000000000002ull) == 0x0000000000000100ull);
static_assert(FlipDiagonal(0x8000000000000000ull) == 0x8000000000000000ull);

// The board seen in the mirror between the a- and h-files.
constexpr Bitboard MirrorFiles(Bitboard b) {
  b = (b >> 1 & 0x5555555555555555ull) | (b & 0x5555555555555555ull) << 1;
  b = (b >> 2 & 0x3333333333333333ull) | (b & 0x3333333333333333ull) << 2;
  return (b >> 4 & 0x0f0f0f0f0f0f0f0full) | (b & 0x0f0f0f0f0f0f0f0full) << 4;
}
static_assert(MirrorFiles(0x0000000000000001ull) == 0x0000000000000080ull);

// The board under the symmetry `kind` of SquareImage: the mirror in the
// diagonal, then that between the files, then that between the ranks.
constexpr Bitboard BoardImage(int kind, Bitboard b) {
  if ((0x66 >> kind) & 1) b = FlipDiagonal(b);       // 1 2 5 6
  if ((0xb4 >> kind) & 1) b = MirrorFiles(b);        // 2 4 5 7
  if ((0x78 >> kind) & 1) b = __builtin_bswap64(b);  // 3 4 5 6
  return b;
}
static_assert([] {
  for (int kind = 0; kind < 8; ++kind)
    for (int sq = 0; sq < 64; ++sq)
      if (BoardImage(kind, Bitboard{1} << sq) != Bitboard{1} << SquareImage[kind][sq]) return false;
  return true;
}());
// The cells of a row (48 or 64 of them) that hold v, as bits.
inline std::uint64_t RowHolding(const Value* row, Value v, int cells = 64) {
  std::uint64_t bits = 0;
#ifdef __SSE2__
  const __m128i want = _mm_set1_epi8(static_cast<char>(v));
  for (int part = 0; part < cells / 16; ++part) {
    const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16 * part));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(cells, want))))
            << (16 * part);
  }
#else
  for (int x = 0; x < cells; ++x) bits |= static_cast<std::uint64_t>(row[x] == v) << x;
#endif
  return bits;
}

// The numbers an un-move generation found, kept for one step while their
// cells are fetched: the numbers of one position are worked while the next
// position's are being prefetched.
class Pipeline {
 public:
  Pipeline() = default;
  Pipeline(const Pipeline&) = delete;  // holds pointers into itself
  Pipeline& operator=(const Pipeline&) = delete;
  // Adds a number and prefetches the places given (its cells).
  template <class... Places>
  void Add(std::uint64_t q, const Places*... places) {
    (__builtin_prefetch(places, 1), ...);
    next_[nextCount_++] = q;
  }
  bool Holds(std::uint64_t q) const { return std::find(next_, next_ + nextCount_, q) != next_ + nextCount_; }
  // Works the numbers added before the last call, then keeps those added
  // since for the next.
  template <class Work>
  void Next(Work&& work) {
    for (int j = 0; j < count_; ++j) work(now_[j]);
    std::swap(now_, next_);
    count_ = nextCount_;
    nextCount_ = 0;
  }
  // Works every number still held.
  template <class Work>
  void Finish(Work&& work) {
    Next(work);
    Next(work);
  }

 private:
  std::uint64_t first_[kMaxMoves], second_[kMaxMoves];
  std::uint64_t* now_ = first_;
  std::uint64_t* next_ = second_;
  int count_ = 0, nextCount_ = 0;
};

// Adds `value` to a small set of numbers kept in `seen` (at most `count`).
inline bool AddOnce(std::uint64_t* seen, int& count, std::uint64_t value) {
  for (int j = 0; j < count; ++j)
    if (seen[j] == value) return false;
  seen[count++] = value;
  return true;
}

}  // namespace

bool IsPosition(const Material& m, std::uint64_t index, bool whiteToMove) {
  PrepareOnce();
  const Numbering numbering(m);
  if (index >= numbering.count) return false;
  const Men menOf(m);
  Placement p{&menOf, {}, m.Men(), numbering.like, &numbering};
  numbering.Squares(index, p.sq);
  if (!fast::Apart(p.sq[0], p.sq[1])) return false;
  for (int i = 0; i < p.men; ++i)
    for (int j = i + 1; j < p.men; ++j)
      if (p.sq[i] == p.sq[j]) return false;
  return numbering.Index(p.sq) == index && !p.InCheck(!whiteToMove);
}

std::uint64_t SolvingBytes(const Material& material) {
  // A side's cells and move counters, a byte each a number, and its three
  // bit arrays (Solve: cells, open, settled, none, intoWin).
  const std::uint64_t count = Numbering(material).count;
  return 2 * (2 * count + 3 * (count / 64 + 1) * 8);
}

namespace {
std::atomic<bool> adviseHuge{true};
}  // namespace

void AdviseHugePages(bool advise) { adviseHuge.store(advise, std::memory_order_relaxed); }

namespace {

constexpr std::size_t kHuge = std::size_t{2} << 20;

// Large blocks let go, kept for the next block asked for of their size: a
// page the process has touched costs nothing to use again, where a fresh
// one costs the kernel its clearing and mapping (and on a virtual machine
// that hands freed memory back to its host, the host's too). One material
// after another of one size (KQRKR KRBKR KBNKN on one thread: 23.3, 23.4 s
// -> 21.4, 22.3 s) takes its arrays from the one before. A block waits only
// until a block of kKept bytes or more is asked for that none fits; then
// all go back, so that they are never kept while the process takes fresh
// memory that large. Smaller blocks go back at once.
class BlockPool {
 public:
  static constexpr std::size_t kKept = std::size_t{64} << 20;
  void* Take(std::size_t rounded) {
    if (rounded < kKept) return nullptr;
    std::lock_guard lock(lock_);
    for (std::size_t i = 0; i < blocks_.size(); ++i)
      if (blocks_[i].bytes == rounded) {
        void* p = blocks_[i].at;
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
        return p;
      }
    for (const Block& b : blocks_) std::free(b.at);
    blocks_.clear();
    return nullptr;
  }
  void Give(void* p, std::size_t rounded) {
    if (rounded < kKept) {
      std::free(p);
      return;
    }
    std::lock_guard lock(lock_);
    blocks_.push_back({p, rounded});
  }

 private:
  struct Block {
    void* at;
    std::size_t bytes;
  };
  std::mutex lock_;
  std::vector<Block> blocks_;
};
// Never destroyed: tables of static objects may let their blocks go last.
BlockPool& Pool() {
  static BlockPool* const pool = new BlockPool;
  return *pool;
}

std::size_t Rounded(std::size_t bytes) { return (bytes + kHuge - 1) / kHuge * kHuge; }

}  // namespace

void* AllocateLarge(std::size_t bytes) {
  if (bytes < kHuge) return std::malloc(bytes ? bytes : 1);
  const std::size_t rounded = Rounded(bytes);
  if (void* p = Pool().Take(rounded)) return p;
  void* p = std::aligned_alloc(kHuge, rounded);
  if (p && adviseHuge.load(std::memory_order_relaxed)) madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

void FreeLarge(void* p, std::size_t bytes) {
  if (!p || bytes < kHuge) {
    std::free(p);
    return;
  }
  Pool().Give(p, Rounded(bytes));
}

void CutToSlice(Table& t, int man, int rank, int threads) {
  // The piece's digit is its square in the whole numbering and its file
  // in the slice, the other digits the same: the slice is every run of
  // the eight squares of that rank, whole.weight[man] cells each.
  const Numbering whole(t.material);
  const std::uint64_t run = 8 * whole.weight[man], runs = whole.count / (8 * run);
  for (auto& side : t.cells) {
    if (side.empty()) continue;
    Cells cut(runs * run);
    ParallelFor(
        runs, threads,
        [&](int, std::uint64_t begin, std::uint64_t end) {
          for (std::uint64_t r = begin; r < end; ++r)
            std::memcpy(cut.data() + r * run, side.data() + (r * 8 + static_cast<std::uint64_t>(rank)) * run, run);
        },
        std::max<std::uint64_t>(1, (std::uint64_t{1} << 20) / run));
    cut.swap(side);
  }
  t.sliceMan = man;
  t.sliceRank = rank;
}

const Table& Builder::Build(const Material& asked, const TablePart& part) {
  PrepareOnce();
  const Material material = asked.Canonical() ? asked : asked.Swapped();
  const std::string name = material.Name();
  if (auto found = tables_.find(name); found != tables_.end()) return *found->second;
  auto table = std::make_shared<Table>();
  table->material = material;
  const bool solve = !load || !load(material, *table, part);
  if (!solve && table->sliceMan >= 0) table->slicedFor = part.slicedFor;
  if (solve) {
    // Of five-men tables only what this material's captures and promotions
    // lead to stays (with releaseLarge), and of each only the side to move
    // after them (a capture of a Black man, or a White promotion, leaves
    // Black to move).
    std::vector<std::pair<std::string, int>> needed;  // stored name, side to move
    auto need = [&](const Material& to, bool nextWhite) {
      const bool swapped = !to.Canonical();
      needed.emplace_back((swapped ? to.Swapped() : to).Name(), nextWhite != swapped ? 0 : 1);
    };
    for (int i = 2; i < material.Men(); ++i) {
      need(material.Without(i), material.white[i]);
      if (material.kinds[i] == Kind::Pawn)
        for (Kind k : kPromotions) need(material.Promoted(i, k), !material.white[i]);
    }
    auto needs = [&](const std::string& stored, int side) {
      return std::find(needed.begin(), needed.end(), std::make_pair(stored, side)) != needed.end();
    };
    // Lets go the tables not needed, and those of which a needed half was
    // let go before (they are read again whole).
    auto letGo = [&] {
      for (auto at = tables_.begin(); at != tables_.end();) {
        const Table& t = *at->second;
        const bool large = t.material.Men() == kMaxMen;
        bool keep = !large;
        if (t.sliceMan >= 0 && t.slicedFor != name) {  // held for another's promotions
          at = tables_.erase(at);
          continue;
        }
        if (large)
          for (int side = 0; side < 2; ++side) keep = keep || needs(at->first, side);
        if (large && keep)
          for (int side = 0; side < 2; ++side)
            if (needs(at->first, side) && t.cells[side].empty()) keep = false;
        at = keep ? std::next(at) : tables_.erase(at);
      }
    };
    // Lets go the halves not needed of a table just built or read.
    auto trim = [&](const Material& to) {
      if (!releaseLarge || to.Men() != kMaxMen) return;
      const std::string stored = (to.Canonical() ? to : to.Swapped()).Name();
      const auto at = tables_.find(stored);
      if (at == tables_.end()) return;
      if (at->second.use_count() > 1 && awaitRelease) awaitRelease(*at->second);
      for (int side = 0; side < 2; ++side)
        if (!needs(stored, side)) Cells().swap(at->second->cells[side]);
    };
    // Of a five-men table with pawns that a promotion leads to, only the
    // positions just after it are needed: the piece promoted to on the last
    // rank, an eighth of the table (not when the side has another piece of
    // that kind: men alike are numbered together). sliceOf gives that slice
    // (man, rank) of the stored table, man -1 for the whole table.
    auto sliceOf = [&](const Material& to, bool white, Kind kind) {
      std::pair<int, int> none{-1, 0};
      if (!releaseLarge || to.Men() != sliceMen || !to.HasPawns()) return none;
      const bool swapped = !to.Canonical();
      const Material stored = swapped ? to.Swapped() : to;
      int man = -1, alike = 0;
      for (int j = 2; j < stored.Men(); ++j)
        if (stored.kinds[j] == kind && stored.white[j] == (white != swapped)) man = j, ++alike;
      if (alike != 1) return none;
      // The swapped colouring is the board upside down.
      return std::make_pair(man, (white ? 7 : 0) ^ (swapped ? 7 : 0));
    };
    auto slice = [&](const Material& to, bool white, Kind kind) {
      const auto [man, rank] = sliceOf(to, white, kind);
      if (man < 0) return;
      const Material stored = to.Canonical() ? to : to.Swapped();
      const auto at = tables_.find(stored.Name());
      if (at == tables_.end()) return;
      Table& t = *at->second;
      if (t.sliceMan >= 0) {
        // Both sides' promotions of KPKP reach one slice of KQKP; no other
        // material reaches one table by two slices.
        if (t.sliceMan != man || t.sliceRank != rank)
          throw std::logic_error(stored.Name() + " is reached by two slices");
        return;
      }
      if (at->second.use_count() > 1 && awaitRelease) awaitRelease(t);
      CutToSlice(t, man, rank, threads);
      t.slicedFor = name;
    };
    // What of the table `to` is needed: the sides to move after the exits
    // into it, and the slice a promotion reaches (kind King: a capture).
    auto partOf = [&](const Material& to, bool white, Kind kind) {
      TablePart part;
      if (!releaseLarge) return part;
      const std::string stored = (to.Canonical() ? to : to.Swapped()).Name();
      if (to.Men() == kMaxMen)
        for (int side = 0; side < 2; ++side) part.side[side] = needs(stored, side);
      if (kind != Kind::King) std::tie(part.sliceMan, part.sliceRank) = sliceOf(to, white, kind);
      part.slicedFor = name;
      return part;
    };
    // Captures, promotions and captures that promote (a table read from a
    // file brings none of what it leads to).
    auto buildPromotions = [&](const Material& from) {
      for (int i = 2; i < from.Men(); ++i)
        if (from.kinds[i] == Kind::Pawn)
          for (Kind k : kPromotions) {
            Build(from.Promoted(i, k), partOf(from.Promoted(i, k), from.white[i], k));
            trim(from.Promoted(i, k));
            slice(from.Promoted(i, k), from.white[i], k);
          }
    };
    auto buildExits = [&] {
      for (int i = 2; i < material.Men(); ++i) {
        const Material rest = material.Without(i);
        Build(rest, partOf(rest, !material.white[i], Kind::King));
        trim(rest);
        buildPromotions(rest);
      }
      buildPromotions(material);
    };
    if (releaseLarge) letGo();  // before anything is read
    buildExits();
    if (releaseLarge) {
      // One built after another may have let an earlier one go: read again.
      letGo();
      buildExits();
    }
    if (onStart) onStart(name);
    if (beforeSolve) beforeSolve(material);
    Solve(*table);
    // The slices serve this material only.
    for (auto at = tables_.begin(); at != tables_.end();)
      at = at->second->sliceMan >= 0 ? tables_.erase(at) : std::next(at);
  }
  const Table& built = *tables_.emplace(name, std::move(table)).first->second;
  if (solve && onSolved) onSolved(built, reports_.back());
  return built;
}

const Table& Builder::TableOf(const Material& material) const {
  return *tables_.at((material.Canonical() ? material : material.Swapped()).Name());
}

void Builder::Release(const Material& material) {
  tables_.erase((material.Canonical() ? material : material.Swapped()).Name());
}

std::shared_ptr<const Table> Builder::Hold(const Material& material) const {
  return tables_.at((material.Canonical() ? material : material.Swapped()).Name());
}

Value Builder::ValueOf(const Material& material, const int* squares, bool whiteToMove) const {
  if (material.Canonical()) {
    const Table& t = *tables_.at(material.Name());
    return t.cells[whiteToMove ? 0 : 1][Numbering(material).Index(squares)];
  }
  // The swapped colouring: Black's men become White's, the side to move
  // changes, and with pawns the board turns upside down.
  const Material swapped = material.Swapped();
  const int flip = material.HasPawns() ? 56 : 0;
  int order[kMaxMen];
  int n = 0;
  order[n++] = squares[1] ^ flip;
  order[n++] = squares[0] ^ flip;
  for (bool white : {false, true})
    for (int i = 2; i < material.Men(); ++i)
      if (material.white[i] == white) order[n++] = squares[i] ^ flip;
  const Table& t = *tables_.at(swapped.Name());
  return t.cells[whiteToMove ? 1 : 0][Numbering(swapped).Index(order)];
}

void Builder::Solve(Table& table) {
  const auto started = std::chrono::steady_clock::now();
  const Material& m = table.material;
  const int men = m.Men();
  const std::uint32_t like = LikeMen(m);
  const Numbering numbering(m);
  const Men menOf(m);
  const bool pawns = numbering.pawns != 0;
  // En passant needs a pawn of each side.
  bool pawnsOf[2] = {};
  for (int i = 2; i < men; ++i)
    if (m.kinds[i] == Kind::Pawn) pawnsOf[m.white[i] ? 0 : 1] = true;
  const bool pawnsFaceToFace = pawnsOf[0] && pawnsOf[1];
  // The setup counts the moves of a row at once (RowMoves).
  const bool byRowMoves = setupByRows && men > 2;
  const std::uint64_t count = numbering.count;
  // Every cell of both arrays is written by the setup, on its threads.
  for (auto& side : table.cells) Cells(count).swap(side);
  // For each position not yet decided, the moves of the side to move not yet
  // known to lead to a win of the other side (captures into a draw count
  // for ever); at 0 the position is lost.
  using Counts = std::vector<std::uint8_t, LargeAllocator<std::uint8_t>>;
  Counts open[2] = {Counts(count), Counts(count)};
  // A bit for each position whose value can no longer change (won or lost
  // for good, illegal, stalemate, or lost once its capture's pass comes):
  // the passes look here first, an eighth of the cells' size, and mostly
  // find it in the cache.
  using Bits = std::vector<std::uint64_t, LargeAllocator<std::uint64_t>>;
  Bits settled[2] = {Bits(count / 64 + 1), Bits(count / 64 + 1)};
  // The numbers of no position (their cells hold 0, settled).
  Bits none[2] = {Bits(count / 64 + 1), Bits(count / 64 + 1)};
  // The open positions with a capture or promotion into a win of the other
  // side: only their losses can be longer than the pass that finds them.
  Bits intoWin[2] = {Bits(count / 64 + 1), Bits(count / 64 + 1)};
  // The setup writes every word with a number in it; the one past the last
  // number (counted by `undecided`) is cleared here.
  for (Bits* bits : {settled, none, intoWin})
    for (int side = 0; side < 2; ++side) bits[side].back() = 0;
  auto isSettled = [&](int side, std::uint64_t q) {
    return (Shared(settled[side][q >> 6]).load(std::memory_order_relaxed) >> (q & 63)) & 1;
  };
  // On one thread nothing else writes: plain stores spare the locked
  // instructions, which also stall the loads in flight.
  const bool alone = threads <= 1;
  // Plain stores too while a pass's work is split so that each number's
  // cells, counters and bits are written by one worker only (BlackMoveSplit,
  // below); `alone` again after it.
  bool plainStores = alone;
  auto settle = [&](int side, std::uint64_t q) {
    const std::uint64_t bit = std::uint64_t{1} << (q & 63);
    if (plainStores) settled[side][q >> 6] |= bit;
    else Shared(settled[side][q >> 6]).fetch_or(bit, std::memory_order_relaxed);
  };

  // For each page of kPageCells cells, the values its cells have held (256
  // bits), so that a pass looking for one value reads only the pages that
  // may hold it. A value overwritten by a quicker one leaves its bit set.
  constexpr int kPageBits = 12;
  const std::uint64_t pages = (count >> kPageBits) + 1;
  std::vector<std::uint64_t> present[2] = {std::vector<std::uint64_t>(pages * 4), std::vector<std::uint64_t>(pages * 4)};
  auto note = [&](int side, std::uint64_t q, Value v) {
    std::uint64_t& word = present[side][(q >> kPageBits) * 4 + (v >> 6)];
    const std::uint64_t bit = std::uint64_t{1} << (v & 63);
    if (plainStores) {
      word |= bit;
      return;
    }
    auto shared = Shared(word);
    if (!(shared.load(std::memory_order_relaxed) & bit)) shared.fetch_or(bit, std::memory_order_relaxed);
  };
  // Calls found(index) for each index in [begin, end) whose cell of the
  // side holds v (a loss only where settled: see Open).
  auto forEachHolding = [&](int side, Value v, std::uint64_t begin, std::uint64_t end, auto&& found) {
    const std::vector<std::uint64_t>& has = present[side];
    for (std::uint64_t page = begin >> kPageBits; page << kPageBits < end; ++page) {
      if (!((has[page * 4 + (v >> 6)] >> (v & 63)) & 1)) continue;
      ForEachEqual(table.cells[side], v, std::max(begin, page << kPageBits), std::min(end, (page + 1) << kPageBits),
                   [&](std::uint64_t index) {
                     if (!IsLoss(v) || isSettled(side, index)) found(index);
                   });
    }
  };

  // How many cells of each side hold each loss, counted by each worker in
  // its own slot ([slot * 2 + side][value]): a win pass compares the losses
  // it starts from with the positions still open.
  const int slots = std::max(1, threads);
  std::vector<std::array<std::uint64_t, 256>> lossesBy(static_cast<std::size_t>(slots) * 2);
  auto countLoss = [&](int slot, int side, Value v) { ++lossesBy[static_cast<std::size_t>(slot * 2 + side)][v]; };
  auto lossesHolding = [&](int side, Value v) {
    std::uint64_t n = 0;
    for (int slot = 0; slot < slots; ++slot) n += lossesBy[static_cast<std::size_t>(slot * 2 + side)][v];
    return n;
  };
  // The same for the wins the passes find: a pass going back from fewer
  // than kFew positions runs on one thread, as waking the others took
  // longer (about a millisecond a pass on 13, in the long tail of passes
  // that find a few hundred positions each). The setup's wins by a capture
  // are not counted (one count a position cost a twentieth of a one-thread
  // build): up to the deepest of them, a loss pass always shares out.
  constexpr std::uint64_t kFew = 512;
  std::atomic<std::uint64_t> winsFound[2];  // by the pass under way, each side's
  int captureWinsUpTo[2] = {};
  // The positions of the side whose value may still change.
  auto undecided = [&](int side) {
    std::atomic<std::uint64_t> fixed{0};
    ParallelFor(settled[side].size(), threads, [&](int, std::uint64_t begin, std::uint64_t end) {
      std::uint64_t n = 0;
      for (std::uint64_t w = begin; w < end; ++w)
        n += static_cast<std::uint64_t>(__builtin_popcountll(settled[side][w]));
      fixed.fetch_add(n, std::memory_order_relaxed);
    });
    return count - fixed.load();
  };

  // Where each capture or promotion leads: the table of the material after
  // it, in the colouring it is stored in, and which square goes where in it.
  // exits[ExitOf(taken, promoting, kind)].
  struct Exit {
    const Table* table = nullptr;
    bool swapped = false;
    int flip = 0;            // 56 when the swap turns the board (with pawns)
    int from[kMaxMen] = {};  // the stored order's men, as indices of this material's
    int men = 0;
    Numbering numbering;
    // A promotion by a push, of a man other than the last, into a table
    // whose last man is this material's, alone of its kind: along a row of
    // the setup its number changes by the last man's digit alone (without
    // pawns, under the symmetry the row's other men fix; where they fix
    // none, LineOf says so and the row looks each number up).
    bool byRow = false;
  };
  std::vector<Exit> exits((kMaxMen + 1) * kMaxMen * 5);
  auto exitOf = [](int taken, int promoting, Kind kind) {
    const int promotion = kind == Kind::King ? 0 : static_cast<int>(kind);
    return ((taken + 1) * kMaxMen + (promotion ? promoting : 0)) * 5 + promotion;
  };
  auto makeExit = [&](int taken, int promoting, Kind kind) {
    // The men left, in a material's order: the kings, then White's men,
    // then Black's, each side's by kind.
    struct Left {
      Kind kind;
      bool white;
      int index;
    };
    std::vector<Left> left;
    for (int i = 0; i < men; ++i)
      if (i != taken) left.push_back({i == promoting && kind != Kind::King ? kind : m.kinds[i], m.white[i], i});
    auto rank = [](const Left& l) { return l.index < 2 ? l.index : 2 + (l.white ? 0 : 8) + static_cast<int>(l.kind); };
    std::stable_sort(left.begin(), left.end(), [&](const Left& a, const Left& b) { return rank(a) < rank(b); });
    Material rest;
    for (const Left& l : left) rest.kinds.push_back(l.kind), rest.white.push_back(l.white);
    Exit& e = exits[static_cast<std::size_t>(exitOf(taken, promoting, kind))];
    e.swapped = !rest.Canonical();
    const Material stored = e.swapped ? rest.Swapped() : rest;
    e.table = tables_.at(stored.Name()).get();
    e.men = rest.Men();
    e.numbering = Numbering(stored);
    if (e.table->sliceMan >= 0)
      e.numbering = Numbering(stored.Men(), e.numbering.like, e.numbering.pawns, e.table->sliceMan, e.table->sliceRank);
    e.flip = e.swapped && stored.HasPawns() ? 56 : 0;
    if (!e.swapped) {
      for (int j = 0; j < e.men; ++j) e.from[j] = left[static_cast<std::size_t>(j)].index;
    } else {  // Black's king and men become White's
      int k = 0;
      e.from[k++] = left[1].index;
      e.from[k++] = left[0].index;
      for (bool white : {false, true})
        for (int j = 2; j < e.men; ++j)
          if (left[static_cast<std::size_t>(j)].white == white) e.from[k++] = left[static_cast<std::size_t>(j)].index;
    }
    const int last = e.men - 1;
    e.byRow = taken < 0 && promoting >= 0 && promoting != men - 1 && e.men > 2 &&
              e.from[last] == men - 1 && !((e.numbering.like >> (last - 1)) & 1);
  };
  for (int taken = 2; taken < men; ++taken) makeExit(taken, -1, Kind::King);
  for (int i = 2; i < men; ++i) {
    if (m.kinds[i] != Kind::Pawn) continue;
    for (Kind k : kPromotions) {
      makeExit(-1, i, k);
      for (int taken = 2; taken < men; ++taken)
        if (m.white[taken] != m.white[i] && m.kinds[taken] != Kind::Pawn) makeExit(taken, i, k);
    }
  }
  // The value of the position after a capture or a promotion (made on the
  // placement), for the side then to move.
  auto cellAfter = [&](const Placement& p, int exit, bool nextWhite) {
    const Exit& e = exits[static_cast<std::size_t>(exit)];
    int squares[kMaxMen];
    for (int i = 0; i < e.men; ++i) squares[i] = p.sq[e.from[i]] ^ e.flip;
    return &e.table->cells[nextWhite != e.swapped ? 0 : 1][e.numbering.Index(squares)];
  };
  auto afterExit = [&](const Placement& p, int exit, bool nextWhite) { return *cellAfter(p, exit, nextWhite); };
  auto afterCapture = [&](const Placement& p, int taken, bool nextWhite) {
    return afterExit(p, exitOf(taken, -1, Kind::King), nextWhite);
  };

  // The depth of a position of `side` whose last open move is found lost
  // at pass k: k, or its longest capture into a win if that is longer. The
  // setup leaves that one in the cell of an open position (see `Open`).
  auto lossDepth = [&](int side, std::uint64_t q, int k) {
    const Value v = Shared(table.cells[side][q]).load(std::memory_order_relaxed);
    return IsLoss(v) ? std::max(k, v - kLost) : k;
  };

  // The last pass something waits for: a win in d by a capture set in the
  // setup, whose losses pass d finds; or a loss in d, written before pass d
  // (every move a capture into a win, or a longest capture into a win longer
  // than the pass that found its last quiet move lost), whose wins pass
  // d + 1 finds.
  std::mutex pendingLock;
  int pending = 0;
  auto waitFor = [&](int depth) {
    std::lock_guard lock(pendingLock);
    pending = std::max(pending, depth);
  };

  // En passant. The position just after a double step, where the other
  // side can take the pawn en passant, is not one of the table's: it has
  // the moves of the table's position of the same men (which has no such
  // right) and the captures besides, so it is worth the better of the two.
  // For each (number, side to move, pawn's square) where the capture is
  // legal, what the best capture gives the side to move.
  auto epKey = [](std::uint64_t index, int side, int square) {
    return index << 7 | static_cast<std::uint64_t>(side) << 6 | static_cast<std::uint64_t>(square);
  };
  auto forEachEpChance = [&](Placement& p, bool white, auto&& found) {
    const bool them = !white;
    const int step = them ? 8 : -8;  // the way the other side's pawns go
    const Bitboard occupied = p.Occupied();
    for (int j = 2; j < men; ++j) {
      if (menOf.white[j] != them || menOf.kinds[j] != Kind::Pawn) continue;
      const int at = p.sq[j];
      if ((at >> 3) != (them ? 3 : 4)) continue;
      const int over = at - step, start = at - 2 * step;
      if (occupied & (Bit(over) | Bit(start))) continue;
      bool any = false;
      Value best = kDraw;
      for (int i = 2; i < men; ++i) {
        if (menOf.white[i] != white || menOf.kinds[i] != Kind::Pawn) continue;
        const int from = p.sq[i];
        if ((from >> 3) != (at >> 3) || std::abs((from & 7) - (at & 7)) != 1) continue;
        p.sq[i] = over;
        p.sq[j] = -1;
        if (!p.InCheck(white)) {
          const Value v = MoverValue(afterCapture(p, j, them));
          best = any ? Better(best, v) : v;
          any = true;
        }
        p.sq[i] = from;
        p.sq[j] = at;
      }
      if (any) found(at, best);
    }
  };
  struct EpChance {
    std::uint64_t key;
    Value best;
    bool operator<(const EpChance& o) const { return key < o.key; }
  };
  std::vector<std::vector<EpChance>> found(static_cast<std::size_t>(std::max(1, threads)));
  std::vector<EpChance> chances;
  auto epChance = [&](std::uint64_t index, int side, int square, Value& best) {
    const std::uint64_t key = epKey(index, side, square);
    const auto at = std::lower_bound(chances.begin(), chances.end(), EpChance{key, 0});
    if (at == chances.end() || at->key != key) return false;
    best = at->best;
    return true;
  };
  // Numbers a pass must come back to: [side][pass].
  using Later = std::vector<std::vector<std::uint64_t>>;
  Later epWins[2] = {Later(kMaxWin + 2), Later(kMaxWin + 2)};   // wins by the capture, by the side to move
  Later deferred[2] = {Later(kMaxWin + 2), Later(kMaxWin + 2)};  // wins by a double step, by the side that won
  std::mutex deferLock;

  // A loss deeper than a cell holds (found on any thread; the build stops
  // once the work in flight is done).
  std::atomic<int> tooDeep{0};
  auto lossValue = [&](int depth) {
    if (depth > kMaxLoss) {
      tooDeep.store(depth, std::memory_order_relaxed);
      depth = kMaxLoss;
    }
    return static_cast<Value>(kLost + depth);
  };
  auto stopIfTooDeep = [&] {
    if (const int depth = tooDeep.load())
      throw std::runtime_error(m.Name() + ": a position mated in " + std::to_string(depth) +
                               " moves, deeper than a cell holds (" + std::to_string(kMaxLoss) + ")");
  };

  // The last man's digit: 48 squares from a2 for a pawn, else 64.
  const bool lastIsPawn = numbering.Pawn(men - 1);
  const int lastRadix = lastIsPawn ? 48 : 64, lastBase = lastIsPawn ? 8 : 0;
  // On several threads a loss pass counts down the counters of a row (the
  // last man's numbers of one placement of the others) under the row's
  // lock: one locked instruction, then plain ones over the row, where a
  // locked decrement of each counter held up every load in flight. Only
  // where a row is a line of memory (64 counters, a piece the last man):
  // KQRKR + KRBKR + KBNKN on 12 threads 5% quicker, but KBNKP, whose rows
  // of 48 straddle lines, 9% slower on 6.
  const bool rowLocked = !alone && !lastIsPawn;
  std::vector<std::uint8_t> rowLocks(rowLocked ? count / 64 + 1 : 0);
  auto rowOf = [](std::uint64_t q) { return q >> 6; };
  auto lockRow = [&](std::uint64_t row) {
    auto lock = Shared(rowLocks[row]);
    while (lock.exchange(1, std::memory_order_acquire))
      while (lock.load(std::memory_order_relaxed)) {
#ifdef __SSE2__
        _mm_pause();
#endif
      }
  };
  auto unlockRow = [&](std::uint64_t row) { Shared(rowLocks[row]).store(0, std::memory_order_release); };
  if (onPhase) onPhase("setup");
  // Setup: illegal placements, mates, stalemates, what captures give, and
  // the moves of each position.
  ParallelFor(count, threads, [&](int slot, std::uint64_t begin, std::uint64_t end) {
    int deepest = 0;
    // The placement is left as it was found after each position's moves,
    // and the next number only moves the last man (its digit plus 8 is its
    // square if it is a pawn, its digit if not), until the digit wraps.
    Placement p{&menOf, {}, men, like, &numbering};
    int digit = -1;  // the last man's
    Bitboard before[kMaxMen] = {};  // the other men's strikes, the last man off the board
    RowStrikes rowStrikes;  // worked at each row's first number
    RowMoves rowMoves;      // likewise, where byRowMoves
    Bitboard others = 0;    // the squares of the men but the last
    // What the last man's captures lead to in this row, by the side to move
    // and the man taken (a bit a pair once known).
    Value lastTakes[2][kMaxMen];
    std::uint32_t lastTakesKnown = 0;
    // The numbers of the promotions by a push (Exit::byRow) in this row
    // along the last man's squares, by the man and the promotion (a bit a
    // pair once known).
    Numbering::Line promotionLine[kMaxMen][4];
    std::uint32_t promotionsKnown = 0;
    // The value of the capture (made on p) by man i of man `taken`, for the
    // side to move after it. The last man taking another leaves the same
    // position from any of its squares: looked up once a row.
    auto captured = [&](int side, int i, int taken) {
      const bool nextWhite = side == 1;
      if (i != men - 1) return afterCapture(p, taken, nextWhite);
      const std::uint32_t key = 1u << (side * kMaxMen + taken);
      if (!(lastTakesKnown & key)) {
        lastTakes[side][taken] = afterCapture(p, taken, nextWhite);
        lastTakesKnown |= key;
      }
      return lastTakes[side][taken];
    };
    // What the promotions (made on p) by man i taking man `taken` (-1: by a
    // push) give the side to move.
    auto promoted = [&](int side, int i, int taken, Outcome& o) {
      const bool white = side == 0;
      for (int n = 0; n < 4; ++n) {
        const int x = exitOf(taken, i, kPromotions[n]);
        const Exit& e = exits[static_cast<std::size_t>(x)];
        if (!e.byRow) {
          o.Exit(afterExit(p, x, !white));
          continue;
        }
        // The numbers of the table after along the last man's squares
        // (the board turned with a swap), worked once a row.
        const std::uint32_t key = 1u << (i * 4 + n);
        Numbering::Line& line = promotionLine[i][n];
        if (!(promotionsKnown & key)) {
          int squares[kMaxMen];
          for (int j = 0; j < e.men; ++j) squares[j] = p.sq[e.from[j]] ^ e.flip;
          line = e.numbering.LineOf(squares, e.men - 1);
          promotionsKnown |= key;
        }
        if (!line) {
          o.Exit(afterExit(p, x, !white));
          continue;
        }
        o.Exit(e.table->cells[!white != e.swapped ? 0 : 1][line.base + line.weight * line.Digit(p.sq[men - 1] ^ e.flip)]);
      }
    };
    // Writes what the moves of the position give (its cell holding a draw,
    // its counter 0, its bits clear).
    auto settlePosition = [&](int side, std::uint64_t index, const Outcome& o, bool inCheck) {
      Value& cell = table.cells[side][index];
      const std::uint64_t bit = std::uint64_t{1} << (index & 63);
      if (!o.anyMove) {
        cell = inCheck ? kLost : kDraw;
        if (inCheck) countLoss(slot, side, cell);
        note(side, index, cell);
        settled[side][index >> 6] |= bit;
      } else if (o.captureWin) {
        cell = static_cast<Value>(o.captureWin);  // a quiet move may mate sooner
        note(side, index, cell);
        deepest = std::max(deepest, o.captureWin);
      } else if (o.moves == 0) {  // every move a capture into a win
        cell = lossValue(o.captureLoss);
        countLoss(slot, side, cell);
        note(side, index, cell);
        deepest = std::max(deepest, o.captureLoss + 1);
        settled[side][index >> 6] |= bit;
      } else {
        open[side][index] = static_cast<std::uint8_t>(o.moves);
        if (o.captureLoss) {
          intoWin[side][index >> 6] |= bit;
          cell = static_cast<Value>(kLost + o.captureLoss);  // for lossDepth, not settled
        }
      }
    };
    // The rows are written at once (settleRow), but for the positions of
    // `busy`, to which the loop goes on from one to the next.
    Bitboard busy[2] = {}, busyAny = 0;
    Bitboard alikeRepeats = 0;  // where MayRepeatNumbersAlike holds
    // Sets in `words` the bits of the numbers of the row whose squares are
    // in `at`; `zero`: the number of the last man on square 0.
    auto setBits = [](std::uint64_t* words, std::uint64_t zero, int lastBase, Bitboard at) {
      OrRowBits(words, zero + static_cast<std::uint64_t>(lastBase), at >> lastBase);
    };
    // The numbers [index, the row's end or `end`), the last man on square
    // digit + lastBase at index.
    auto settleRow = [&](std::uint64_t index) {
      const std::uint64_t zero = index - static_cast<std::uint64_t>(digit + lastBase);
      const std::uint64_t stop = std::min(end, index - static_cast<std::uint64_t>(digit) + lastRadix);
      const int cells = static_cast<int>(stop - index);
      const Bitboard inRange = (cells == 64 ? ~Bitboard{0} : (Bitboard{1} << cells) - 1) << (digit + lastBase);
      // The words that begin in the row, cleared as the loop does on
      // reaching a word.
      for (std::uint64_t q = (index + 63) & ~std::uint64_t{63}; q < stop; q += 64)
        for (int side = 0; side < 2; ++side) settled[side][q >> 6] = none[side][q >> 6] = intoWin[side][q >> 6] = 0;
      // The last man's squares where the number is the position's own (as
      // `distinct` below): off the row's men, above a man alike before it,
      // and with the White king on the long diagonal, no greater than its
      // mirror's, or with no men alike, the last man on or below the
      // diagonal where all the row's men are on it.
      const int last = men - 1, previous = p.sq[last - 1];
      Bitboard own = ~others & inRange;
      if ((like >> (last - 1)) & 1) own &= previous == 63 ? 0 : ~Bitboard{0} << (previous + 1);
      if (!pawns && OnLongDiagonal(p.sq[0])) {
        if (like) {
          for (Bitboard t = own; t; t &= t - 1) {
            const std::uint64_t number = zero + static_cast<std::uint64_t>(__builtin_ctzll(t));
            if (number > SortedAlike(MirroredDigits(number, men), men, like)) own &= ~(t & -t);
          }
        } else {
          bool offDiagonal = false;
          for (int i = 1; i < last; ++i) offDiagonal = offDiagonal || !OnLongDiagonal(p.sq[i]);
          if (!offDiagonal) own &= kOnOrBelowDiagonal;
        }
      }
      alikeRepeats = 0;
      if (like && !pawns) {
        for (Bitboard t = own; t; t &= t - 1) {
          p.sq[last] = __builtin_ctzll(t);
          if (MayRepeatNumbersAlike(p)) alikeRepeats |= t & -t;
        }
      }
      busyAny = 0;
      for (int side = 0; side < 2; ++side) {
        const Bitboard legal = own & ~rowMoves.checked[1 - side];
        // Where two moves may reach one number (MayRepeatNumbers): with no
        // men alike, the men of the side not to move and all but two on an
        // axis of a mirror in a long diagonal.
        Bitboard repeat = alikeRepeats;
        if (!like && !pawns) {
          const bool lastStill = menOf.white[last] != (side == 0);
          for (const Bitboard axis : kLongDiagonals) {
            if (rowStrikes.own[1 - side] & ~axis) continue;
            const int on = __builtin_popcountll(others & axis);
            if (on + 1 >= men - 2) repeat |= axis;
            if (!lastStill && on >= men - 2) repeat |= ~axis;
          }
        }
        Bitboard takes = 0;
        for (int x = 0; x < rowMoves.takeCount[side]; ++x) takes |= rowMoves.takes[side][x].at;
        // No capture, no repeat, no mate: the counts of the row stand.
        const std::uint8_t* quiet = rowMoves.quiet[side];
        const Bitboard noMoves = RowHolding(quiet, 0);
        const Bitboard plain = legal & ~repeat & ~takes & ~(rowMoves.checked[side] & noMoves);
        std::memset(table.cells[side].data() + index, kDraw, static_cast<std::size_t>(cells));
        std::uint8_t* counters = open[side].data() + index;
        const int from = digit + lastBase, to = from + cells;
        int s = from;
        if (!(from & 7))
          for (; s + 8 <= to; s += 8) {
            std::uint64_t word;
            std::memcpy(&word, quiet + s, 8);
            word &= kBytesOf[(plain >> s) & 255] * 0xff;
            std::memcpy(counters + (s - from), &word, 8);
          }
        for (; s < to; ++s) counters[s - from] = (plain >> s) & 1 ? quiet[s] : 0;
        const Bitboard stalemates = plain & noMoves;
        setBits(settled[side].data(), zero, lastBase, (inRange & ~legal) | stalemates);
        setBits(none[side].data(), zero, lastBase, inRange & ~legal);
        for (Bitboard t = stalemates; t; t &= t - 1)
          note(side, zero + static_cast<std::uint64_t>(__builtin_ctzll(t)), kDraw);
        // The positions with a capture, or in check with no quiet move, one
        // at a time from the row's moves: first where each capture by a man
        // of the row leads, its cell fetched ahead (the tables after are
        // read all over), then what they give.
        const RowMoves::Take* take = rowMoves.takes[side];
        const Bitboard single = legal & ~repeat & ~plain;
        const Value* after[64 * kMaxMen * kMaxMen];
        int afterCount = 0;
        for (int x = 0; x < rowMoves.takeCount[side]; ++x) {
          const int i = take[x].man, taken = take[x].taken, from = p.sq[i];
          if (i == last || take[x].promotes) continue;
          const int exit = exitOf(taken, -1, Kind::King);
          const Bitboard at = take[x].at & single;
          if (!at) continue;
          // Along the row only the last man moves, or the man that takes
          // him: where the table after numbers that man's squares as a line
          // (Numbering::LineOf), its cells are found without a number made
          // for each (and taking another man, the last man's are one line
          // of memory).
          const Exit& e = exits[static_cast<std::size_t>(exit)];
          const int moving = taken == last ? i : last;
          int squares[kMaxMen], along = 0;
          for (int j = 0; j < e.men; ++j) {
            if (e.from[j] == moving) along = j;
            squares[j] = p.sq[e.from[j] == i ? taken : e.from[j]] ^ e.flip;
          }
          if (const Numbering::Line line = e.numbering.LineOf(squares, along)) {
            const Value* cells = e.table->cells[(side == 1) != e.swapped ? 0 : 1].data() + line.base;
            for (Bitboard t = at; t; t &= t - 1) {
              after[afterCount] = cells + line.weight * line.Digit(__builtin_ctzll(t) ^ e.flip);
              __builtin_prefetch(after[afterCount++]);
            }
            continue;
          }
          for (Bitboard t = at; t; t &= t - 1) {
            const int at = __builtin_ctzll(t);
            p.sq[last] = at;
            const int to = p.sq[taken];
            p.sq[i] = to;
            p.sq[taken] = -1;
            after[afterCount] = cellAfter(p, exit, side == 1);
            __builtin_prefetch(after[afterCount++]);
            p.sq[i] = from;
            p.sq[taken] = to;
          }
        }
        Outcome outcomes[64];
        for (Bitboard t = single; t; t &= t - 1) {
          const int at = __builtin_ctzll(t);
          outcomes[at] = Outcome();
          outcomes[at].Quiet(quiet[at]);
        }
        afterCount = 0;
        for (int x = 0; x < rowMoves.takeCount[side]; ++x) {
          const int i = take[x].man, taken = take[x].taken;
          for (Bitboard t = take[x].at & single; t; t &= t - 1) {
            const int at = __builtin_ctzll(t);
            if (i != last && !take[x].promotes) {
              outcomes[at].Exit(*after[afterCount++]);
              continue;
            }
            p.sq[last] = at;
            const int from = p.sq[i];
            const int to = taken >= 0 ? p.sq[taken] : i == last ? at + (side == 0 ? 8 : -8) : take[x].to;
            p.sq[i] = to;
            if (taken >= 0) p.sq[taken] = -1;
            if (take[x].promotes) promoted(side, i, taken, outcomes[at]);
            else outcomes[at].Exit(captured(side, i, taken));
            p.sq[i] = from;
            if (taken >= 0) p.sq[taken] = to;
          }
        }
        for (Bitboard t = single; t; t &= t - 1) {
          const int at = __builtin_ctzll(t);
          settlePosition(side, zero + static_cast<std::uint64_t>(at), outcomes[at], (rowMoves.checked[side] >> at) & 1);
        }
        if (pawnsFaceToFace)
          for (Bitboard t = legal; t; t &= t - 1) {
            const int at = __builtin_ctzll(t);
            p.sq[last] = at;
            forEachEpChance(p, side == 0, [&](int square, Value best) {
              found[static_cast<std::size_t>(slot)].push_back(
                  {epKey(zero + static_cast<std::uint64_t>(at), side, square), best});
            });
          }
        p.sq[last] = digit + lastBase;
        // The repeats go one at a time, move by move.
        busy[side] = legal & repeat;
        busyAny |= busy[side];
      }
    };
    // The number after `index`: with rows written at once, the row's next
    // busy one.
    auto following = [&](std::uint64_t index) {
      if (!byRowMoves || digit == lastRadix - 1) return index + 1;
      const int d = digit;
      const Bitboard rest = (busyAny >> lastBase) & (~Bitboard{1} << d);
      if (!rest) {
        digit = lastRadix - 1;
        return index - static_cast<std::uint64_t>(d) + static_cast<std::uint64_t>(lastRadix);
      }
      const int next = __builtin_ctzll(rest);
      digit = next - 1;
      return index - static_cast<std::uint64_t>(d) + static_cast<std::uint64_t>(next);
    };
    for (std::uint64_t index = begin; index < end; index = following(index)) {
      // (settleRow clears the words that begin inside a row.)
      if ((index & 63) == 0 && (!byRowMoves || digit < 0 || digit + 1 == lastRadix))
        settled[0][index >> 6] = settled[1][index >> 6] = none[0][index >> 6] = none[1][index >> 6] =
            intoWin[0][index >> 6] = intoWin[1][index >> 6] = 0;
      if (digit < 0 || ++digit == lastRadix) {
        numbering.Squares(index, p.sq);
        digit = static_cast<int>(index % static_cast<std::uint64_t>(lastRadix));
        lastTakesKnown = 0;
        promotionsKnown = 0;
        others = 0;
        for (int i = 0; i < men - 1; ++i) others |= Bit(p.sq[i]);
        for (int i = 0; i < men - 1; ++i)
          before[i] = AttacksOf(menOf.kinds[i], p.sq[i], others, menOf.white[i]);
        rowStrikes = RowStrikes(p, before);
        // A row whose other men already make no position (below) is
        // written at once: a third of the pieceless rows.
        if (NoPositionInRow(p, others, like, !pawns)) {
          const std::uint64_t stop = std::min(end, index - static_cast<std::uint64_t>(digit) + lastRadix);
          for (int side = 0; side < 2; ++side) {
            std::memset(table.cells[side].data() + index, kNoPosition, stop - index);
            std::memset(open[side].data() + index, 0, stop - index);
          }
          for (std::uint64_t q = index; q < stop;) {
            const std::uint64_t w = q >> 6, next = std::min(stop, (w + 1) << 6), n = next - q;
            const std::uint64_t bits = (n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1) << (q & 63);
            if ((q & 63) == 0 && q != index)  // as the loop does on reaching a word
              settled[0][w] = settled[1][w] = none[0][w] = none[1][w] = intoWin[0][w] = intoWin[1][w] = 0;
            for (int side = 0; side < 2; ++side) {
              settled[side][w] |= bits;
              none[side][w] |= bits;
            }
            q = next;
          }
          index = stop - 1;
          digit = lastRadix - 1;
          continue;
        }
        if (byRowMoves) {
          rowMoves.Fill(p, others, before);
          settleRow(index);
          if (!((busyAny >> (digit + lastBase)) & 1)) continue;
        }
      } else {
        p.sq[men - 1] = digit + lastBase;
      }
      // Numbers that stand for no position of their own (a diagonal mirror)
      // stay illegal, as do men on one square and kings side by side.
      // The row's other men stand apart (NoPositionInRow), the kings too
      // but where the last man is the Black king.
      const Bitboard lastBit = Bit(p.sq[men - 1]), occupied = others | lastBit;
      bool distinct = byRowMoves || (!(others & lastBit) && (men > 2 || fast::Apart(p.sq[0], p.sq[1])));
      // Off the diagonal the triangle's king has one image: every number
      // there is a position's own.
      // On it, with no men alike, the first man off the diagonal must stand
      // below it (the numbering's rule for a placement and its mirror).
      auto belowFirst = [&] {
        for (int i = 1; i < men; ++i)
          if (const int f = p.sq[i] & 7, r = p.sq[i] >> 3; f != r) return f > r;
        return true;
      };
      // Men alike stand in ascending order; on the diagonal the number
      // must also be no greater than its mirror's.
      auto ascending = [&] {
        for (int j = 1; j + 1 < men; ++j)
          if ((like >> j & 1) && p.sq[j] > p.sq[j + 1]) return false;
        return true;
      };
      distinct = distinct && (byRowMoves ? true
                              : pawns ? !like || ascending()
                              : like ? ascending() && (!OnLongDiagonal(p.sq[0]) ||
                                                       index <= SortedAlike(MirroredDigits(index, men), men, like))
                                     : !OnLongDiagonal(p.sq[0]) || belowFirst());
      const std::uint64_t bit = std::uint64_t{1} << (index & 63);
      auto noPosition = [&](int side) {
        table.cells[side][index] = kNoPosition;
        open[side][index] = 0;
        settled[side][index >> 6] |= bit;
        none[side][index >> 6] |= bit;
      };
      if (!distinct) {  // for either side
        noPosition(0);
        noPosition(1);
        continue;
      }
      // Each man's strikes, where a side in check needs them (CountMoves).
      Strikes strikes;
      bool struck = false;
      auto strikesNow = [&]() -> const Strikes& {
        if (!struck) strikes = Strikes(p, occupied, before, rowStrikes), struck = true;
        return strikes;
      };
      const int at = p.sq[men - 1];
      bool checked[2];
      for (int side = 0; side < 2; ++side)
        checked[side] = byRowMoves ? (rowMoves.checked[side] >> at) & 1 : strikesNow().inCheck[side];
      // With men alike (and no pawns) the answer holds for both sides.
      const bool alikeRepeat =
          like && !pawns && (byRowMoves ? (alikeRepeats >> at) & 1 : MayRepeatNumbersAlike(p));
      for (int side = 0; side < 2; ++side) {
        const bool white = side == 0;
        if (byRowMoves && !((busy[side] >> at) & 1)) continue;  // settleRow wrote it
        if (checked[1 - side]) {
          noPosition(side);
          continue;
        }
        table.cells[side][index] = kDraw;
        open[side][index] = 0;
        Outcome outcome;
        auto exit = [&](Value v) { outcome.Exit(v); };
        auto capture = [&](int i, int taken) { exit(captured(side, i, taken)); };
        const bool inCheck = checked[side];
        auto promote = [&](int i, int taken) { promoted(side, i, taken, outcome); };
        // The squares of the side not to move.
        const Bitboard still = rowStrikes.own[1 - side] | (menOf.white[men - 1] != white ? lastBit : 0);
        if (like && !pawns ? !alikeRepeat : !MayRepeatNumbers(p, occupied, still)) {
          outcome.Quiet(CountMoves(p, strikesNow(), white, capture, promote));
        } else {
          std::uint64_t seen[kMaxMoves];
          int seenCount = 0;
          ForEachMove(p, white, [&](int i, int, int taken, Kind promotion) {
            if (taken >= 0 || promotion != Kind::King) {
              exit(afterExit(p, exitOf(taken, i, promotion), !white));
              return true;
            }
            // Moves into one number (p holds the move made) count once, as
            // the un-moves from that number find this position once.
            outcome.Quiet(AddOnce(seen, seenCount, IndexOf(p.sq, men, like)) ? 1 : 0);
            outcome.anyMove = true;
            return true;
          });
        }
        settlePosition(side, index, outcome, inCheck);
        if (pawnsFaceToFace)
          forEachEpChance(p, white, [&](int square, Value best) {
            found[static_cast<std::size_t>(slot)].push_back({epKey(index, side, square), best});
          });
      }
    }
    waitFor(deepest);
  });
  // The deepest win by a capture of each side: the wins the setup left,
  // from the values the pages have held.
  for (int side = 0; side < 2; ++side) {
    std::uint64_t held[2] = {};
    for (std::uint64_t page = 0; page < pages; ++page) {
      held[0] |= present[side][page * 4];
      held[1] |= present[side][page * 4 + 1];
    }
    held[0] &= ~std::uint64_t{1};  // 0, a draw
    captureWinsUpTo[side] = held[1] ? 127 - __builtin_clzll(held[1]) : held[0] ? 63 - __builtin_clzll(held[0]) : 0;
  }
  for (auto& some : found) {
    chances.insert(chances.end(), some.begin(), some.end());
    std::vector<EpChance>().swap(some);
  }
  std::sort(chances.begin(), chances.end());
  for (const EpChance& c : chances)
    if (IsWin(c.best)) {
      epWins[(c.key >> 6) & 1][c.best].push_back(c.key >> 7 << 6 | (c.key & 63));
      waitFor(c.best);
    }
  // Whether man i of `p` going to `from` undoes a double step that a pawn
  // of the other side stands beside (only then may the capture en passant
  // follow, and the chances need to be searched).
  auto doubleStep = [&](const Placement& p, int i, int from) {
    if (menOf.kinds[i] != Kind::Pawn || std::abs(from - p.sq[i]) != 16) return false;
    const int at = p.sq[i];
    for (int j = 2; j < men; ++j)
      if (menOf.kinds[j] == Kind::Pawn && menOf.white[j] != menOf.white[i] && p.sq[j] >= 0 && (p.sq[j] ^ at) < 8 &&
          std::abs(p.sq[j] - at) == 1)
        return true;
    return false;
  };

  // The passes go back from a row at once where the last man has no like
  // one: the lastRadix numbers from a multiple of it, the
  // last man on each of its squares (a pawn's row starts on a2). A row's
  // bits are its last man's digits; shifted by lastBase, its squares.
  const bool byRows = !((like >> (men - 2)) & 1);
  const std::uint64_t rowCells = static_cast<std::uint64_t>(lastRadix);
  const std::uint64_t rowMask = lastRadix == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << lastRadix) - 1;
  // The row's bits of a bitmap of numbers (a row of 48 may straddle two
  // words), and the same bits set in it.
  auto rowBits = [&](std::uint64_t* words, std::uint64_t base) {
    std::uint64_t* w = words + (base >> 6);
    const unsigned shift = base & 63;
    if (shift + rowCells <= 64) return Shared(w[0]).load(std::memory_order_relaxed) >> shift & rowMask;
    return (Shared(w[0]).load(std::memory_order_relaxed) >> shift |
            Shared(w[1]).load(std::memory_order_relaxed) << (64 - shift)) &
           rowMask;
  };
  auto setRowBits = [&](std::uint64_t* words, std::uint64_t base, std::uint64_t bits) {
    if (plainStores) {
      OrRowBits(words, base, bits);
      return;
    }
    std::uint64_t* w = words + (base >> 6);
    const unsigned shift = base & 63;
    const std::uint64_t parts[2] = {bits << shift, shift ? bits >> (64 - shift) : 0};
    for (int x = 0; x < 2; ++x)
      if (parts[x] && (~Shared(w[x]).load(std::memory_order_relaxed) & parts[x]))
        Shared(w[x]).fetch_or(parts[x], std::memory_order_relaxed);
  };
  // Calls row(base, holding, squares, occupied) for each row in [begin,
  // end) with cells of `side` holding v: `holding` the bits of those cells
  // (of a row cut by begin or end, those inside), `squares` the placement
  // with the last man on its first square, `occupied` the squares of the
  // other men.
  constexpr std::uint64_t kScanAhead = 16;  // rows
  auto forEachRow = [&](int side, Value v, std::uint64_t begin, std::uint64_t end, auto&& row) {
    const Value* cells = table.cells[side].data();
    const std::vector<std::uint64_t>& has = present[side];
    for (std::uint64_t page = begin >> kPageBits; page << kPageBits < end; ++page) {
      if (!((has[page * 4 + (v >> 6)] >> (v & 63)) & 1)) continue;
      const std::uint64_t from = std::max(begin, page << kPageBits), to = std::min(end, (page + 1) << kPageBits);
      for (std::uint64_t base = from - from % rowCells; base < to; base += rowCells) {
        // The scan runs beside the rows' random reads: its cells and
        // settled words (read for a loss, set for a win) fetched ahead,
        // where the processor's own prefetching stops at each 4 KB page.
        __builtin_prefetch(cells + base + kScanAhead * rowCells);
        const std::uint64_t* settledAhead = settled[side].data() + ((base + 4 * kScanAhead * rowCells) >> 6);
        if (IsLoss(v)) __builtin_prefetch(settledAhead);
        else __builtin_prefetch(settledAhead, 1);
        std::uint64_t holding = RowHolding(cells + base, v, lastRadix);
        if (holding && IsLoss(v)) holding &= rowBits(settled[side].data(), base);  // see Open
        if (base < from) holding &= ~std::uint64_t{0} << (from - base);
        if (to - base < rowCells) holding &= (std::uint64_t{1} << (to - base)) - 1;
        if (!holding) continue;
        int squares[kMaxMen];
        numbering.Squares(base, squares);
        Bitboard occupied = 0;
        for (int j = 0; j < men - 1; ++j) occupied |= Bit(squares[j]);
        row(base, holding, squares, occupied);
      }
    }
  };
  // The men of the side (`white`) whose un-moves reach one row before for
  // the whole row (or one for each half of it either side of the long
  // diagonal, see forEachRowBefore): all of them, but where both sides have
  // pawns a pawn's double steps go one position at a time (doublesOf), as
  // they may let a capture en passant in. `once`: and only where no two
  // un-moves can reach one number (a symmetry that maps the other men onto
  // themselves).
  auto rowMenOf = [&](const int* squares, bool white, bool once) {
    std::uint32_t rowMen = 0;
    if (white) rowMen |= 1;
    for (int j = 1; j < men; ++j)
      if (menOf.white[j] == white) rowMen |= 1u << j;
    if (once && !numbering.pawns && rowMen && like) {
      // Two un-moves may reach one number only where a symmetry maps all
      // men but two onto men of their colour and kind (trading squares of
      // men alike, say): not in the row if it maps fewer than men - 3 of
      // the others, whatever the last man's square.
      for (int g = 1; g < 8 && rowMen; ++g) {
        int matched = 0;
        for (int i = 0; i < men - 1; ++i)
          for (int j = 0; j < men - 1; ++j)
            if (menOf.kinds[j] == menOf.kinds[i] && menOf.white[j] == menOf.white[i] &&
                squares[j] == SquareImage[g][squares[i]]) {
              ++matched;
              break;
            }
        if (matched >= men - 3) rowMen = 0;
      }
    } else if (once && !numbering.pawns && rowMen) {
      for (Bitboard axis : kLongDiagonals) {
        bool off = false;
        for (int j = 0; j < men - 1; ++j)
          if (menOf.white[j] != white && !((axis >> squares[j]) & 1)) off = true;
        if (!off) rowMen = 0;
      }
    }
    return rowMen;
  };
  // Calls before(base, reach) for each un-move of the row's men but the
  // last: the row it reaches, and the bits of `holding` it reaches from
  // (not where the last man stands on the square or in the way).
  auto forEachRowBefore = [&](std::uint64_t base, std::uint64_t holding, const int* squares, std::uint32_t rowMen,
                              Bitboard occupied, auto&& before) {
    const Bitboard holds = holding << lastBase;
    // The number of the other men (the last man on a1) in the triangle's
    // frame, runs of men alike sorted.
    auto numberOf = [&](int king, int* sq) {
      for (int i = 1; i < men - 1; ++i)
        if ((like >> i) & 1)
          for (int j = i + 1; j < men - 1 && ((like >> (j - 1)) & 1); ++j)
            if (sq[j] < sq[i]) std::swap(sq[i], sq[j]);
      std::uint64_t n = static_cast<std::uint64_t>(TriangleSlot(king)) * numbering.weight[0];
      for (int i = 1; i < men - 1; ++i) n += static_cast<std::uint64_t>(sq[i]) * numbering.weight[i];
      return n;
    };
    // Without pawns, the White king on the long diagonal: an un-move may
    // call for the placement's mirror image in it, unless (men unlike) a man
    // before it stands off the diagonal, whose side of it decides.
    const bool onDiagonal = !numbering.pawns && OnLongDiagonal(squares[0]);
    int firstOff = men;
    for (int i = 1; onDiagonal && !like && i < men - 1 && firstOff == men; ++i)
      if (!OnLongDiagonal(squares[i])) firstOff = i;
    for (std::uint32_t rest = rowMen & ~(1u << (men - 1)); rest; rest &= rest - 1) {
      const int j = __builtin_ctz(rest), at = squares[j];
      const Kind kind = menOf.kinds[j];
      Bitboard from = 0;
      if (kind != Kind::Pawn) {
        from = AttacksOf(kind, at, occupied) & ~occupied;
      } else {
        // A step back, or two from the fourth rank (its digit is its square
        // less 8: the step changes it as much).
        const bool white = menOf.white[j];
        const int way = white ? -8 : 8, one = at + way;
        if (!LastRank(one) && !(occupied & Bit(one))) {
          from = Bit(one);
          if (!pawnsFaceToFace && (at >> 3) == (white ? 3 : 4) && !(occupied & Bit(one + way))) from |= Bit(one + way);
        }
      }
      if (!numbering.pawns && (j == 0 || (onDiagonal && j <= firstOff))) {
        // The other men after the un-move under the symmetry that brings
        // the White king into the triangle, the row's bits with them; with
        // the king on the diagonal, the smaller of that number and its
        // mirror image's (where both are one, the last man's half of the
        // row decides, as the numbering compares its digit last).
        for (Bitboard back = from; back; back &= back - 1) {
          const int b = __builtin_ctzll(back);
          const Bitboard reach = holds & ~kLines.between[at][b] & ~Bit(b);
          if (!reach) continue;
          const int fold = SymmetryKind[j == 0 ? b : squares[0]];
          const auto& image = SquareImage[static_cast<std::size_t>(fold)];
          const int king = image[static_cast<std::size_t>(j == 0 ? b : squares[0])];
          int plainSquares[kMaxMen], mirrorSquares[kMaxMen];
          for (int i = 1; i < men - 1; ++i) {
            plainSquares[i] = image[static_cast<std::size_t>(i == j ? b : squares[i])];
            mirrorSquares[i] = SquareImage[1][static_cast<std::size_t>(plainSquares[i])];
          }
          const Bitboard seen = BoardImage(fold, reach);
          const std::uint64_t plain = numberOf(king, plainSquares);
          if (!OnLongDiagonal(king)) {
            before(plain, seen);
            continue;
          }
          const std::uint64_t mirrored = numberOf(king, mirrorSquares);
          if (plain < mirrored) {
            before(plain, seen);
          } else if (plain > mirrored) {
            before(mirrored, FlipDiagonal(seen));
          } else {
            if (seen & LowerHalfMask) before(plain, seen & LowerHalfMask);
            if (seen & ~LowerHalfMask) before(plain, FlipDiagonal(seen & ~LowerHalfMask));
          }
        }
        continue;
      }
      if (j == 0) {  // the White king, with pawns
        for (Bitboard back = from; back; back &= back - 1) {
          const int b = __builtin_ctzll(back);
          const Bitboard reach = holds & ~Bit(b);
          if (!reach) continue;
          if ((b & 4) == 0) {
            const int digits = ((b >> 3) - (at >> 3)) * 4 + (b & 3) - (at & 3);
            before(base + static_cast<std::uint64_t>(digits) * numbering.weight[0], reach >> lastBase);
            continue;
          }
          // Onto files e-h: the number of the mirror image.
          int image[kMaxMen];
          for (int i = 0; i < men; ++i) image[i] = squares[i] ^ 7;
          image[0] = b ^ 7;
          image[men - 1] = lastBase;
          before(numbering.Index(image), MirrorFiles(reach) >> lastBase);
        }
        continue;
      }
      // The man's digit alone changes; in a run of men alike (numbered on
      // ascending squares) it moves into its place.
      int first = j, last = j;
      while ((like >> (first - 1)) & 1) --first;
      while ((like >> last) & 1) ++last;
      for (Bitboard back = from; back; back &= back - 1) {
        const int b = __builtin_ctzll(back);
        const std::uint64_t reach = (holds & ~kLines.between[at][b] & ~Bit(b)) >> lastBase;
        if (!reach) continue;
        if (first == last) {
          before(base + static_cast<std::uint64_t>(b - at) * numbering.weight[j], reach);
          continue;
        }
        int run[kMaxMen];
        std::copy(squares, squares + men, run);
        run[j] = b;
        for (int i = j; i > first && run[i - 1] > run[i]; --i) std::swap(run[i - 1], run[i]);
        for (int i = j; i < last && run[i + 1] < run[i]; ++i) std::swap(run[i + 1], run[i]);
        std::uint64_t moved = base;
        for (int i = first; i <= last; ++i)
          moved += static_cast<std::uint64_t>(run[i] - squares[i]) * numbering.weight[i];
        before(moved, reach);
      }
    }
  };
  // Calls from(squares) with the squares the last man (of the row's men)
  // un-moves from onto the bits of `holding`, as many calls for a square as
  // un-moves reach it: a piece's for each bit, a pawn's single steps back
  // and its double ones.
  const Kind lastKind = menOf.kinds[men - 1];
  const bool lastWhite = menOf.white[men - 1];
  auto forEachLastBack = [&](std::uint64_t holding, const int* squares, Bitboard occupied, auto&& from) {
    const Bitboard free = ~occupied;
    if (lastKind != Kind::Pawn) {
      // With the White king on the long diagonal and the other men their
      // own mirror image in it (on it, or men alike trading squares), a
      // square above it is numbered as its mirror image.
      bool fold = !numbering.pawns && OnLongDiagonal(squares[0]);
      for (int i = 1; i < men - 1 && fold; ++i) {
        bool matched = false;
        for (int j = 1; j < men - 1 && !matched; ++j)
          matched = menOf.kinds[j] == menOf.kinds[i] && menOf.white[j] == menOf.white[i] &&
                    squares[j] == SquareImage[1][static_cast<std::size_t>(squares[i])];
        fold = matched;
      }
      for (std::uint64_t x = holding; x; x &= x - 1) {
        const Bitboard back = AttacksOf(lastKind, __builtin_ctzll(x), occupied) & free;
        from(fold ? (back & LowerHalfMask) | FlipDiagonal(back & ~LowerHalfMask) : back);
      }
      return;
    }
    constexpr Bitboard kRanks2To7 = 0x00ffffffffffff00ull, kRank4 = 0x00000000ff000000ull,
                       kRank5 = 0x000000ff00000000ull;
    const Bitboard holds = holding << lastBase;
    if (lastWhite) {
      from((holds >> 8) & free & kRanks2To7);
      if (!pawnsFaceToFace) from((((holds & kRank4) >> 8 & free) >> 8) & free);
    } else {
      from((holds << 8) & free & kRanks2To7);
      if (!pawnsFaceToFace) from((((holds & kRank5) << 8 & free) << 8) & free);
    }
  };
  // Where both sides have pawns, the side's pawns on their fourth rank,
  // whose double steps back the rows leave out.
  auto doublesOf = [&](const int* squares, bool white) {
    std::uint32_t doubles = 0;
    for (int j = 2; j < men && pawnsFaceToFace; ++j)
      if (menOf.white[j] == white && menOf.kinds[j] == Kind::Pawn && (squares[j] >> 3) == (white ? 3 : 4))
        doubles |= 1u << j;
    return doubles;
  };
  // Whether the side has men that `rowMen` leaves out.
  auto moreMen = [&](bool white, std::uint32_t rowMen) {
    for (int j = 0; j < men; ++j)
      if (menOf.white[j] == white && !((rowMen >> j) & 1)) return true;
    return false;
  };
  // After a row's rows before: goes back one position at a time from each
  // number of the row in `held` (bits of the last man's digits, the row's
  // men on `squares`) with what the rows left out, the side's men outside
  // `rowMen` (a symmetry) or else its pawns' double steps (doublesOf);
  // goBack(index, squares, only, doubles) as the passes' own.
  auto restOneAtATime = [&](std::uint64_t base, std::uint64_t held, int* squares, bool white, std::uint32_t rowMen,
                            auto&& goBack) {
    const bool others = moreMen(white, rowMen);
    if (!others && !pawnsFaceToFace) return;
    for (std::uint64_t x = held; x; x &= x - 1) {
      const int last = __builtin_ctzll(x);
      squares[men - 1] = last + lastBase;
      if (others) goBack(base + static_cast<std::uint64_t>(last), squares, ~rowMen, false);
      else if (const std::uint32_t doubles = doublesOf(squares, white))
        goBack(base + static_cast<std::uint64_t>(last), squares, doubles, true);
    }
  };

  // A pass whose un-moves are all Black's is split into units that they
  // never leave (BlackMoveSplit), each unit's numbers written by one
  // worker alone.
  const BlackMoveSplit blackMoves(numbering, m, kPageBits);
  // Runs work(slot, runs) over every number as ParallelFor does: runs(f)
  // calls f(begin, end) for each run of numbers of the worker's chunk, or
  // where `owned` of its unit.
  auto split = [&](bool owned, int workers, auto&& work) {
    if (!owned || workers <= 1) {
      ParallelFor(count, workers, [&](int slot, std::uint64_t begin, std::uint64_t end) {
        work(slot, [&](auto&& numbers) { numbers(begin, end); });
      });
      return;
    }
    ParallelFor(
        blackMoves.units, workers,
        [&](int slot, std::uint64_t first, std::uint64_t last) {
          work(slot, [&](auto&& numbers) {
            for (std::uint64_t u = first; u < last; ++u) blackMoves.ForEachRun(u, numbers);
          });
        },
        1);
  };

  // The passes: wins in k moves from the losses in k - 1, then the losses in
  // k from the wins in k.
  stopIfTooDeep();
  std::atomic<int> tooDeepWin{0};
  for (int k = 1;; ++k) {
    for (auto& n : winsFound) n = 0;
    const bool beyond = k > kMaxWin;
    if (onPhase) onPhase("pass " + std::to_string(k));
    std::atomic<bool> changed{false};
    for (int side = 0; side < 2; ++side) {  // the side mated in k - 1 moves
      const bool mover = side == 1;           // the side that moved into it
      Cells& won = table.cells[mover ? 0 : 1];
      const Value lostBefore = static_cast<Value>(kLost + k - 1);
      // Once the winner has far fewer positions open than there are losses
      // to go back from, each open position looks at its own moves instead:
      // the same positions are found, from fewer reads. Going back by rows
      // (byRows) works a row of losses at a time, looking forward a
      // position at a time: an open position looked at then costs about as
      // much as eight losses gone back from (KQRKN, KQQKP and KQQRK took
      // their least between six and twelve); going back a loss at a time,
      // about one (KBNNK, KRBBK). (A few losses are gone back from sooner
      // than the open positions are counted.)
      const std::uint64_t forwardCost = byRows ? 8 : 1;
      const std::uint64_t losses = lossesHolding(side, lostBefore);
      if (winPasses == WinPasses::kForward ||
          (winPasses == WinPasses::kFewer && losses > count / 4096 &&
           undecided(mover ? 0 : 1) * forwardCost < losses)) {
        const Cells& lost = table.cells[side];
        // Each worker writes only the numbers of its chunks.
        plainStores = true;
        ParallelFor(count, threads, [&](int, std::uint64_t begin, std::uint64_t end) {
          const int wonSide = mover ? 0 : 1;
          std::uint64_t wins = 0;  // found here, all in k
          auto win = [&](std::uint64_t q) {
            if (beyond) {  // a mate in 128 moves: no cell holds it
              if (Open(won[q])) tooDeepWin.store(k, std::memory_order_relaxed);
              return;
            }
            won[q] = static_cast<Value>(k);
            settle(wonSide, q);
            open[wonSide][q] = 0;
            note(wonSide, q, static_cast<Value>(k));
            ++wins;
          };
          // One position's moves: where each leads, and the pawn's square
          // after a double step (else -1). Those of the last position are
          // read while this one's cells are fetched.
          struct Moves {
            std::uint64_t from = 0;
            int count = -1;  // none yet
            std::uint64_t to[kMaxMoves];
            int doubleStep[kMaxMoves];
          };
          Moves moves[2];
          auto decide = [&](const Moves& m) {
            for (int j = 0; j < m.count; ++j) {
              const std::uint64_t r = m.to[j];
              if (lost[r] != lostBefore || !isSettled(side, r)) continue;
              if (Value best; m.doubleStep[j] >= 0 && epChance(r, side, m.doubleStep[j], best)) {
                // The double step lets the capture in: a win only if the
                // capture loses too, and in the longer of the two.
                if (!IsLoss(best)) continue;
                if (const int depth = best - kLost + 1; depth > k) {
                  {
                    std::lock_guard lock(deferLock);
                    deferred[wonSide][static_cast<std::size_t>(depth)].push_back(m.from);
                  }
                  waitFor(depth);
                  continue;
                }
              }
              win(m.from);
              return;
            }
          };
          Placement p{&menOf, {}, men, like, &numbering};
          int now = 0;
          for (std::uint64_t w = begin >> 6; w << 6 < end; ++w) {
            const std::uint64_t first = w << 6;
            std::uint64_t bits = ~Shared(settled[wonSide][w]).load(std::memory_order_relaxed);
            if (first < begin) bits &= ~std::uint64_t{0} << (begin - first);
            if (end - first < 64) bits &= (std::uint64_t{1} << (end - first)) - 1;
            for (; bits; bits &= bits - 1) {
              const std::uint64_t q = first + static_cast<std::uint64_t>(__builtin_ctzll(bits));
              if (const Value v = won[q]; IsWin(v) && v <= k) continue;
              numbering.Squares(q, p.sq);
              Moves& m = moves[now];
              m.from = q;
              m.count = 0;
              ForEachQuietMove(p, mover, [&](int i, int to) {
                const std::uint64_t r = NumberAfter(p, q, i, to);
                __builtin_prefetch(&lost[r]);
                m.to[m.count] = r;
                m.doubleStep[m.count++] =
                    pawnsFaceToFace && menOf.kinds[i] == Kind::Pawn && std::abs(to - p.sq[i]) == 16 ? to : -1;
              });
              now ^= 1;
              decide(moves[now]);
            }
          }
          decide(moves[now ^ 1]);
          if (wins) {
            winsFound[wonSide].fetch_add(wins, std::memory_order_relaxed);
            changed.store(true, std::memory_order_relaxed);
          }
        });
        plainStores = alone;
      } else {
        const bool owned = !mover && blackMoves.units;
        const bool plain = alone || owned || losses < kFew;
        plainStores = plain;
        split(owned, losses < kFew ? 1 : threads, [&](int, auto&& runs) {
          std::uint64_t wins = 0;  // found here, all in k
          Pipeline pipeline;
          const int wonSide = mover ? 0 : 1;
          auto mark = [&](std::uint64_t q) {
            if (isSettled(wonSide, q)) return;
            auto c = Shared(won[q]);
            Value now = c.load(std::memory_order_relaxed);
            if (beyond) {  // a mate in 128 moves: no cell holds it
              if (Open(now)) tooDeepWin.store(k, std::memory_order_relaxed);
              return;
            }
            if (plain) {
              if (Open(now) || (IsWin(now) && now > k)) {
                won[q] = static_cast<Value>(k);
                settle(wonSide, q);
                open[wonSide][q] = 0;
                note(wonSide, q, static_cast<Value>(k));
                ++wins;
              }
              return;
            }
            // Other workers of this pass write only k into the cell, so two
            // that find it open at once write the same (and count it twice:
            // the counts only steer the passes). Its settled bit is left to
            // the losses' pass of k, which sets the bit of every cell in k,
            // as it does for the wins a capture gave in the setup; until
            // then the cell turns the others away. A locked OR here, on a
            // word that other workers' numbers share, held each worker on
            // its miss (a twentieth of KQRKR KRBKR KBNKN on 15 threads).
            if (!(Open(now) || (IsWin(now) && now > k))) return;
            c.store(static_cast<Value>(k), std::memory_order_relaxed);
            Shared(open[wonSide][q]).store(0, std::memory_order_relaxed);
            note(wonSide, q, static_cast<Value>(k));
            ++wins;
          };
          // Goes back from one loss, with the men in `only` (`doubles`: their
          // double steps alone).
          auto goBack = [&](std::uint64_t index, const int* squares, std::uint32_t only, bool doubles = false) {
            Placement p{&menOf, {}, men, like, &numbering};
            std::copy(squares, squares + men, p.sq);
            ForEachUnmove(
                p, mover,
                [&](int i, int from) {
                  if (doubles && std::abs(from - p.sq[i]) != 16) return;
                  const std::uint64_t q = NumberAfter(p, index, i, from);
                  if (Value best; pawnsFaceToFace && doubleStep(p, i, from) && epChance(index, side, p.sq[i], best)) {
                    // The double step lets the capture in: a win only if the
                    // capture loses too, and in the longer of the two.
                    if (!IsLoss(best)) return;
                    if (const int depth = best - kLost + 1; depth > k) {
                      {
                        std::lock_guard lock(deferLock);
                        deferred[wonSide][static_cast<std::size_t>(depth)].push_back(q);
                      }
                      waitFor(depth);
                      return;
                    }
                  }
                  pipeline.Add(q, &settled[wonSide][q >> 6], &won[q]);
                },
                only);
            pipeline.Next(mark);
          };
          // A row's un-moves are worked in three steps, a row of losses
          // apart: their settled words fetched; the numbers those leave
          // open kept and their cells fetched; those marked. Most rows
          // before are settled all through (seven in eight of KRPKR's), and
          // their cells are never fetched. [rowsNext] the row being found.
          struct RowsBefore {
            RowBefore rows[kMaxMoves + 1];  // and the last man's, in the row itself
            int count = 0;
          };
          constexpr int kSteps = 3;
          RowsBefore rowsBefore[kSteps];
          int rowsNext = 0, rowsHeld = 0;
          // The numbers a row before leaves open, their cells fetched.
          auto keepOpen = [&](RowsBefore& held) {
            int kept = 0;
            for (int r = 0; r < held.count; ++r) {
              const RowBefore& row = held.rows[r];
              if (const std::uint64_t reach = row.reach & ~rowBits(settled[wonSide].data(), row.base)) {
                __builtin_prefetch(&won[row.base], 1);
                // A win zeroes its counter too: fetched alongside on one
                // thread (on several the bandwidth went short: KBNKN's pass
                // took 6% longer on 15).
                if (alone) __builtin_prefetch(&open[wonSide][row.base], 1);
                held.rows[kept++] = {row.base, reach};
              }
            }
            held.count = kept;
          };
          auto markRows = [&](const RowsBefore& held) {
            for (int r = 0; r < held.count; ++r)
              for (std::uint64_t reach = held.rows[r].reach; reach; reach &= reach - 1)
                mark(held.rows[r].base + static_cast<std::uint64_t>(__builtin_ctzll(reach)));
          };
          // The rows held, oldest first, each taken a step on.
          auto stepRows = [&] {
            if (rowsHeld == kSteps) markRows(rowsBefore[rowsNext]);
            if (rowsHeld) keepOpen(rowsBefore[(rowsNext + kSteps - 1) % kSteps]);
          };
          runs([&](std::uint64_t begin, std::uint64_t end) {
            if (!byRows) {
              forEachHolding(side, lostBefore, begin, end, [&](std::uint64_t index) {
                int squares[kMaxMen];
                numbering.Squares(index, squares);
                goBack(index, squares, ~0u);
              });
            } else {
              // A row of losses at once, as in the loss passes.
              forEachRow(side, lostBefore, begin, end,
                         [&](std::uint64_t base, std::uint64_t held, int* squares, Bitboard occupied) {
                const std::uint32_t rowMen = rowMenOf(squares, mover, false);
                // The rows before, their settled words fetched while the
                // next rows' are found.
                stepRows();
                RowsBefore& now = rowsBefore[rowsNext];
                now.count = 0;
                forEachRowBefore(base, held, squares, rowMen, occupied, [&](std::uint64_t before, std::uint64_t reach) {
                  __builtin_prefetch(&settled[wonSide][before >> 6]);
                  now.rows[now.count++] = {before, reach};
                });
                if ((rowMen >> (men - 1)) & 1) {
                  Bitboard back = 0;
                  forEachLastBack(held, squares, occupied, [&](Bitboard from) { back |= from; });
                  __builtin_prefetch(&settled[wonSide][base >> 6]);
                  now.rows[now.count++] = {base, back >> lastBase};
                }
                rowsNext = (rowsNext + 1) % kSteps;
                rowsHeld = std::min(rowsHeld + 1, kSteps);
                restOneAtATime(base, held, squares, mover, rowMen, goBack);
              });
            }
          });
          for (; rowsHeld; --rowsHeld) {
            RowsBefore& oldest = rowsBefore[(rowsNext + kSteps - rowsHeld) % kSteps];
            if (rowsHeld == 1) keepOpen(oldest);  // the newest: its words fetched only
            markRows(oldest);
          }
          pipeline.Finish(mark);
          if (wins) {
            winsFound[wonSide].fetch_add(wins, std::memory_order_relaxed);
            changed.store(true, std::memory_order_relaxed);
          }
        });
        plainStores = alone;
      }
      const int wonSide = mover ? 0 : 1;
      for (const std::uint64_t q : deferred[wonSide][static_cast<std::size_t>(k)]) {
        if (isSettled(wonSide, q)) continue;
        const Value now = won[q];
        if (beyond) {
          if (Open(now)) tooDeepWin = k;
        } else if (Open(now) || (IsWin(now) && now > k)) {
          won[q] = static_cast<Value>(k);
          settle(wonSide, q);
          open[wonSide][q] = 0;
          note(wonSide, q, static_cast<Value>(k));
          ++winsFound[wonSide];
          changed = true;
        }
      }
    }
    for (int side = 0; side < 2 && !beyond; ++side) {  // the side that wins in k moves
      const bool mover = side == 1;           // the side that moved into the win
      const int moverSide = mover ? 0 : 1;
      Cells& candidates = table.cells[moverSide];
      const bool few = k > captureWinsUpTo[side] && winsFound[side].load() < kFew;
      // Where the last man is the winner's, the loser's un-moves reach
      // the rows before, a few counters of each (KRNKQ with Black winning:
      // those of White's king, rook and knight): each word of counters is
      // counted down with one locked subtraction, no row's lock to fetch
      // and let go. Where it is the loser's, its own rows take many at
      // once, under the lock. One way for the whole pass.
      // Black's un-moves, or one worker: plain stores, no row's lock.
      const bool owned = !mover && blackMoves.units;
      const bool plain = alone || owned || few;
      const bool locked = rowLocked && !plain;
      const bool byWords = locked && menOf.white[men - 1] != mover;
      plainStores = plain;
      split(owned, few ? 1 : threads, [&](int slot, auto&& runs) {
        bool any = false;
        int deepest = 0;
        Pipeline pipeline;
        // The last open move of the position found lost.
        auto loseNow = [&](std::uint64_t q) {
          settle(moverSide, q);
          const int depth = lossDepth(moverSide, q, k);
          const Value lost = lossValue(depth);
          Shared(candidates[q]).store(lost, std::memory_order_relaxed);
          countLoss(slot, moverSide, lost);
          note(moverSide, q, lost);
          any = true;
          deepest = std::max(deepest, depth);
        };
        // The positions found lost in a row (its base, their bits) wait in a
        // ring for a few more while their cells and settled words are
        // fetched: each was a miss, one after another.
        struct Lost {
          std::uint64_t base, bits;
        };
        constexpr int kRing = 8;
        Lost ring[kRing];
        int ringNext = 0, ringHeld = 0;
        auto loseAll = [&](const Lost& l) {
          for (std::uint64_t bits = l.bits; bits; bits &= bits - 1)
            loseNow(l.base + static_cast<std::uint64_t>(__builtin_ctzll(bits)));
        };
        auto loseRow = [&](std::uint64_t base, std::uint64_t bits) {
          const std::uint64_t first = base + static_cast<std::uint64_t>(__builtin_ctzll(bits));
          __builtin_prefetch(&candidates[first], 1);
          __builtin_prefetch(&settled[moverSide][first >> 6], 1);
          if (ringHeld == kRing) loseAll(ring[ringNext]);
          else ++ringHeld;
          ring[ringNext] = {base, bits};
          ringNext = (ringNext + 1) % kRing;
        };
        auto lose = [&](std::uint64_t q) { loseRow(q, 1); };
        auto take = [&](std::uint64_t q) {
          // A position settled, or won by a capture in the setup, has no
          // open moves (a win found by a pass zeroes them): the counter
          // alone tells, one line from memory for each un-move.
          std::uint8_t& moves = open[moverSide][q];
          if (plain) {
            if (moves == 0 || moves-- != 1) return;
          } else if (!locked) {
            auto shared = Shared(moves);
            if (shared.load(std::memory_order_relaxed) == 0) return;
            if (shared.fetch_sub(1, std::memory_order_relaxed) != 1) return;  // moves are left that do not lose yet
          } else if (byWords) {
            // The word of eight counters that holds it.
            auto* word = reinterpret_cast<CounterWord*>(open[moverSide].data() + (q & ~std::uint64_t{7}));
            const int shift = 8 * static_cast<int>(q & 7);
            if (!((__atomic_load_n(word, __ATOMIC_RELAXED) >> shift) & 0xff)) return;
            const std::uint64_t after = __atomic_sub_fetch(word, std::uint64_t{1} << shift, __ATOMIC_RELAXED);
            if ((after >> shift) & 0xff) return;  // moves are left that do not lose yet
          } else {
            if (Shared(moves).load(std::memory_order_relaxed) == 0) return;
            const std::uint64_t row = rowOf(q);
            lockRow(row);
            // Others read the counter unlocked, to pass by those at 0.
            auto shared = Shared(moves);
            const std::uint8_t before = shared.load(std::memory_order_relaxed);
            if (before) shared.store(static_cast<std::uint8_t>(before - 1), std::memory_order_relaxed);
            unlockRow(row);
            if (before != 1) return;  // moves are left that do not lose yet
          }
          lose(q);
        };
        // Takes `moves` un-moves off the counters of the row from `row`
        // (moves[x] 0 past its end).
        auto countDown = [&](std::uint64_t row, const std::uint8_t* moves) {
          std::uint8_t* counters = open[moverSide].data() + row;
          if (!plain && !locked) {
            for (std::uint64_t some = RowHolding(moves, 0) ^ ~std::uint64_t{0}; some; some &= some - 1) {
              const int x = __builtin_ctzll(some);
              auto shared = Shared(counters[x]);
              if (shared.load(std::memory_order_relaxed) == 0) continue;
              if (shared.fetch_sub(moves[x], std::memory_order_relaxed) == moves[x])
                lose(row + static_cast<std::uint64_t>(x));
            }
            return;
          }
          std::uint64_t lost;
          if (byWords) {
            lost = CountDownShared(counters, moves);
          } else {
            if (locked) lockRow(rowOf(row));
            lost = CountDown(counters, moves, lastRadix);
            if (locked) unlockRow(rowOf(row));
          }
          if (lost) loseRow(row, lost);
        };
        // Takes one un-move off the counters of a row that `reach` marks.
        auto countDownOnce = [&](std::uint64_t row, std::uint64_t reach) {
          if (!plain && !locked) {
            for (; reach; reach &= reach - 1) take(row + static_cast<std::uint64_t>(__builtin_ctzll(reach)));
            return;
          }
          std::uint8_t moves[64];
          for (int part = 0; part < 8; ++part) {
            const std::uint64_t bytes = kBytesOf[(reach >> (8 * part)) & 0xff];
            std::memcpy(moves + 8 * part, &bytes, 8);
          }
          countDown(row, moves);
        };
        // A row's un-moves counted down one row of wins later, their
        // counters fetched meanwhile: [rowsNext] the row being found.
        struct RowsBefore {
          RowBefore rows[kMaxMoves];
          int count = 0;
          bool lastBack = false;  // and the last man's, from the row itself
          std::uint64_t base = 0;
          std::uint8_t moves[64];
        };
        RowsBefore rowsBefore[2];
        int rowsNext = 0;
        bool rowsHeld = false;
        auto countDownRows = [&](const RowsBefore& held) {
          if (held.lastBack) countDown(held.base, held.moves);
          for (int r = 0; r < held.count; ++r) countDownOnce(held.rows[r].base, held.rows[r].reach);
        };
        // Goes back from one win, with the men in `only` (`doubles`: their
        // double steps alone).
        auto goBack = [&](std::uint64_t index, const int* squares, std::uint32_t only, bool doubles = false) {
          Placement p{&menOf, {}, men, like, &numbering};
          std::copy(squares, squares + men, p.sq);
          const bool repeats = MayRepeatNumbers(p, mover);
          ForEachUnmove(
              p, mover,
              [&](int i, int from) {
                if (doubles && std::abs(from - p.sq[i]) != 16) return;
                const std::uint64_t q = NumberAfter(p, index, i, from);
                // A double step whose capture en passant wins as quickly is
                // counted at the capture's pass.
                if (Value best; pawnsFaceToFace && doubleStep(p, i, from) && epChance(index, side, p.sq[i], best) &&
                                IsWin(best) && best <= k)
                  return;
                if (repeats && pipeline.Holds(q)) return;
                if (locked && !byWords) pipeline.Add(q, &open[moverSide][q], &rowLocks[rowOf(q)]);
                else pipeline.Add(q, &open[moverSide][q]);
              },
              only);
          pipeline.Next(take);
        };
        runs([&](std::uint64_t begin, std::uint64_t end) {
          if (!byRows) {
            forEachHolding(side, static_cast<Value>(k), begin, end, [&](std::uint64_t index) {
              // A win by a capture set in the setup is final at its own pass.
              if (!isSettled(side, index)) settle(side, index);
              int squares[kMaxMen];
              numbering.Squares(index, squares);
              goBack(index, squares, ~0u);
            });
          } else {
            // A row: the numbers of one placement of the other men, the
            // last man on each square. Going back with a piece of the loser
            // other than the White king, or the last man, changes its digit
            // alone, the same for the whole row: its un-moves are worked for
            // every win of the row at once (where the last man stands in the
            // way, or on the square, the win is left out). An un-move into
            // a position with the winner's king struck counts down a number
            // of no position, whose counter is 0 and stays so.
            forEachRow(side, static_cast<Value>(k), begin, end,
                       [&](std::uint64_t base, std::uint64_t wins, int* squares, Bitboard occupied) {
              setRowBits(settled[side].data(), base, wins);
              const std::uint32_t rowMen = rowMenOf(squares, mover, true);
              // The rows before, fetched while the next row's are found.
              RowsBefore& now = rowsBefore[rowsNext];
              now.count = 0;
              forEachRowBefore(base, wins, squares, rowMen, occupied, [&](std::uint64_t before, std::uint64_t reach) {
                __builtin_prefetch(&open[moverSide][before], 1);
                now.rows[now.count++] = {before, reach};
              });
              // The last man goes back within the row: each square it could
              // have come from, as many times as wins it reaches.
              now.lastBack = (rowMen >> (men - 1)) & 1;
              if (now.lastBack) {
                std::uint64_t sums[8] = {};
                forEachLastBack(wins, squares, occupied, [&](Bitboard from) {
                  const std::uint64_t back = from >> lastBase;
                  for (int part = 0; part < 8; ++part) sums[part] += kBytesOf[(back >> (8 * part)) & 0xff];
                });
                std::memcpy(now.moves, sums, sizeof now.moves);
                now.base = base;
                __builtin_prefetch(&open[moverSide][base], 1);
              }
              rowsNext ^= 1;
              if (rowsHeld) countDownRows(rowsBefore[rowsNext]);
              rowsHeld = true;
              // The loser's other men (where a symmetry left them out of the
              // rows) or double steps, one win at a time.
              restOneAtATime(base, wins, squares, mover, rowMen, goBack);
            });
          }
        });
        if (rowsHeld) countDownRows(rowsBefore[rowsNext ^ 1]);
        pipeline.Finish(take);
        for (; ringHeld; --ringHeld) loseAll(ring[(ringNext + kRing - ringHeld) % kRing]);
        if (deepest > k) waitFor(deepest + 1);
        if (any) changed.store(true, std::memory_order_relaxed);
      });
      plainStores = alone;
      // Double steps into a capture en passant that wins in k: the move
      // loses, unless the position after it (without the right) was found
      // won sooner, which counted it then.
      for (const std::uint64_t key : epWins[side][static_cast<std::size_t>(k)]) {
        const std::uint64_t index = key >> 6;
        const int at = static_cast<int>(key & 63);
        if (const Value v = table.cells[side][index]; IsWin(v) && v < k) continue;
        Placement p{&menOf, {}, men, like, &numbering};
        numbering.Squares(index, p.sq);
        const int pawn = p.ManOn(at);
        const std::uint64_t q = NumberAfter(p, index, pawn, at + (mover ? -16 : 16));
        if (isSettled(moverSide, q) || !Open(candidates[q])) continue;
        if (open[moverSide][q]-- != 1) continue;
        settle(moverSide, q);
        const int depth = lossDepth(moverSide, q, k);
        candidates[q] = lossValue(depth);
        countLoss(0, moverSide, candidates[q]);
        note(moverSide, q, candidates[q]);
        if (depth > k) waitFor(depth + 1);
        changed = true;
      }
    }
    stopIfTooDeep();
    if (const int depth = tooDeepWin.load())
      throw std::runtime_error(m.Name() + ": a mate in " + std::to_string(depth) + " moves, deeper than a cell holds (" +
                               std::to_string(kMaxWin) + ")");
    // Pass 128 only looks for a win a cell could not hold.
    if ((!changed && k >= pending) || beyond) break;
  }
  for (auto& side : open) Counts().swap(side);
  // The positions left open are draws: the depths of their captures into
  // a loss go from their cells.
  for (int side = 0; side < 2; ++side)
    ParallelFor(intoWin[side].size(), threads, [&](int, std::uint64_t begin, std::uint64_t end) {
      for (std::uint64_t w = begin; w < end; ++w)
        for (std::uint64_t left = intoWin[side][w] & ~settled[side][w]; left; left &= left - 1)
          table.cells[side][w * 64 + static_cast<std::uint64_t>(__builtin_ctzll(left))] = kDraw;
    }, 1 << 12);
  for (auto& side : intoWin) Bits().swap(side);

  BuildReport r;
  r.name = m.Name();
  std::mutex reportLock;
  for (int side = 0; side < 2; ++side)
    ParallelFor(count, threads, [&](int, std::uint64_t begin, std::uint64_t end) {
      // The draws (0), the losses (128 up) and the longest win (the
      // highest below 128) among the cells (a number of no position holds
      // 0, and is taken off the draws), then the first cell of the longest
      // win.
      const Value* cells = table.cells[side].data();
      std::uint64_t zeros = 0, losses = 0;
      int longest = 0;
      std::uint64_t index = begin;
#ifdef __SSE2__
      {
        const __m128i zero = _mm_setzero_si128();
        __m128i highest = zero;
        for (; index + 16 <= end; index += 16) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + index));
          zeros += static_cast<std::uint64_t>(__builtin_popcount(
              static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))));
          const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
          losses += static_cast<std::uint64_t>(__builtin_popcount(high));
          // Each byte below 128 as it is, those above as 0: the highest is
          // the longest win.
          highest = _mm_max_epu8(highest, _mm_andnot_si128(_mm_cmplt_epi8(v, zero), v));
        }
        alignas(16) std::uint8_t most[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(most), highest);
        for (const std::uint8_t m : most) longest = std::max(longest, static_cast<int>(m));
      }
#endif
      for (; index < end; ++index) {
        const Value v = cells[index];
        zeros += v == kDraw;
        losses += IsLoss(v);
        if (IsWin(v)) longest = std::max(longest, static_cast<int>(v));
      }
      std::uint64_t noPosition = 0;
      for (std::uint64_t at = begin; at < end;) {
        const std::uint64_t word = none[side][at >> 6] >> (at & 63);
        const std::uint64_t bits = std::min<std::uint64_t>(64 - (at & 63), end - at);
        noPosition += static_cast<std::uint64_t>(__builtin_popcountll(bits == 64 ? word : word & ((std::uint64_t{1} << bits) - 1)));
        at += bits;
      }
      const std::uint64_t positions = end - begin - noPosition;
      const std::uint64_t draws = zeros - noPosition, wins = end - begin - zeros - losses;
      std::uint64_t longestAt = 0;
      if (longest)
        longestAt = static_cast<std::uint64_t>(
            static_cast<const Value*>(std::memchr(cells + begin, longest, static_cast<std::size_t>(end - begin))) - cells);
      std::lock_guard lock(reportLock);
      r.positions += positions;
      r.wins[side] += wins;
      r.losses[side] += losses;
      r.draws[side] += draws;
      // The example is the first position of the longest mate.
      if (longest > r.longest[side] || (longest && longest == r.longest[side] && longestAt < r.longestAt[side]))
        r.longest[side] = longest, r.longestAt[side] = longestAt;
    });
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  reports_.push_back(r);
}

}  // namespace engine
