// The retrograde cycle shared by all endings: alternating White passes (a
// White move into a lost Black-to-move position wins) and Black passes (a
// Black-to-move position all of whose moves lead into won positions is lost).
//
// An ending's rules type describes its raw tables and its move relations:
//   kCells, Wtm(), Btm()               the raw tables
//   kLoop                              how the passes end (see LoopRule)
//   kLoadedWtmDepths                   White-to-move cells hold depths read
//                                      from other tables (Black promotions)
//   kEcho                              the KPK console progress text
//   ThirdUnmoves(i)                    squares White's third man came from
//   kWhiteFourth, FourthUnmoves(i)     the same for a White fourth man
//   kHasBlackMan, BlackManMoves(i),    the squares Black's fourth man may go
//   BlackManUnmoves(i)                 to and may have come from
//   WhiteKing, BlackKing, Third, With..., By...   the index layout
// The kings step back and forth along the same king steps, and Black's man
// moves along exactly the squares its un-moves come from.
//
// The passes never scan the tables for work. A White pass expands the
// Black-to-move cells the last Black pass gave their depth (kept in a bitmap)
// and the cells that held that depth from the setup. A Black pass tests only
// the open Black-to-move predecessors of the White-to-move cells just won
// (the words of NotWonByKing the White pass changed for the king steps, its
// bitmap for the man's moves, and setup cells whose depth is now reached): no
// other Black-to-move cell can have lost its last escape. Every such cell is
// tested, stopping at its first escape; a cell without escape receives
// the depth. This gives the cells and counts of marking escapes from every
// position White has not won and sweeping. It holds from the first Black pass
// on because every open Black-to-move cell of the setup has a legal move, and
// a legal move leads into a White-to-move cell that is 0 or CellCaptured (or
// holds a loaded depth, whose cells are tested when that depth is reached).
//
// Only the cells of the ending's fold are solved (see Fold). A White king
// un-move can leave it: it is read from the image of its target in the fold.
// The log's counts are positions on the whole board: each cell adds its
// weight.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#if defined(__SSE2__) && !defined(QUORVANE_PORTABLE_ROWS)
#include <emmintrin.h>
#endif

#include "endings/phases.h"
#include "prepares/attacks.h"
#include "prepares/cells.h"
#include "prepares/log.h"

enum class LoopRule {
  Plain,  // while the last Black pass gave new depths
  Flag,   // ... or a Black-to-move cell still holds a depth not yet used as a seed
  Full,   // until no cell can change: loaded depths ahead keep the passes going
};

// How an ending's cells are folded by the board's symmetry. The raw tables
// keep the layout of every placement, but only the cells of the fold are set
// up and solved; every other placement has the value of its image in the
// fold (Canonical), and a count of positions counts each cell of the fold
// for all the placements it stands for (Weight).
// Both folds are keyed on the White king, whose un-moves are the only moves
// that leave them.
//   None             nothing folded (the three-men endings)
//   KingTriangle     pieceless: the White king on a1 b1 c1 d1 b2 c2 d2 c3 d3
//                    d4. With the king on the long diagonal both a cell and
//                    its mirror in that diagonal (its twin) are kept; each
//                    stands for 4 placements, the others for 8.
//   KingOnFilesAToD  with pawns: the White king on files a-d (the board
//                    mirrored left to right); 2 placements each
enum class Fold { None, KingTriangle, KingOnFilesAToD };

// Every square a king step from a member of the set.
inline Bitboard KingStepsOf(Bitboard set) {
  const Bitboard left = (set >> 1) & 0x7F7F7F7F7F7F7F7Full, right = (set << 1) & 0xFEFEFEFEFEFEFEFEull;
  const Bitboard row = set | left | right;
  return left | right | row << 8 | row >> 8;
}

namespace retro {

// One bit per cell of a four-men table, kept in the static scratch storage
// (the writers use it only after the passes).
class CellBits {
 public:
  explicit CellBits(int slot) : words_(ScratchWords + static_cast<std::size_t>(slot) * (kFourMenCells / 64)) {}
  explicit CellBits(std::uint64_t* words) : words_(words) {}

