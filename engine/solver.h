// The retrograde engine for any material of up to five men: both sides'
// depth to mate in one table, built from the material's name.
//
//   engine::Builder builder;
//   const engine::Table& t = builder.Build(*engine::Material::Parse("KQKR", error));
//   // t.cells[0][index]: White to move, t.cells[1][index]: Black to move
#pragma once
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/material.h"
#include "engine/numbering.h"
#include "engine/tableformat.h"

namespace engine {

// `bytes` from the heap, aligned and advised for huge pages when large
// (unless AdviseHugePages(false)); FreeLarge lets them go, a large block
// kept a while for the next one of its size. Null when there is no memory.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* p, std::size_t bytes);

// Whether AllocateLarge advises huge pages from now on (it does unless told
// otherwise); without the advice the system's default holds.
void AdviseHugePages(bool advise);

// The allocator of a build's large arrays: on huge pages where the system
// lends them, as the passes jump across the whole table and with small pages
// nearly every jump misses the address cache.
template <class T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(std::size_t n);
  // Elements are left as they come (a build writes every one itself).
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  void deallocate(T* p, std::size_t n) { FreeLarge(p, n * sizeof(T)); }
  bool operator==(const LargeAllocator&) const { return true; }
};
using Cells = std::vector<Value, LargeAllocator<Value>>;

// ORs into a bit array of numbers, with plain stores, the bits of a row of
// up to 64 numbers from `first` (bit k of `bits` for number first + k),
// writing only the words that get a bit. A row of 48 numbers (a pawn's
// squares) may begin in a word whose numbers before it are another
// worker's: a plain store there, even of the word as it was, could undo a
// bit that worker set meanwhile.
inline void OrRowBits(std::uint64_t* words, std::uint64_t first, std::uint64_t bits) {
  const unsigned shift = first & 63;
  if (const std::uint64_t low = bits << shift) words[first >> 6] |= low;
  if (shift == 0) return;
  if (const std::uint64_t high = bits >> (64 - shift)) words[(first >> 6) + 1] |= high;
}

struct Table {
  Material material;
  Cells cells[2];  // by the side to move: [0] White, [1] Black
  // A five-men table held for the promotions into it only: its cells are
  // those of the numbering's slice with man `sliceMan` of the stored order
  // (the piece promoted to) on rank `sliceRank`; -1 for the whole table.
  int sliceMan = -1;
  int sliceRank = 0;
  std::string slicedFor;  // the material whose promotions it serves
};

// What a build needs of a table a capture or a promotion leads to: the
// sides to move, and with sliceMan >= 0 only the slice with that man (the
// piece promoted to) on rank sliceRank, for material `slicedFor`.
struct TablePart {
  bool side[2] = {true, true};
  int sliceMan = -1;
  int sliceRank = 0;
  std::string slicedFor;
};

// Cuts each side the table holds down to the slice with man `man` of the
// stored order on rank `rank` (a piece, not one of men alike, of a material
// with pawns), on `threads` threads.
void CutToSlice(Table& table, int man, int rank, int threads);

// What a build counts, for the log.
struct BuildReport {
  std::string name;
  double seconds = 0;
  std::uint64_t positions = 0;  // legal positions, both sides to move
  std::uint64_t wins[2] = {};   // by the side to move
  std::uint64_t losses[2] = {};
  std::uint64_t draws[2] = {};
  int longest[2] = {};          // the longest win in moves, by the side to move
  std::uint64_t longestAt[2] = {};
};

template <class T>
T* LargeAllocator<T>::allocate(std::size_t n) {
  void* p = AllocateLarge(n * sizeof(T));
  if (!p) throw std::bad_alloc();
  return static_cast<T*>(p);
}

// Whether number `index` of the material's numbering stands for a
// position with that side to move: men on distinct squares, kings apart,
// the number the placement's own (not a mirror's or another order of men
// alike), the side not to move not in check.
bool IsPosition(const Material& material, std::uint64_t index, bool whiteToMove);

// The bytes the solving of a material holds in arrays of its own (both
// sides' cells, move counters and bits), beside the tables it leads to.
std::uint64_t SolvingBytes(const Material& material);

class Builder {
 public:
  // Builds the material (in the colouring it is stored in) and first every
  // material a capture or a promotion leads to; all stay in memory (but see
  // releaseLarge). Returns the table. A table read from a file may be read
  // as `part` only (what the material being solved needs of it).
  const Table& Build(const Material& material, const TablePart& part = {});
  // The value for the side to move of a placement of `material` (either
  // colouring), squares in the material's order. Build it first.
  Value ValueOf(const Material& material, const int* squares, bool whiteToMove) const;
  // The table of a material built or read (either colouring's name).
  const Table& TableOf(const Material& material) const;
  // Lets a table go (no capture leads into a material of the most men).
  void Release(const Material& material);
  // The table of a material built or read, held for as long as the caller
  // keeps it (a writer working beside the next build), however the builder
  // lets it go. See awaitRelease.
  std::shared_ptr<const Table> Hold(const Material& material) const;
  // One report for each material solved (not for those read).
  const std::vector<BuildReport>& Reports() const { return reports_; }
  // Threads a build runs on; the tables are the same for any number.
  int threads = 1;
  // Lets each table of five men go once the material being solved does
  // not lead into it (a run that has them on disk reads them again).
  bool releaseLarge = false;
  // With releaseLarge, the tables of this many men with pawns that a
  // promotion leads to are held as the slice the promotions reach (the
  // piece promoted to on the last rank: an eighth); read again whole when
  // another material needs them.
  int sliceMen = kMaxMen;
  // Which way a win pass goes: back from the new losses of the side to
  // move, forward from the winner's open positions, or the way that costs
  // less. The tables are the same; tests force each way.
  enum class WinPasses { kFewer, kBack, kForward };
  WinPasses winPasses = WinPasses::kFewer;
  // Whether the setup counts the moves of a row of positions (the last man
  // on each of its squares) at once, or of one position at a time. The
  // tables are the same; tests take each way (two men go one at a time).
  bool setupByRows = true;
  // Told each material as its build starts ("KQKR").
  std::function<void(const std::string&)> onStart;
  // Told each phase of the material being solved ("setup", "pass 12").
  std::function<void(const std::string&)> onPhase;
  // Told each material as soon as it is solved, with its report.
  std::function<void(const Table&, const BuildReport&)> onSolved;
  // Asked first for each material (stored colouring): true when it filled
  // the table from elsewhere (a file), so that it is not solved. It may fill
  // only the part asked for (the other side left empty, the slice with its
  // sliceMan and sliceRank set).
  std::function<bool(const Material&, Table&, const TablePart&)> load;
  // Told before the builder cuts down a table that is also held (Hold): it
  // returns once the holder has let it go.
  std::function<void(const Table&)> awaitRelease;
  // Told before a material's solving starts, what it leads to at hand (the
  // solving takes the most memory of a build).
  std::function<void(const Material&)> beforeSolve;

 private:
  void Solve(Table& table);
  std::map<std::string, std::shared_ptr<Table>> tables_;
  std::vector<BuildReport> reports_;
};

}  // namespace engine
