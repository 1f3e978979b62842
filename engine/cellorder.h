// The order a table file keeps one side's cells in. A number's digits (the
// White king's, then each other man's square, engine/numbering.h) are
// taken in another order, so that the men whose steps change a value least
// vary fastest: a block of 4,096 cells then holds the placements of the two
// men fastest in the order, and neighbouring cells agree more often (KBNKN
// with White to move: 45% fewer bytes with the bishop and the knight
// fastest than with the Black king's digit and the knight's).
#pragma once
#include <algorithm>
#include <cstdint>

#include "engine/numbering.h"
#include "engine/tableformat.h"

namespace engine {

class CellOrder {
 public:
  CellOrder() = default;
  // The numbering's own order (digit i at place i).
  explicit CellOrder(const Numbering& numbering);
  // Digit places[j] at place j, slowest first; `places` must be a
  // permutation of the numbering's digits (Valid tells).
  CellOrder(const Numbering& numbering, const std::uint8_t* places);
  static bool Valid(const std::uint8_t* places, int digits);

  int Digits() const { return digits_; }
  const std::uint8_t* Places() const { return places_; }
  bool Identity() const;

  // The place in the file of number `index`, and back.
  std::uint64_t FileIndex(std::uint64_t index) const;
  std::uint64_t Number(std::uint64_t fileIndex) const;

  // Whether a cell of the file's [first, first + n) has number's digit
  // `digit` in [low, high).
  bool AnyDigitIn(std::uint64_t first, std::uint64_t n, int digit, std::uint64_t low, std::uint64_t high) const;

  // Calls run(at, number, stride, count) for the file's cells [first, first
  // + n) in runs along the fastest digit: the cell at place first + at + k
  // (k < count) is number + k x stride.
  template <class Run>
  void ForEachRun(std::uint64_t first, std::uint64_t n, Run&& run) const;
  // The cells of every value of the order's three fastest digits, when the
  // slowest of those three is the numbering's last (its cells side by side
  // in memory) and they make a whole number of blocks of `block` cells;
  // else 0. Gathering such a stretch at once reads each run of the last
  // digit's cells once, where block by block reads the same lines in turn
  // (their 8,192 lines of a pawn's 48 squares fill a core's cache).
  std::uint64_t Cycle(std::uint64_t block) const;
  // Copies the file's cells [first, first + Cycle) of the numbering's
  // `cells` into `into`, first a multiple of the stretch.
  void GatherCycle(const Value* cells, std::uint64_t first, Value* into) const;
  // The other way: the file's cells [first, first + Cycle) in `from` copied
  // to their numbers in `cells` (a reader's scattering, which cell by cell
  // along the runs writes lines a block's width apart).
  void ScatterCycle(const Value* from, std::uint64_t first, Value* cells) const;
  // Whether a block of `block` cells is one square of the two fastest
  // digits, 64 values each, the slower of them the numbering's last: the
  // block is then 64 lines of memory (one for each value of the fastest
  // digit) turned over. Copied line by line: along the runs, each cell of a
  // run stands on a line of its own, the lines a block's stride apart
  // sharing the cache's sets.
  bool Plane(std::uint64_t block) const;
  // Copies the file's cells [first, first + 4,096) of the numbering's
  // `cells` into `into`, first a multiple of the block (Plane), and back.
  void GatherPlane(const Value* cells, std::uint64_t first, Value* into) const;
  void ScatterPlane(const Value* from, std::uint64_t first, Value* cells) const;
  // A stretch (fast 3) or a plane (fast 2) scattered into a slice of the
  // numbering (its man `man` on rank `rank`, engine/numbering.h), its cells
  // of that man off the rank left out; the stretch's slower digits must put
  // him on the rank if they hold his. Man -1: the whole numbering.
  void ScatterToSlice(const Value* from, std::uint64_t first, int fast, Value* slice, int man, int rank) const;

 private:
  int digits_ = 0;
  std::uint64_t radix_[kMaxNumberedMen] = {};  // by the number's digit
  std::uint64_t worth_[kMaxNumberedMen] = {};  // by the number's digit
  std::uint8_t places_[kMaxNumberedMen] = {};  // the digit at each place
  std::uint64_t placeWorth_[kMaxNumberedMen] = {};
};

// The order of side `side`'s cells in a file with header `h`: the header's
// since version 4, the numbering's own before. False when the header's is
// no order of the numbering's digits.
bool FileOrder(const FileHeader& h, const Numbering& numbering, int side, CellOrder& order);

template <class Run>
void CellOrder::ForEachRun(std::uint64_t first, std::uint64_t n, Run&& run) const {
  if (n == 0) return;
  const int last = digits_ - 1;
  std::uint64_t at[kMaxNumberedMen] = {};
  std::uint64_t number = 0;
  for (int j = 0; j < digits_; ++j) {
    const int d = places_[j];
    at[j] = first / placeWorth_[j] % radix_[d];
    number += at[j] * worth_[d];
  }
  const std::uint64_t stride = worth_[places_[last]], fastRadix = radix_[places_[last]];
  for (std::uint64_t done = 0; done < n;) {
    const std::uint64_t count = std::min(n - done, fastRadix - at[last]);
    run(done, number, stride, count);
    done += count;
    if (done == n) return;
    // On to the next value of the slower digits.
    number -= at[last] * stride;
    at[last] = 0;
    for (int j = last - 1; j >= 0; --j) {
      const int d = places_[j];
      number += worth_[d];
      if (++at[j] < radix_[d]) break;
      number -= radix_[d] * worth_[d];
      at[j] = 0;
    }
  }
}

}  // namespace engine