  void Clear(std::uint32_t cells) { std::memset(words_, 0, cells / 8); }
  void Set(std::uint32_t i) { words_[i >> 6] |= std::uint64_t{1} << (i & 63); }
  void Reset(std::uint32_t i) { words_[i >> 6] &= ~(std::uint64_t{1} << (i & 63)); }
  void ResetAt(std::uint32_t word, int bit) { words_[word] &= ~(std::uint64_t{1} << bit); }
  std::uint64_t Word(std::uint32_t word) const { return words_[word]; }
  void SetWord(std::uint32_t word, std::uint64_t value) { words_[word] = value; }
  bool Test(std::uint32_t i) const { return words_[i >> 6] >> (i & 63) & 1; }
  bool TestAndSet(std::uint32_t i) {
    const std::uint64_t bit = std::uint64_t{1} << (i & 63);
    const bool was = words_[i >> 6] & bit;
    words_[i >> 6] |= bit;
    return was;
  }
  void ClearWords(std::uint32_t begin, std::uint32_t end) {
    std::memset(words_ + begin, 0, (end - begin) * sizeof(std::uint64_t));
  }
  template <class F>
  void ForEachInWords(std::uint32_t begin, std::uint32_t end, F&& visit) const {
    for (std::uint32_t w = begin; w < end; ++w)
      for (std::uint64_t word = words_[w]; word; word &= word - 1)
        visit(w * 64 + static_cast<std::uint32_t>(__builtin_ctzll(word)));
  }

 private:
  std::uint64_t* words_;
};

// The cells given the depth in one pass: a bitmap, and a mark per word of
// it holding any (a 64th of its size), so that the next pass visits and
// clears only those words, in order.
class NewCells {
 public:
  NewCells(CellBits bits, CellBits marks) : bits_(bits), marks_(marks) {}

  void Set(std::uint32_t i) {
    bits_.Set(i);
    marks_.Set(i >> 6);
  }
  // visit(word, cells) for each word holding cells, lowest first.
  template <class F>
  void ForEachWord(F&& visit) const {
    marks_.ForEachInWords(0, kMarkWords, [&](std::uint32_t word) { visit(word, bits_.Word(word)); });
  }
  template <class F>
  void ForEach(F&& visit) const {
    ForEachWord([&](std::uint32_t word, std::uint64_t cells) {
      for (; cells; cells &= cells - 1) visit(word * 64 + static_cast<std::uint32_t>(__builtin_ctzll(cells)));
    });
  }
  void Clear() {
    ForEachWord([&](std::uint32_t word, std::uint64_t) { bits_.SetWord(word, 0); });
    ForgetMarks();
  }
  // No word marked, the bitmap cleared some other way (or the marks left by
  // the ending before).
  void ForgetMarks() { marks_.ClearWords(0, kMarkWords); }
  // The bitmap alone, for the setup's other uses of it in Prepare.
  CellBits& Bits() { return bits_; }

