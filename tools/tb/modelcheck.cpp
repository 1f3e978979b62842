#include "tools/tb/modelcheck.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

#include "prepares/cells.h"
#include "probe/rules.h"
#include "probe/walk.h"

namespace qtb {

namespace {

// The cell a successor holds; material we have no table for (bare kings, a
// lone minor piece, Black's men alone) is no win for White.
Cell SuccessorCell(TableFolder& folder, const Position& after) {
  auto cell = folder.RawCell(after);
  return cell ? *cell : Cell{0};
}

std::string CellName(Cell c) {
  switch (c) {
    case 0: return "0";
    case CellCaptured: return "Captured";
    case CellEscape: return "Escape";
    case CellStalemate: return "Stalemate";
    case CellMated: return "Mated";
    case CellIllegal: return "Illegal";
    default: return std::to_string(c);
  }
}

constexpr Cell kBadSuccessor = 255;

}  // namespace

Cell ExpectedCell(TableFolder& folder, const Position& position) {
  const bool white = position.whiteToMove;
  if (InCheck(position, !white)) return CellIllegal;
  MoveList moves;
  TableModelMoves(position, moves);
  const bool inCheck = InCheck(position, white);
  if (white) {
    if (moves.count == 0) return inCheck ? CellCaptured : 0;
    int best = 1000;
    for (int i = 0; i < moves.count; ++i) {
      Cell c = SuccessorCell(folder, Play(position, moves.moves[i]));
      if (c == CellIllegal || c == CellEscape) return kBadSuccessor;
      int depth = c == CellMated ? 0 : IsDepth(c) ? c : -1;
      if (depth >= 0) best = std::min(best, depth);
    }
    return best == 1000 ? Cell{0} : static_cast<Cell>(best + 1);
  }
  if (moves.count == 0) return inCheck ? CellMated : CellStalemate;
  int worst = 0;
  for (int i = 0; i < moves.count; ++i) {
    Cell c = SuccessorCell(folder, Play(position, moves.moves[i]));
    if (c == CellIllegal || c == CellEscape || c == CellMated || c == CellStalemate) return kBadSuccessor;
    if (!IsDepth(c)) return 0;
    worst = std::max(worst, static_cast<int>(c));
  }
  return static_cast<Cell>(worst);
}

ModelReport ModelCheck(TableFolder& folder, const EndingInfo& ending, int threads) {
  ModelReport total;
  const Cell* tables[2] = {folder.TableUnchecked(ending, true, total.outOfRange[0]),
                           folder.TableUnchecked(ending, false, total.outOfRange[1])};
  // Read every table a successor may need before the threads start.
  std::size_t count = 0;
  const EndingInfo* all = AllEndings(count);
  for (std::size_t e = 0; e < count && &all[e] != &ending; ++e) {
    try {
      folder.Table(all[e], true);
      folder.Table(all[e], false);
    } catch (const ProbeError&) {
      // Only an error when a successor really needs it.
    }
  }
  std::mutex mutex;
  const std::uint32_t blocks = BlockCount(ending);
  threads = std::max(1, threads);
  std::vector<std::thread> workers;
  auto work = [&](int t) {
    ModelReport local;
    std::uint32_t first = blocks * t / threads, last = blocks * (t + 1) / threads;
    try {
      WalkStored(ending, first, last, [&](std::uint32_t offset, Position p) {
        for (int side = 0; side < 2; ++side) {
          p.whiteToMove = side == 0;
          const Cell ours = tables[side][offset];
          const Cell expected = ExpectedCell(folder, p);
          ++local.checked;
          if (ours != expected) {
            ++local.wrong;
            if (local.examples.size() < 10)
              local.examples.push_back(
                  ToFen(p) + ": ours " + CellName(ours) + ", expected " +
                  (expected == kBadSuccessor ? "no value (a successor is illegal)" : CellName(expected)));
          }
        }
      });
    } catch (const ProbeError& error) {
      ++local.wrong;
      local.examples.insert(local.examples.begin(), error.what());
    }
    std::lock_guard lock(mutex);
    total.checked += local.checked;
    total.wrong += local.wrong;
    for (auto& e : local.examples)
      if (total.examples.size() < 10) total.examples.push_back(e);
  };
  std::string failed;
  for (int t = 0; t < threads && failed.empty(); ++t) {
    try {
      workers.emplace_back(work, t);
    } catch (const std::system_error& error) {
      failed = error.what();
    }
  }
  for (auto& w : workers) w.join();
  if (!failed.empty())
    throw ProbeError("cannot start " + std::to_string(threads) + " threads for the model check: " + failed);
  return total;
}

}  // namespace qtb
