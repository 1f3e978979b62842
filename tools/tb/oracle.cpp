/*
 * Walks the numbers of an engine table and sets its values beside another tablebase's answers. A
 * first stretch runs on the calling thread, the rest through ParallelFor; each block counts for
 * itself and adds to the shared total under a lock.
 */
#include "tools/tb/oracle.h"

#include <algorithm>
#include <mutex>

#include "engine/parallel.h"
#include "engine/run.h"

namespace qtb {

OracleComparison CompareWithOracle(const engine::Table& t, int threads, const std::string& name,
                                   const std::function<int(engine::Value)>& ours, const Oracle& theirs,
                                   std::uint64_t warm, std::uint64_t stride) {
  const engine::Material& m = t.material;
  const engine::Numbering numbering(m);
  OracleComparison total;
  std::mutex lock;
  auto compare = [&](int, std::uint64_t first, std::uint64_t last) {
    OracleComparison mine;
    // Rounds first up to a multiple of stride, so the numbers visited do not depend on how blocks
    // are cut: first 10 with stride 4 starts at 12.
    for (std::uint64_t index = (first + stride - 1) / stride * stride; index < last; index += stride) {
      int sq[engine::kMaxMen];
      numbering.Squares(index, sq);
      for (int side = 0; side < 2; ++side) {
        if (!engine::IsPosition(m, index, side == 0)) continue;
        const engine::Value v = t.cells[side][index];
        const int our = ours(v);
        // One value of ours must match both colourings, so a number legal for both sides to move
        // adds four comparisons.
        for (bool swap : {false, true}) {
          const int their = theirs(sq, side == 0, swap);
          ++mine.compared;
          if (their == our) continue;
          ++(their == kNotProbed ? mine.failed : mine.differ);
          if (mine.examples.size() < 10)
            mine.examples.push_back(engine::FenOf(m, index, side == 0) + (swap ? " (colours swapped)" : "") +
                                    ": ours " + std::to_string(our) + ", " + name + " " +
                                    (their == kNotProbed ? "failed" : std::to_string(their)));
        }
      }
    }
    // Taken once per block, after the probing, so threads seldom wait.
    std::lock_guard guard(lock);
    total.compared += mine.compared;
    total.differ += mine.differ;
    total.failed += mine.failed;
    for (auto& e : mine.examples)
      if (total.examples.size() < 10) total.examples.push_back(e);
  };
  const std::uint64_t count = numbering.count;
  // Without this, count - warm would wrap round for a table smaller than warm.
  warm = std::min(warm, count);
  compare(0, 0, warm);
  engine::ParallelFor(count - warm, std::max(1, threads),
                      [&](int slot, std::uint64_t begin, std::uint64_t end) { compare(slot, warm + begin, warm + end); });
  return total;
}

}  // namespace qtb