 private:
  static constexpr std::uint32_t kMarkWords = kFourMenCells / 64 / 64;
  CellBits bits_;
  CellBits marks_;
};

// White-to-move cells given the depth this iteration (with a Black man only).
extern NewCells WonByWhite;
extern NewCells LostByBlack;  // Black-to-move cells given the depth this iteration
// Laid out by the Black king: White-to-move cells not won within the current
// depth, and Black-to-move cells still 0.
extern CellBits NotWonByKing;
extern CellBits OpenByKing;
extern CellBits NotWon;  // the same two in the table's own layout
extern CellBits Open;
// White-to-move cells still 0, laid out by the White king and by the third man.
extern CellBits ZeroByWhiteKing;
extern CellBits ZeroByThird;

// One bit per word of NotWonByKing: changed since the last Black pass.
extern CellBits KingWordChanged;

// A row of 64 cells; each test gives one bit per cell, the first cell in
// bit 0. Cells are below 128. SSE2 compares 16 cells at once; elsewhere (or
// with QUORVANE_PORTABLE_ROWS defined) eight cells are tested as one word.
class CellRow {
 public:
  explicit CellRow(const Cell* cells) {
#if defined(__SSE2__) && !defined(QUORVANE_PORTABLE_ROWS)
    for (int k = 0; k < 4; ++k) v_[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 16 * k));
#else
    std::memcpy(v_, cells, 64);
#endif
  }
  std::uint64_t Equal(Cell c) const {
#if defined(__SSE2__) && !defined(QUORVANE_PORTABLE_ROWS)
    const __m128i value = _mm_set1_epi8(static_cast<char>(c));
    return Gather([&](__m128i v) { return _mm_cmpeq_epi8(v, value); });
#else
    return Gather([&](std::uint64_t v) { return ZeroBytes(v ^ (kOnes * c)); });
#endif
  }
  // 1 to 122: not zero and not 123 or above.
  std::uint64_t Depths() const {
#if defined(__SSE2__) && !defined(QUORVANE_PORTABLE_ROWS)
    const __m128i zero = _mm_setzero_si128(), above = _mm_set1_epi8(CellMaxDepth + 1);
    return Gather([&](__m128i v) { return _mm_and_si128(_mm_cmpgt_epi8(v, zero), _mm_cmplt_epi8(v, above)); });
#else
    return Gather([&](std::uint64_t v) {
      const std::uint64_t high = (v + kOnes * (128 - CellMaxDepth - 1)) & kHighs;  // 123..127 reach 128
      return ~high & ~ZeroBytes(v) & kHighs;
    });
#endif
  }

 private:
#if defined(__SSE2__) && !defined(QUORVANE_PORTABLE_ROWS)
  // The bytes' high bits of the four compared parts.
  template <class Compare>
  std::uint64_t Gather(Compare&& compare) const {
    std::uint64_t bits = 0;
    for (int k = 0; k < 4; ++k)
      bits |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(compare(v_[k])))) << (16 * k);
    return bits;
  }
  __m128i v_[4];
#else
  static constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  // The high bit of every byte that is 0.
  static std::uint64_t ZeroBytes(std::uint64_t v) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((v & low7) + low7) | v | low7);
  }
  // The high bits of each eight bytes as eight bits, the first byte lowest.
  template <class HighBits>
  std::uint64_t Gather(HighBits&& highBits) const {
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= ((highBits(v_[k]) >> 7) * 0x0102040810204080ull) >> 56 << (8 * k);
    return bits;
  }
  std::uint64_t v_[8];
#endif
};

// The cells of a table holding a depth or CellMated before the passes, by value.
class CellsByValue {
 public:
  // forEachKept(visit) visits the cells of `table` that hold a depth or
  // CellMated.
  template <class ForEachKept>
  void Collect(const Cell* table, ForEachKept&& forEachKept) {
    std::uint32_t count[256] = {};
    forEachKept([&](std::uint32_t i) { ++count[table[i]]; });
    start_[0] = 0;
    for (int v = 0; v < 256; ++v) start_[v + 1] = start_[v] + count[v];
    cells_.resize(start_[256]);
    std::uint32_t fill[256];
    std::copy(start_, start_ + 256, fill);
    forEachKept([&](std::uint32_t i) { cells_[fill[table[i]]++] = i; });
    deepest_ = 0;
    for (int v = CellMaxDepth; v >= 1; --v)
      if (start_[v + 1] > start_[v]) {
        deepest_ = static_cast<Cell>(v);
        break;
      }
  }
  template <class F>
  void ForEach(Cell value, F&& visit) const {
    for (std::uint32_t k = start_[value]; k < start_[value + 1]; ++k) visit(cells_[k]);
  }
  bool Any(Cell value) const { return start_[value + 1] > start_[value]; }
  Cell Deepest() const { return deepest_; }

 private:
  std::vector<std::uint32_t> cells_;
  std::uint32_t start_[257] = {};
  Cell deepest_ = 0;
};

}  // namespace retro

