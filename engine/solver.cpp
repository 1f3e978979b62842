#include "engine/solver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "movegen/fastsets.h"
#include "prepares/attacks.h"
#include "prepares/board.h"
#include "prepares/numbering.h"

namespace engine {

namespace {

// The White king's squares after folding: a1 b1 c1 d1 b2 c2 d2 c3 d3 d4.
constexpr std::array<int, 10> kTriangle = {0, 1, 2, 3, 9, 10, 11, 18, 19, 27};

struct Folding {
  std::array<int, 64> slot{};  // the triangle's squares: 0..9, else -1
  std::array<int, 64> kind{};  // the symmetry that brings a White king there
  Folding() {
    slot.fill(-1);
    for (int i = 0; i < 10; ++i) slot[kTriangle[i]] = i;
    for (int sq = 0; sq < 64; ++sq)
      for (int k = 0; k < 8; ++k)
        if (slot[SquareImage[k][sq]] >= 0) {
          kind[sq] = k;
          break;
        }
  }
};
const Folding kFold;

void PrepareOnce() {
  static std::once_flag once;
  std::call_once(once, [] { PrepareTables(); });
}

inline Bitboard Bit(int sq) { return Bitboard{1} << sq; }

inline Bitboard AttacksOf(Kind kind, int sq, Bitboard occupied) {
  switch (kind) {
    case Kind::King: return fast::King[sq];
    case Kind::Queen: return fast::Attacks<PieceKind::Queen>(sq, occupied);
    case Kind::Rook: return fast::Attacks<PieceKind::Rook>(sq, occupied);
    case Kind::Bishop: return fast::Attacks<PieceKind::Bishop>(sq, occupied);
    case Kind::Knight: return fast::Knight[sq];
  }
  return 0;
}

// A placement of a material's men while it is solved; a taken man stands on
// square -1.
struct Placement {
  const Material* material;
  int sq[kMaxMen];
  int men;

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
  // Whether the side's king is attacked. A slider's rays are traced only
  // when it stands on a line with the king.
  bool InCheck(bool white) const {
    const int k = sq[white ? 0 : 1];
    const Bitboard king = Bit(k);
    Bitboard occupied = 0;
    bool occupiedKnown = false;
    for (int i = 0; i < men; ++i) {
      const int s = sq[i];
      if (s < 0 || material->white[i] == white) continue;
      const Kind kind = material->kinds[i];
      if (kind == Kind::King || kind == Kind::Knight) {
        if (AttacksOf(kind, s, 0) & king) return true;
        continue;
      }
      const int df = (s & 7) - (k & 7), dr = (s >> 3) - (k >> 3);
      const bool straight = df == 0 || dr == 0, diagonal = df == dr || df == -dr;
      if (!((straight && kind != Kind::Bishop) || (diagonal && kind != Kind::Rook))) continue;
      if (!occupiedKnown) occupied = Occupied(), occupiedKnown = true;
      if (AttacksOf(kind, s, occupied) & king) return true;
    }
    return false;
  }
  int ManOn(int square) const {
    for (int i = 0; i < men; ++i)
      if (sq[i] == square) return i;
    return -1;
  }
};

// Calls move(i, to, taken) for every legal move of the side: man i to
// `to`, taking man `taken` (or -1), with the move made on the placement
// (the taken man on square -1); it is taken back after each. Stops when
// move returns false.
template <class Move>
void ForEachMove(Placement& p, bool white, Move&& move) {
  const Bitboard own = p.Side(white), enemyKing = Bit(p.sq[white ? 1 : 0]);
  const Bitboard occupied = p.Occupied();
  for (int i = 0; i < p.men; ++i) {
    if (p.material->white[i] != white) continue;
    const int from = p.sq[i];
    for (Bitboard to = AttacksOf(p.material->kinds[i], from, occupied) & ~own & ~enemyKing; to; to &= to - 1) {
      const int t = __builtin_ctzll(to);
      const int taken = p.ManOn(t);
      p.sq[i] = t;
      if (taken >= 0) p.sq[taken] = -1;
      const bool more = p.InCheck(white) || move(i, t, taken);
      p.sq[i] = from;
      if (taken >= 0) p.sq[taken] = t;
      if (!more) return;
    }
  }
}

// Calls unmove(i, from) for every square `from` man i of the side could
// have come from without a capture (for pieces, the squares it reaches).
template <class Unmove>
void ForEachUnmove(const Placement& p, bool white, Unmove&& unmove) {
  const Bitboard occupied = p.Occupied();
  for (int i = 0; i < p.men; ++i) {
    if (p.material->white[i] != white) continue;
    for (Bitboard from = AttacksOf(p.material->kinds[i], p.sq[i], occupied) & ~occupied; from; from &= from - 1)
      unmove(i, __builtin_ctzll(from));
  }
}


// Runs work(slot, begin, end) over [0, count) in chunks handed out to
// `threads` workers as each finishes its last; slot tells the worker.
template <class Work>
void ParallelFor(std::uint64_t count, int threads, Work&& work) {
  constexpr std::uint64_t kChunk = 1 << 16;
  if (threads <= 1 || count <= kChunk) {
    work(0, std::uint64_t{0}, count);
    return;
  }
  std::atomic<std::uint64_t> next{0};
  auto worker = [&](int slot) {
    for (;;) {
      const std::uint64_t begin = next.fetch_add(kChunk, std::memory_order_relaxed);
      if (begin >= count) return;
      work(slot, begin, std::min(count, begin + kChunk));
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker, t);
  worker(0);
  for (auto& th : pool) th.join();
}

// Calls found(index) for every index in [begin, end) whose cell holds v.
template <class Found>
void ForEachEqual(const std::vector<Value>& cells, Value v, std::uint64_t begin, std::uint64_t end, Found&& found) {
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

inline bool OnLongDiagonal(int sq) { return (sq & 7) == (sq >> 3); }

// Whether two different moves (or un-moves) of the placement can lead to
// one number: only a mirror in a long diagonal maps one placement onto
// another with all but the two moved men in place, so all but two men
// stand on that diagonal.
bool MayRepeatNumbers(const Placement& p) {
  int main = 0, anti = 0;
  for (int i = 0; i < p.men; ++i) {
    const int sq = p.sq[i];
    main += OnLongDiagonal(sq);
    anti += (sq & 7) + (sq >> 3) == 7;
  }
  return main >= p.men - 2 || anti >= p.men - 2;
}

// The number of the placement `p` (numbered `index`) after man i goes to
// `to`. Moving a man other than the White king keeps the White king in its
// triangle, so only that man's six bits change, unless the king stands on
// the diagonal, where the mirror rule may flip the placement.
inline std::uint64_t NumberAfter(const Placement& p, std::uint64_t index, int i, int to) {
  if (i != 0 && !OnLongDiagonal(p.sq[0]))
    return index ^ (static_cast<std::uint64_t>(p.sq[i] ^ to) << (6 * (p.men - 1 - i)));
  int squares[kMaxMen];
  std::copy(p.sq, p.sq + p.men, squares);
  squares[i] = to;
  return IndexOf(squares, p.men);
}

// Adds `value` to a small set of numbers kept in `seen` (at most `count`).
inline bool AddOnce(std::uint64_t* seen, int& count, std::uint64_t value) {
  for (int j = 0; j < count; ++j)
    if (seen[j] == value) return false;
  seen[count++] = value;
  return true;
}

}  // namespace

std::uint64_t IndexCount(int men) { return std::uint64_t{10} << (6 * (men - 1)); }

std::uint64_t IndexOf(const int* squares, int men) {
  const auto& image = SquareImage[kFold.kind[squares[0]]];
  const int wk = image[squares[0]];
  std::uint64_t index = static_cast<std::uint64_t>(kFold.slot[wk]);
  // With the White king on the diagonal a1-h8, a placement and its mirror
  // in that diagonal are one position: the first man off the diagonal goes
  // below it (Ka1 kc1 Qf2, not Ka1 ka3 Qb6).
  bool mirror = false;
  if ((wk & 7) == (wk >> 3))
    for (int i = 1; i < men; ++i) {
      const int sq = image[squares[i]], file = sq & 7, rank = sq >> 3;
      if (file == rank) continue;
      mirror = file < rank;
      break;
    }
  for (int i = 1; i < men; ++i) {
    const int sq = image[squares[i]];
    index = index << 6 | (mirror ? SquareImage[1][sq] : sq);
  }
  return index;
}

void SquaresOf(std::uint64_t index, int men, int* squares) {
  for (int i = men - 1; i >= 1; --i) {
    squares[i] = static_cast<int>(index & 63);
    index >>= 6;
  }
  squares[0] = kTriangle[index];
}

const Table& Builder::Build(const Material& asked) {
  PrepareOnce();
  const Material material = asked.Canonical() ? asked : asked.Swapped();
  const std::string name = material.Name();
  if (auto found = tables_.find(name); found != tables_.end()) return *found->second;
  auto table = std::make_unique<Table>();
  table->material = material;
  if (!load || !load(material, *table)) {
    for (int i = 2; i < material.Men(); ++i) Build(material.Without(i));
    if (onStart) onStart(name);
    Solve(*table);
  }
  return *tables_.emplace(name, std::move(table)).first->second;
}

const Table& Builder::TableOf(const Material& material) const {
  return *tables_.at((material.Canonical() ? material : material.Swapped()).Name());
}

void Builder::Release(const Material& material) {
  tables_.erase((material.Canonical() ? material : material.Swapped()).Name());
}

Value Builder::ValueOf(const Material& material, const int* squares, bool whiteToMove) const {
  if (material.Canonical()) {
    const Table& t = *tables_.at(material.Name());
    return t.cells[whiteToMove ? 0 : 1][IndexOf(squares, material.Men())];
  }
  // The swapped colouring: Black's men become White's, the side to move
  // changes; without pawns no mirror is needed.
  const Material swapped = material.Swapped();
  int order[kMaxMen];
  int n = 0;
  order[n++] = squares[1];
  order[n++] = squares[0];
  for (bool white : {false, true})
    for (int i = 2; i < material.Men(); ++i)
      if (material.white[i] == white) order[n++] = squares[i];
  const Table& t = *tables_.at(swapped.Name());
  return t.cells[whiteToMove ? 1 : 0][IndexOf(order, n)];
}

void Builder::Solve(Table& table) {
  const auto started = std::chrono::steady_clock::now();
  const Material& m = table.material;
  const int men = m.Men();
  const std::uint64_t count = IndexCount(men);
  for (auto& side : table.cells) side.assign(count, kDraw);
  // For each position not yet decided, the moves of the side to move not yet
  // known to lead to a win of the other side (captures into a draw count
  // for ever); at 0 the position is lost.
  std::vector<std::uint8_t> open[2] = {std::vector<std::uint8_t>(count, 0), std::vector<std::uint8_t>(count, 0)};

  // Where each capture leads: the table of the material without the man,
  // in the colouring it is stored in, and which square goes where in it.
  struct Capture {
    const Table* table = nullptr;
    bool swapped = false;
    int from[kMaxMen] = {};  // the stored order's men, as indices of this material's
    int men = 0;
  } captures[kMaxMen];
  for (int taken = 2; taken < men; ++taken) {
    const Material rest = m.Without(taken);
    Capture& c = captures[taken];
    c.swapped = !rest.Canonical();
    c.table = tables_.at((c.swapped ? rest.Swapped() : rest).Name()).get();
    c.men = men - 1;
    int order[kMaxMen], n = 0;
    for (int i = 0; i < men; ++i)
      if (i != taken) order[n++] = i;
    if (!c.swapped) {
      std::copy(order, order + n, c.from);
    } else {  // Black's king and men become White's
      int k = 0;
      c.from[k++] = 1;
      c.from[k++] = 0;
      for (bool white : {false, true})
        for (int j = 2; j < n; ++j)
          if (rest.white[j] == white) c.from[k++] = order[j];
    }
  }
  // The value of the position after a capture, for the side then to move.
  auto afterCapture = [&](const Placement& p, int taken, bool nextWhite) {
    const Capture& c = captures[taken];
    int squares[kMaxMen];
    for (int i = 0; i < c.men; ++i) squares[i] = p.sq[c.from[i]];
    return c.table->cells[nextWhite != c.swapped ? 0 : 1][IndexOf(squares, c.men)];
  };
  // The longest win of the other side that a capture of the side to move
  // leads to (0: none).
  auto longestCaptureLoss = [&](Placement& p, bool white) {
    int longest = 0;
    ForEachMove(p, white, [&](int, int, int taken) {
      if (taken >= 0) {
        const Value v = afterCapture(p, taken, !white);
        if (IsWin(v)) longest = std::max(longest, static_cast<int>(v));
      }
      return true;
    });
    return longest;
  };

  // Losses whose last quiet move fell before their longest capture into a
  // win: they are lost in that capture's depth, kept here until its pass.
  std::mutex lateLock;
  std::vector<std::uint32_t> late[2][kMaxWin + 1];
  int pending = 0;  // the deepest pass something waits for
  auto addLate = [&](std::vector<std::pair<int, std::uint32_t>>& found, int side) {
    if (found.empty()) return;
    std::lock_guard lock(lateLock);
    for (const auto& [depth, index] : found) {
      late[side][depth].push_back(index);
      pending = std::max(pending, depth);
    }
    found.clear();
  };

  // Setup: illegal placements, mates, stalemates, what captures give, and
  // the moves of each position.
  ParallelFor(count, threads, [&](int, std::uint64_t begin, std::uint64_t end) {
    int deepest = 0;
    std::vector<std::pair<int, std::uint32_t>> found[2];
    for (std::uint64_t index = begin; index < end; ++index) {
      Placement p{&m, {}, men};
      SquaresOf(index, men, p.sq);
      // Numbers that stand for no position of their own (a diagonal mirror)
      // stay illegal, as do men on one square and kings side by side.
      bool distinct = fast::Apart(p.sq[0], p.sq[1]);
      for (int i = 0; i < men && distinct; ++i)
        for (int j = i + 1; j < men; ++j) distinct = distinct && p.sq[i] != p.sq[j];
      distinct = distinct && IndexOf(p.sq, men) == index;
      const bool repeats = distinct && MayRepeatNumbers(p);
      for (int side = 0; side < 2; ++side) {
        const bool white = side == 0;
        Value& cell = table.cells[side][index];
        if (!distinct || p.InCheck(!white)) {
          cell = kIllegal;
          continue;
        }
        bool anyMove = false;
        int captureWin = 0, captureLoss = 0, moves = 0;
        std::uint64_t seen[kMaxMoves];
        int seenCount = 0;
        ForEachMove(p, white, [&](int, int, int taken) {
          anyMove = true;
          if (taken < 0) {
            // Moves into one number (p holds the move made) count once, as
            // the un-moves from that number find this position once.
            if (!repeats || AddOnce(seen, seenCount, IndexOf(p.sq, men))) ++moves;
            return true;
          }
          const Value v = afterCapture(p, taken, !white);
          if (IsLoss(v)) {
            const int win = v - kLost + 1;
            captureWin = captureWin == 0 ? win : std::min(captureWin, win);
          } else if (IsWin(v)) {
            captureLoss = std::max(captureLoss, static_cast<int>(v));
          } else {
            ++moves;  // a capture into a draw: never lost
          }
          return true;
        });
        if (!anyMove) {
          cell = p.InCheck(white) ? kLost : kDraw;
        } else if (captureWin) {
          cell = static_cast<Value>(captureWin);  // a quiet move may mate sooner
          deepest = std::max(deepest, captureWin);
        } else if (moves == 0) {
          found[side].emplace_back(captureLoss, static_cast<std::uint32_t>(index));
        } else {
          open[side][index] = static_cast<std::uint8_t>(moves);
        }
      }
    }
    addLate(found[0], 0);
    addLate(found[1], 1);
    std::lock_guard lock(lateLock);
    pending = std::max(pending, deepest);
  });

  // The passes: wins in k moves from the losses in k - 1, then the losses in
  // k from the wins in k.
  for (int k = 1;; ++k) {
    if (k > kMaxWin) throw std::runtime_error(m.Name() + ": a mate deeper than " + std::to_string(kMaxWin) + " moves");
    std::atomic<bool> changed{false};
    for (int side = 0; side < 2; ++side) {  // the side mated in k - 1 moves
      const bool mover = side == 1;           // the side that moved into it
      std::vector<Value>& won = table.cells[mover ? 0 : 1];
      ParallelFor(count, threads, [&](int, std::uint64_t begin, std::uint64_t end) {
        bool any = false;
        ForEachEqual(table.cells[side], static_cast<Value>(kLost + k - 1), begin, end, [&](std::uint64_t index) {
          Placement p{&m, {}, men};
          SquaresOf(index, men, p.sq);
          ForEachUnmove(p, mover, [&](int i, int from) {
            auto c = Shared(won[NumberAfter(p, index, i, from)]);
            Value now = c.load(std::memory_order_relaxed);
            while (now == kDraw || (IsWin(now) && now > k))
              if (c.compare_exchange_weak(now, static_cast<Value>(k), std::memory_order_relaxed)) {
                any = true;
                break;
              }
          });
        });
        if (any) changed.store(true, std::memory_order_relaxed);
      });
    }
    for (int side = 0; side < 2; ++side) {  // the side that wins in k moves
      const bool mover = side == 1;           // the side that moved into the win
      const int moverSide = mover ? 0 : 1;
      std::vector<Value>& candidates = table.cells[moverSide];
      ParallelFor(count, threads, [&](int, std::uint64_t begin, std::uint64_t end) {
        bool any = false;
        std::vector<std::pair<int, std::uint32_t>> found;
        ForEachEqual(table.cells[side], static_cast<Value>(k), begin, end, [&](std::uint64_t index) {
          Placement p{&m, {}, men};
          SquaresOf(index, men, p.sq);
          const bool repeats = MayRepeatNumbers(p);
          std::uint64_t seen[kMaxMoves];
          int seenCount = 0;
          ForEachUnmove(p, mover, [&](int i, int from) {
            const std::uint64_t q = NumberAfter(p, index, i, from);
            if (Shared(candidates[q]).load(std::memory_order_relaxed) != kDraw) return;
            if (repeats && !AddOnce(seen, seenCount, q)) return;
            if (Shared(open[moverSide][q]).fetch_sub(1, std::memory_order_relaxed) != 1) return;
            // The last move that did not lose: lost in k, or in the longest
            // capture into a win if that is longer.
            Placement before{&m, {}, men};
            SquaresOf(q, men, before.sq);
            const int depth = std::max(k, longestCaptureLoss(before, mover));
            if (depth == k) {
              Shared(candidates[q]).store(static_cast<Value>(kLost + k), std::memory_order_relaxed);
              any = true;
            } else {
              found.emplace_back(depth, static_cast<std::uint32_t>(q));
            }
          });
        });
        addLate(found, moverSide);
        if (any) changed.store(true, std::memory_order_relaxed);
      });
      for (std::uint32_t q : late[moverSide][k]) {
        candidates[q] = static_cast<Value>(kLost + k);
        changed = true;
      }
      std::vector<std::uint32_t>().swap(late[moverSide][k]);
    }
    if (!changed && k >= pending) break;
  }
  for (auto& side : open) std::vector<std::uint8_t>().swap(side);

  BuildReport r;
  r.name = m.Name();
  for (int side = 0; side < 2; ++side)
    for (std::uint64_t index = 0; index < count; ++index) {
      const Value v = table.cells[side][index];
      if (v == kIllegal) continue;
      ++r.positions;
      if (IsWin(v)) {
        ++r.wins[side];
        if (v > r.longest[side]) r.longest[side] = v, r.longestAt[side] = index;
      } else if (IsLoss(v)) {
        ++r.losses[side];
      } else {
        ++r.draws[side];
      }
    }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  reports_.push_back(r);
}

}  // namespace engine
