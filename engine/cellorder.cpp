#include "engine/cellorder.h"

#include <algorithm>
#include <cstring>

namespace engine {

CellOrder::CellOrder(const Numbering& numbering) : digits_(numbering.men) {
  // Each digit's range from the worths: the next slower digit's worth over
  // its own (the White king's, the count over its worth).
  for (int i = 0; i < digits_; ++i) {
    places_[i] = static_cast<std::uint8_t>(i);
    worth_[i] = numbering.weight[i];
    radix_[i] = (i == 0 ? numbering.count : numbering.weight[i - 1]) / worth_[i];
    placeWorth_[i] = worth_[i];
  }
}

CellOrder::CellOrder(const Numbering& numbering, const std::uint8_t* places) : CellOrder(numbering) {
  for (int j = 0; j < digits_; ++j) places_[j] = places[j];
  std::uint64_t worth = 1;
  for (int j = digits_ - 1; j >= 0; --j) {
    placeWorth_[j] = worth;
    worth *= radix_[places_[j]];
  }
}

bool CellOrder::Valid(const std::uint8_t* places, int digits) {
  unsigned seen = 0;
  for (int j = 0; j < digits; ++j) {
    if (places[j] >= digits || (seen >> places[j] & 1)) return false;
    seen |= 1u << places[j];
  }
  return true;
}

bool CellOrder::Identity() const {
  for (int j = 0; j < digits_; ++j)
    if (places_[j] != j) return false;
  return true;
}

bool CellOrder::AnyDigitIn(std::uint64_t first, std::uint64_t n, int digit, std::uint64_t low,
                           std::uint64_t high) const {
  int j = 0;
  while (places_[j] != digit) ++j;
  // The digit holds its value over runs of placeWorth_[j] cells.
  const std::uint64_t worth = placeWorth_[j], end = first + n;
  for (std::uint64_t at = first; at < end; at = (at / worth + 1) * worth) {
    const std::uint64_t value = at / worth % radix_[digit];
    if (value >= low && value < high) return true;
  }
  return false;
}

// A number's digits, the last first: one division each, none for a digit
// of 64 squares (a piece's).
namespace {
inline std::uint64_t TakeDigit(std::uint64_t& rest, std::uint64_t radix) {
  if (radix == 64) {
    const std::uint64_t digit = rest & 63;
    rest >>= 6;
    return digit;
  }
  const std::uint64_t digit = rest % radix;
  rest /= radix;
  return digit;
}
}  // namespace

std::uint64_t CellOrder::FileIndex(std::uint64_t index) const {
  std::uint64_t digit[kMaxNumberedMen];
  for (int i = digits_ - 1; i >= 0; --i) digit[i] = TakeDigit(index, radix_[i]);
  std::uint64_t at = 0;
  for (int j = 0; j < digits_; ++j) at += digit[places_[j]] * placeWorth_[j];
  return at;
}

std::uint64_t CellOrder::Number(std::uint64_t fileIndex) const {
  std::uint64_t index = 0;
  for (int j = digits_ - 1; j >= 0; --j) {
    const int d = places_[j];
    index += TakeDigit(fileIndex, radix_[d]) * worth_[d];
  }
  return index;
}

std::uint64_t CellOrder::Cycle(std::uint64_t block) const {
  if (digits_ < 3 || places_[digits_ - 3] != digits_ - 1) return 0;
  const std::uint64_t cycle = placeWorth_[digits_ - 3] * radix_[digits_ - 1];
  return cycle % block == 0 ? cycle : 0;
}

// For each value of digit a, the runs of the numbering's cells (one line
// of memory for each value of b) and the stretch's rows (one for each cell
// of a run, a block's width apart, so sharing the cache's sets) are one
// square of cells turned over: turned in a buffer of the core's first
// cache, each line and each row is read or written whole, once. The
// scattering back is ScatterToSlice's, of the whole numbering.
void CellOrder::GatherCycle(const Value* cells, std::uint64_t first, Value* into) const {
  const int a = places_[digits_ - 2], b = places_[digits_ - 1];
  const std::uint64_t runs = radix_[digits_ - 1], ra = radix_[a], rb = radix_[b], plane = ra * rb;
  const Value* base = cells + Number(first);
  Value square[64][64];  // [value of b][cell of the run]
  for (std::uint64_t i = 0; i < ra; ++i) {
    const Value* lines = base + i * worth_[a];  // b's value j: lines + j x worth_[b]
    Value* rows = into + i * rb;                // the run's cell l: rows + l x plane
    for (std::uint64_t j = 0; j < rb; ++j) std::memcpy(square[j], lines + j * worth_[b], runs);
    for (std::uint64_t l = 0; l < runs; ++l)
      for (std::uint64_t j = 0; j < rb; ++j) rows[l * plane + j] = square[j][l];
  }
}

void CellOrder::ScatterCycle(const Value* from, std::uint64_t first, Value* cells) const {
  ScatterToSlice(from, first, 3, cells, -1, 0);
}

bool CellOrder::Plane(std::uint64_t block) const {
  return digits_ >= 2 && places_[digits_ - 2] == digits_ - 1 && radix_[digits_ - 1] == 64 &&
         radix_[places_[digits_ - 1]] == 64 && block == 64 * 64;
}

void CellOrder::GatherPlane(const Value* cells, std::uint64_t first, Value* into) const {
  const std::uint64_t stride = worth_[places_[digits_ - 1]];
  const Value* base = cells + Number(first);
  for (std::uint64_t b = 0; b < 64; ++b, base += stride)
    for (std::uint64_t a = 0; a < 64; ++a) into[a * 64 + b] = base[a];
}

void CellOrder::ScatterPlane(const Value* from, std::uint64_t first, Value* cells) const {
  const std::uint64_t stride = worth_[places_[digits_ - 1]];
  Value* base = cells + Number(first);
  for (std::uint64_t b = 0; b < 64; ++b, base += stride)
    for (std::uint64_t a = 0; a < 64; ++a) base[a] = from[a * 64 + b];
}

void CellOrder::ScatterToSlice(const Value* from, std::uint64_t first, int fast, Value* slice, int man,
                               int rank) const {
  // In the slice the man's digit is his file, so the digits slower than his
  // weigh an eighth of their worth in the whole numbering (no man: the
  // whole numbering).
  std::uint64_t worth[kMaxNumberedMen], low[kMaxNumberedMen], high[kMaxNumberedMen];
  for (int d = 0; d < digits_; ++d) {
    worth[d] = d < man ? worth_[d] / 8 : worth_[d];
    low[d] = d == man ? 8 * static_cast<std::uint64_t>(rank) : 0;
    high[d] = d == man ? low[d] + 8 : radix_[d];
  }
  std::uint64_t base = 0;
  for (int j = 0; j < digits_ - fast; ++j) {
    const int d = places_[j];
    base += (first / placeWorth_[j] % radix_[d] - low[d]) * worth[d];
  }
  // The stretch runs over the last digit (slowest of the fast ones: a line
  // of the numbering for each value of the others), then a, then b; each
  // value of a is a square turned over, as in GatherCycle.
  const int last = places_[digits_ - fast], b = places_[digits_ - 1];
  const int a = fast == 3 ? places_[digits_ - 2] : -1;
  const std::uint64_t aLow = a < 0 ? 0 : low[a], aHigh = a < 0 ? 1 : high[a], aWorth = a < 0 ? 0 : worth[a];
  const std::uint64_t rb = radix_[b], plane = (a < 0 ? 1 : radix_[a]) * rb;
  const std::uint64_t cellsOfRun = high[last] - low[last], lines = high[b] - low[b];
  Value square[64][64];  // [value of b][cell of the run], from the lows
  for (std::uint64_t i = aLow; i < aHigh; ++i) {
    const Value* rows = from + (a < 0 ? 0 : i * rb) + low[last] * plane + low[b];
    for (std::uint64_t l = 0; l < cellsOfRun; ++l)
      for (std::uint64_t j = 0; j < lines; ++j) square[j][l] = rows[l * plane + j];
    Value* run = slice + base + (i - aLow) * aWorth;
    for (std::uint64_t j = 0; j < lines; ++j) std::memcpy(run + j * worth[b], square[j], cellsOfRun);
  }
}

bool FileOrder(const FileHeader& h, const Numbering& numbering, int side, CellOrder& order) {
  if (h.version < 4) {
    order = CellOrder(numbering);
    return true;
  }
  if (!CellOrder::Valid(h.order[side], numbering.men)) return false;
  order = CellOrder(numbering, h.order[side]);
  return true;
}

}  // namespace engine