template <class Rules>
class RetrogradeCycle {
 public:
  // The whole cycle: the bitmaps, then iterations until nothing can change.
  void Run() {
    Prepare();
    unsigned n = 1;
    Cell seed = CellMated;
    bool more = false;
    while (NewBtmCount != 0 || more) {
      const Cell depth = static_cast<Cell>(n);
      if constexpr (Rules::kEcho) ConsoleText("Detecting White Rang" + std::to_string(n) + " ");
      const std::uint64_t count = WhitePass(depth, seed);
      LogLine("Detecting White Rang" + std::to_string(n) + " " + std::to_string(count) + " positions");
      NewBtmCount = 0;
      bool blackPass = count != 0;
      if constexpr (Rules::kLoadedWtmDepths)
        if (!blackPass) blackPass = setupWtm_.Any(depth);
      if (blackPass) {
        if constexpr (Rules::kEcho) ConsoleText("Detecting Black Rang" + std::to_string(n) + " ");
        NewBtmCount = BlackPass(depth);
        if (NewBtmCount != 0) deepestBtm_ = std::max(deepestBtm_, depth);
        LogLine("Detecting Black Rang" + std::to_string(n) + " " + std::to_string(NewBtmCount) + " positions");
      }
      if constexpr (Rules::kLoop == LoopRule::Plain) {
        more = false;
      } else if constexpr (Rules::kLoop == LoopRule::Flag) {
        more = blackPass && deepestBtm_ >= depth;
      } else {
        more = deepestBtm_ >= depth;
        if constexpr (Rules::kLoadedWtmDepths) more = more || setupWtm_.Deepest() > depth;
      }
      seed = depth;
      ++n;
    }
  }

