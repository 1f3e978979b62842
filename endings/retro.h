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
//   WhitePredecessors(btm, f)          f(wtm) for each White un-move
//   BlackPredecessors(wtm, f)          f(btm) for each Black un-move
//   BlackHasMove(btm, notWon)          whether some Black move leads to a
//                                      White-to-move cell with notWon(cell)
// BlackHasMove follows exactly the moves that BlackPredecessors undoes, so a
// Black pass may test the few positions whose successors changed instead of
// marking from every position White has not won.
#pragma once
#include <cstdint>
#include <string>

#include "prepares/cells.h"
#include "prepares/log.h"

enum class LoopRule {
  Plain,  // while the last Black pass gave new depths
  Flag,   // ... or a Black-to-move cell still holds a depth not yet used as a seed
  Full,   // until no cell can change: loaded depths ahead keep the passes going
};

enum class BlackPassKind { Escapes, Marking };

template <class Rules, BlackPassKind Kind = BlackPassKind::Escapes>
class RetrogradeCycle {
 public:
  void Run() {
    Cell* const wtm = Rules::Wtm();
    Cell* const btm = Rules::Btm();
    unsigned n = 1;
    Cell seed = CellMated;
    bool more = false;
    bool firstBlackPass = true;
    while (NewBtmCount != 0 || more) {
      const Cell depth = static_cast<Cell>(n);
      if constexpr (Rules::kEcho) ConsoleText("Detecting White Rang" + std::to_string(n) + " ");
      std::uint64_t count = 0;
      for (std::uint32_t i = 0; i < Rules::kCells; ++i) {
        if (btm[i] != seed) continue;
        Rules::WhitePredecessors(i, [&](std::uint32_t w) {
          if (wtm[w] == 0) {
            wtm[w] = depth;
            ++count;
          }
        });
      }
      LogLine("Detecting White Rang" + std::to_string(n) + " " + std::to_string(count) + " positions");
      NewBtmCount = 0;
      bool blackPass = count != 0;
      if constexpr (Rules::kLoadedWtmDepths)
        if (!blackPass) blackPass = Contains(wtm, depth, depth);
      if (blackPass) {
        if constexpr (Rules::kEcho) ConsoleText("Detecting Black Rang" + std::to_string(n) + " ");
        if (Kind == BlackPassKind::Marking)
          MarkEscapes(depth);
        else
          TestEscapes(depth, firstBlackPass);
        firstBlackPass = false;
        Sweep(depth);
        LogLine("Detecting Black Rang" + std::to_string(n) + " " + std::to_string(NewBtmCount) +
                " positions");
      }
      if constexpr (Rules::kLoop == LoopRule::Plain) {
        more = false;
      } else if constexpr (Rules::kLoop == LoopRule::Flag) {
        more = blackPass && Contains(btm, depth, CellMaxDepth);
      } else {
        more = Contains(btm, depth, CellMaxDepth);
        if constexpr (Rules::kLoadedWtmDepths)
          if (!more && depth < CellMaxDepth) more = Contains(wtm, depth + 1, CellMaxDepth);
      }
      seed = depth;
      ++n;
    }
  }

 private:
  // A White-to-move cell that White has not won within `depth` moves.
  static bool NotWon(Cell v, Cell depth) {
    if (v == 0 || v == CellCaptured) return true;
    if constexpr (Rules::kLoadedWtmDepths) return v > depth && v <= CellMaxDepth;
    return false;
  }

  static bool Contains(const Cell* table, Cell low, Cell high) {
    for (std::uint32_t i = 0; i < Rules::kCells; ++i)
      if (table[i] >= low && table[i] <= high) return true;
    return false;
  }

  // The plain form: every White-to-move cell not won marks its Black
  // predecessors as escapes.
  void MarkEscapes(Cell depth) {
    const Cell* wtm = Rules::Wtm();
    Cell* btm = Rules::Btm();
    for (std::uint32_t w = 0; w < Rules::kCells; ++w) {
      if (!NotWon(wtm[w], depth)) continue;
      Rules::BlackPredecessors(w, [&](std::uint32_t b) {
        if (btm[b] == 0) btm[b] = CellEscape;
      });
    }
  }

  // The same result from the other side: only a Black-to-move cell one of
  // whose successors was just won (set to `depth` in this iteration, or a
  // loaded depth now reached) can lose its last escape; each such cell is
  // tested once, stopping at its first escape. In the first Black pass every
  // open cell is tested.
  void TestEscapes(Cell depth, bool everyCell) {
    const Cell* wtm = Rules::Wtm();
    Cell* btm = Rules::Btm();
    auto notWon = [wtm, depth](std::uint32_t w) { return NotWon(wtm[w], depth); };
    auto test = [&](std::uint32_t b) {
      if (btm[b] != 0) return;
      btm[b] = Rules::BlackHasMove(b, notWon) ? CellEscape : Unmarked;
    };
    if (everyCell) {
      for (std::uint32_t b = 0; b < Rules::kCells; ++b) test(b);
    } else {
      for (std::uint32_t w = 0; w < Rules::kCells; ++w)
        if (wtm[w] == depth) Rules::BlackPredecessors(w, test);
    }
  }

  // 0 becomes the depth, escapes return to 0.
  void Sweep(Cell depth) {
    Cell* btm = Rules::Btm();
    std::uint32_t fresh = 0;
    for (std::uint32_t b = 0; b < Rules::kCells; ++b) {
      Cell& c = btm[b];
      if (Kind == BlackPassKind::Marking ? c == 0 : c == Unmarked) {
        c = depth;
        ++fresh;
      } else if (c == CellEscape) {
        c = 0;
      }
    }
    NewBtmCount = fresh;
  }

  // A tested cell without escape, until the sweep gives it the depth.
  static constexpr Cell Unmarked = 255;
};