  // The bitmaps of the passes and the setup's depths, from the cells of the
  // fold of the raw tables.
  void Prepare() {
    PhaseTimer timer(CurrentPhases.prepare);
    Cell* const wtm = Rules::Wtm();
    Cell* const btm = Rules::Btm();
    retro::CellBits& LostByBlack = retro::LostByBlack.Bits();
    retro::CellBits& WonByWhite = retro::WonByWhite.Bits();
    retro::KingWordChanged.Clear(kFourMenCells / 64);
    // Room for every word of the fold at once: no copies while it grows, and
    // only the part used is ever touched.
    changedKingWords_.clear();
    changedKingWordsBefore_.clear();
    std::uint32_t foldWords = 0;
    Rules::ForEachFoldRange([&](std::uint32_t begin, std::uint32_t end) { foldWords += end - begin; });
    changedKingWords_.reserve(foldWords);
    changedKingWordsBefore_.reserve(foldWords);
    // The bitmaps in the table's own layout, 64 cells a word; then the
    // others transposed from them. Every word of the fold is written: the
    // scratch storage holds the last writer's bytes. Meanwhile WonByWhite
    // holds the zero cells, LostByBlack and ZeroByWhiteKing the cells holding
    // a depth or a mate.
    Rules::ForEachFoldRange([&](std::uint32_t begin, std::uint32_t end) {
      for (std::uint32_t row = begin; row < end; ++row) {
        const retro::CellRow w(wtm + row * 64), b(btm + row * 64);
        const std::uint64_t zero = w.Equal(0), captured = w.Equal(CellCaptured);
        const std::uint64_t keptWhite = Rules::kLoadedWtmDepths ? w.Depths() : 0;
        const std::uint64_t notWon = zero | captured | keptWhite, open = b.Equal(0);
        const std::uint64_t keptBlack = b.Depths() | b.Equal(CellMated);
        retro::NotWon.SetWord(row, notWon);
        retro::Open.SetWord(row, open);
        WonByWhite.SetWord(row, zero);
        LostByBlack.SetWord(row, keptBlack);
        retro::ZeroByWhiteKing.SetWord(row, keptWhite);
        retro::ZeroByThird.SetWord(row, captured);  // until ZeroByThird is built below
      }
    });
    // A Black-to-move cell with a move into a CellCaptured cell (taking
    // White's man, or mating White) always keeps that escape: it never loses
    // and need never be tested. Black man moves into one are marked here; king
    // steps into one below, a word of Black king squares at a time.
    if constexpr (Rules::kHasBlackMan)
      ForEachInFold(retro::ZeroByThird, [](std::uint32_t w) {
        for (Bitboard men = Rules::BlackManUnmoves(w); men; men &= men - 1)
          retro::Open.Reset(Rules::WithFourth(w, __builtin_ctzll(men)));
      });
    setupBtm_.Collect(btm, [](auto visit) { ForEachInFold(retro::LostByBlack.Bits(), visit); });
    if constexpr (Rules::kLoadedWtmDepths)
      setupWtm_.Collect(wtm, [](auto visit) { ForEachInFold(retro::ZeroByWhiteKing, visit); });
    ClearFold(LostByBlack);
    Rules::ByBlackKingOf([](std::uint32_t w) { return retro::NotWon.Word(w); },
                         [](std::uint32_t w, std::uint64_t v) { retro::NotWonByKing.SetWord(w, v); });
    Rules::ByBlackKingOf([](std::uint32_t w) { return retro::Open.Word(w); },
                         [](std::uint32_t w, std::uint64_t v) { retro::OpenByKing.SetWord(w, v); });
    // The Black king squares one step from a captured cell, its White king
    // not beside them. (Open keeps these bits: it only filters candidates.)
    Rules::ByBlackKingOf([](std::uint32_t w) { return retro::ZeroByThird.Word(w); },
                         [](std::uint32_t w, std::uint64_t captured) {
                           if (!captured) return;
                           const int wk = Rules::WhiteKingOfKingWord(w);
                           retro::OpenByKing.SetWord(
                               w, retro::OpenByKing.Word(w) & ~(KingStepsOf(captured) & ~fast::KingZone[wk]));
                         });
    Rules::ByWhiteKingOf([](std::uint32_t w) { return retro::WonByWhite.Bits().Word(w); },
                         [](std::uint32_t w, std::uint64_t v) { retro::ZeroByWhiteKing.SetWord(w, v); });
    Rules::ByThirdOf([](std::uint32_t w) { return retro::WonByWhite.Bits().Word(w); },
                     [](std::uint32_t w, std::uint64_t v) { retro::ZeroByThird.SetWord(w, v); });
    ClearFold(WonByWhite);
    retro::WonByWhite.ForgetMarks();
    retro::LostByBlack.ForgetMarks();
    deepestBtm_ = setupBtm_.Deepest();
  }

  // Gives `depth` to every White-to-move cell still 0 with a move into a
  // Black-to-move cell holding `seed`; returns how many positions.
  std::uint64_t WhitePass(Cell depth, Cell seed) {
    PhaseTimer timer(CurrentPhases.whitePasses);
    Cell* const wtm = Rules::Wtm();
    using retro::LostByBlack;
    using retro::WonByWhite;
    std::uint64_t count = 0;
    if constexpr (Rules::kHasBlackMan) WonByWhite.Clear();
    auto winOne = [&](std::uint32_t w) {
      wtm[w] = depth;
      if constexpr (Rules::kHasBlackMan) WonByWhite.Set(w);  // for the Black man's predecessors
      Won(w);
      count += Rules::Weight(w);
    };
    // A position and its twin win together.
    auto win = [&](std::uint32_t w) {
      if constexpr (Rules::kFold == Fold::KingTriangle)
        if (wtm[w] != 0) return;  // won a moment ago as a twin
      winOne(w);
      if constexpr (Rules::kFold == Fold::KingTriangle) {
        const std::uint32_t twin = Rules::Twin(w);
        if (twin != w && wtm[twin] == 0) winOne(twin);
      }
    };
    // A king un-move out of the fold stands for its image in the fold.
    auto winImage = [&](std::uint32_t raw) {
      const std::uint32_t w = Rules::Canonical(raw);
      if (wtm[w] == 0) win(w);
    };
    // The White-to-move predecessors still 0 of a lost cell.
    auto expand = [&](std::uint32_t b) {
      const int wk = Rules::WhiteKing(b), bk = Rules::BlackKing(b);
      const Bitboard steps = fast::King[wk] & ~fast::KingZone[bk];
      Bitboard kings = retro::ZeroByWhiteKing.Word(Rules::ByWhiteKing(b)) & steps;
      for (; kings; kings &= kings - 1) win(Rules::WithWhiteKing(b, __builtin_ctzll(kings)));
      if constexpr (Rules::kWhiteKingKept != ~Bitboard{0})
        for (Bitboard out = steps & ~Rules::kWhiteKingKept; out; out &= out - 1)
          winImage(Rules::WithWhiteKing(b, __builtin_ctzll(out)));
      Bitboard thirds = retro::ZeroByThird.Word(Rules::ByThird(b));
      if (thirds) thirds &= Rules::ThirdUnmoves(b);
      for (; thirds; thirds &= thirds - 1) win(Rules::WithThird(b, __builtin_ctzll(thirds)));
      if constexpr (Rules::kWhiteFourth) {
        // The fourth man's squares share b's word of NotWon: won cells drop out there.
        Bitboard fourths = retro::NotWon.Word(b >> 6);
        if (fourths) fourths &= Rules::FourthUnmoves(b);
        for (; fourths; fourths &= fourths - 1) {
          const std::uint32_t w = Rules::WithFourth(b, __builtin_ctzll(fourths));
          if (wtm[w] == 0) win(w);
        }
      }
    };
    if (seed != CellMated) LostByBlack.ForEach(expand);
    setupBtm_.ForEach(seed, expand);
    return count;
  }

  // Gives `depth` to every open Black-to-move cell all of whose moves now
  // lead into won cells; returns how many positions.
  std::uint32_t BlackPass(Cell depth) {
    PhaseTimer timer(CurrentPhases.blackPasses);
    Cell* btm = Rules::Btm();
    // Loaded White-to-move depths reached now are wins from here on.
    if constexpr (Rules::kLoadedWtmDepths)
      setupWtm_.ForEach(depth, [&](std::uint32_t w) {
        NotWonByKingReset(w);
        retro::NotWon.Reset(w);
      });
    std::uint32_t lost = 0;
    retro::LostByBlack.Clear();
    auto lose = [&](std::uint32_t b) {
      btm[b] = depth;
      retro::OpenByKing.ResetAt(Rules::ByBlackKing(b), Rules::BlackKing(b));
      retro::Open.Reset(b);
      retro::LostByBlack.Set(b);
      lost += Rules::Weight(b);
    };
    // A cell is tested once for the king steps and once for each word of
    // its man's squares it is reached from. A position and its twin have the
    // same moves into won cells: they lose together.
    auto test = [&](std::uint32_t b) {
      if constexpr (Rules::kFold == Fold::KingTriangle)
        if (!retro::Open.Test(b)) return;  // lost a moment ago as a twin
      if (HasManEscape(b)) return;
      lose(b);
      if constexpr (Rules::kFold == Fold::KingTriangle) {
        const std::uint32_t twin = Rules::Twin(b);
        if (twin != b && retro::Open.Test(twin)) lose(twin);
      }
    };
    // The open Black-to-move predecessors by a king step of the cells just
    // won, a word of NotWonByKing (the 64 Black king squares of a placement
    // of the other men) at a time: a king step from the squares just won,
    // none into a square not won.
    for (std::size_t k = 0; k < changedKingWords_.size(); ++k) {
      const std::uint32_t word = changedKingWords_[k];
      retro::KingWordChanged.ResetAt(word >> 6, static_cast<int>(word & 63));
      const std::uint64_t notWon = retro::NotWonByKing.Word(word);
      Bitboard kings = retro::OpenByKing.Word(word) & KingStepsOf(changedKingWordsBefore_[k] & ~notWon);
      if (kings) kings &= ~KingStepsOf(notWon) & ~fast::KingZone[Rules::WhiteKingOfKingWord(word)];
      for (; kings; kings &= kings - 1) test(Rules::CellOfKingWord(word, __builtin_ctzll(kings)));
    }
    changedKingWords_.clear();
    changedKingWordsBefore_.clear();
    // Those by a move of Black's man, from the cells `won` of one word (the
    // fourth man's squares): a square the man reaches several of them from
    // is tested once.
    auto manPredecessors = [&](std::uint32_t word, std::uint64_t won) {
      Bitboard men = 0;
      for (; won; won &= won - 1)
        men |= Rules::BlackManUnmoves(word * 64 + static_cast<std::uint32_t>(__builtin_ctzll(won)));
      men &= retro::Open.Word(word);
      // Those with a king step into a cell not won keep it: the words of
      // NotWon of the Black king's squares a step away (the same 64 squares
      // of the man) tell them all at once.
      for (Bitboard steps = fast::King[Rules::BlackKing(word * 64)]; steps && men; steps &= steps - 1)
        men &= ~retro::NotWon.Word(Rules::WithBlackKing(word * 64, __builtin_ctzll(steps)) >> 6);
      for (; men; men &= men - 1) test(word * 64 + static_cast<std::uint32_t>(__builtin_ctzll(men)));
    };
    if constexpr (Rules::kHasBlackMan) retro::WonByWhite.ForEachWord(manPredecessors);
    if constexpr (Rules::kLoadedWtmDepths && Rules::kHasBlackMan)
      setupWtm_.ForEach(depth, [&](std::uint32_t w) { manPredecessors(w >> 6, std::uint64_t{1} << (w & 63)); });
    return lost;
  }

 private:
  static void ClearFold(retro::CellBits& bits) {
    Rules::ForEachFoldRange([&](std::uint32_t begin, std::uint32_t end) { bits.ClearWords(begin, end); });
  }
  template <class F>
  static void ForEachInFold(const retro::CellBits& bits, F&& visit) {
    Rules::ForEachFoldRange([&](std::uint32_t begin, std::uint32_t end) { bits.ForEachInWords(begin, end, visit); });
  }

  // A White-to-move cell now won: no escape for Black any more.
  void Won(std::uint32_t w) {
    NotWonByKingReset(w);
    retro::NotWon.Reset(w);
    retro::ZeroByWhiteKing.ResetAt(Rules::ByWhiteKing(w), Rules::WhiteKing(w));
    retro::ZeroByThird.ResetAt(Rules::ByThird(w), Rules::Third(w));
  }

  // Whether Black's man in the Black-to-move cell b has a move into a cell
  // not yet won (the 64 squares of the fourth man share a word). The
  // candidates tested have no such king step.
  static bool HasManEscape(std::uint32_t b) {
    if constexpr (Rules::kHasBlackMan) {
      const std::uint64_t notWon = retro::NotWon.Word(b >> 6);
      return notWon && (notWon & Rules::BlackManMoves(b));
    }
    return (void)b, false;
  }

  // Resets w's bit of NotWonByKing, keeping the word as it was before its
  // first change since the last Black pass.
  void NotWonByKingReset(std::uint32_t w) {
    const std::uint32_t word = Rules::ByBlackKing(w);
    if (!retro::KingWordChanged.TestAndSet(word)) {
      changedKingWords_.push_back(word);
      changedKingWordsBefore_.push_back(retro::NotWonByKing.Word(word));
    }
    retro::NotWonByKing.ResetAt(word, Rules::BlackKing(w));
  }

  retro::CellsByValue setupBtm_, setupWtm_;
  // The words of NotWonByKing changed since the last Black pass, and each
  // as it was.
  std::vector<std::uint32_t> changedKingWords_;
  std::vector<std::uint64_t> changedKingWordsBefore_;
  Cell deepestBtm_ = 0;  // no Black-to-move cell holds a depth above it
};
