#include "engine/tablefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "engine/cellorder.h"
#include "engine/parallel.h"
#include "prepares/files.h"

namespace engine {

namespace {

// zstd's level 3, its double-fast search, with matches of at least 6 cells
// (it takes 5 on blocks this small): a table's runs of one value are long,
// and shorter matches cost more to name than their literals. Rewriting on
// one core with the orders given, level 4's greedy search took 1.25-1.37
// times as long (KQRKR 1.20 against 0.88 s, KRBKR 0.76 / 0.57, KBNKN 0.71
// / 0.53, KRPKR 3.48 / 2.78) for files 1.7%, 5.5%, 3.9% and 3.0% smaller;
// level 5's lazy search is 2.4% smaller again than level 4 at 1.39 times
// its time. Levels 1 and 2 save little more time (KQRKR 0.80 s) for
// 0.8-2.3% more bytes.
// A frame decodes the same whatever level wrote it.
constexpr int kCompressionLevel = 3;
constexpr int kMinMatch = 6;

// The blocks, spread over the table, on which the writer tries each order
// of a side's cells, compressed at zstd's level 1 (it ranked the orders as
// level 5 did, at a third of the time). 128 blocks at level 5 chose an
// order 5.6% worse than the best for KQRKR with White to move; 512, 1.8%.
constexpr std::uint64_t kSampleBlocks = 512;
constexpr int kTrialLevel = 1;
// The orders are first ranked on this many of the sample's blocks; the
// kOrdersKept best go on to the rest of it. On the first blocks the whole
// sample's best ranked as low as sixth (KPPKP) and thirteenth (KNNKN).
constexpr std::uint64_t kFirstSampleBlocks = 128;
constexpr std::size_t kOrdersKept = 8;

// FNV-1a (64-bit) of the cells, White to move's then Black's: one byte
// after another, so it runs on a thread of its own beside the blocks'
// work.
constexpr std::uint64_t kFnvStart = 1469598103934665603ull;
// A zero byte only multiplies: eight of them at once are one
// multiplication by the prime's eighth power (draws and numbers of no
// position come in runs). The same sum as byte by byte.
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr std::uint64_t kFnvPrime8 = [] {
  std::uint64_t p = 1;
  for (int i = 0; i < 8; ++i) p *= kFnvPrime;
  return p;
}();
std::uint64_t Fnv(const Cells& cells, std::uint64_t h) {
  const Value* at = cells.data();
  const Value* const end = at + cells.size();
  for (; end - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if (!word) {
      h *= kFnvPrime8;
      continue;
    }
    for (int i = 0; i < 8; ++i) h = (h ^ at[i]) * kFnvPrime;
  }
  for (; at < end; ++at) h = (h ^ *at) * kFnvPrime;
  return h;
}
// Since version 5 the sum takes eight cells at a time, a little-endian
// word (a last short word cell by cell): an eighth of the multiplications,
// so that it ends before the blocks are compressed (one byte at a time it
// held a pawn material's writing up on 15 threads).
std::uint64_t FnvWords(const Cells& cells, std::uint64_t h) {
  const Value* at = cells.data();
  const Value* const end = at + cells.size();
  for (; end - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    h = (h ^ word) * kFnvPrime;
  }
  for (; at < end; ++at) h = (h ^ *at) * kFnvPrime;
  return h;
}
// The checksum of a file of `version`.
using Sum = std::uint64_t (*)(const Cells&, std::uint64_t);
Sum SumOf(std::uint32_t version) { return version >= 5 ? FnvWords : Fnv; }

// Whether a zstd frame says it ends with the checksum of its content (the
// frame header descriptor's bit 2, RFC 8878 3.1.1.1.1), which the decoder
// then verifies.
bool CarriesChecksum(const std::uint8_t* frame, std::size_t size) {
  constexpr std::uint8_t kMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};
  return size > 4 && std::memcmp(frame, kMagic, 4) == 0 && (frame[4] & 4) != 0;
}

}  // namespace

std::string FileName(const Material& material) { return material.Name() + ".qtb"; }

namespace {

// Writes the sides of `held` (bit 0 White to move, bit 1 Black) at zstd's
// `level`: a file of both is version 5, of one version 6.
void Write(const Table& table, const BuildReport& report, const std::string& path, int threads,
           const std::uint8_t (*given)[kMaxNumberedMen], const std::function<void()>& cellsRead, int level,
           std::uint8_t held) {
  FileHeader h{};
  std::memcpy(h.magic, kFileMagic, sizeof h.magic);
  h.version = held == kBothSides ? kFormatVersion : kOneSideVersion;
  if (held != kBothSides) h.sides = held;
  h.men = static_cast<std::uint32_t>(table.material.Men());
  const std::string name = table.material.Name();
  std::memcpy(h.material, name.data(), name.size());
  h.numbering = kNumbering;
  h.blockCells = kBlockCells;
  h.positions = table.cells[held & 1 ? 0 : 1].size();
  h.blocks = (h.positions + kBlockCells - 1) / kBlockCells;
  for (int s = 0; s < 2; ++s) {
    h.wins[s] = report.wins[s];
    h.losses[s] = report.losses[s];
    h.draws[s] = report.draws[s];
  }
  const Numbering numbering(table.material);
  // Two contexts a worker: level 3 for the blocks, each frame with zstd's
  // checksum of its cells (a reader of one block can tell it intact), and
  // level 1 for trying the orders; freed however the writing ends (an order
  // given that is none, a failed compression, memory running out).
  struct Contexts : std::vector<ZSTD_CCtx*> {
    using vector::vector;
    Contexts(const Contexts&) = delete;
    Contexts& operator=(const Contexts&) = delete;
    ~Contexts() { Free(); }
    void Free() {
      for (ZSTD_CCtx* c : *this) ZSTD_freeCCtx(c);  // null is no context
      clear();
    }
  } contexts(2 * static_cast<std::size_t>(std::max(threads, 1)));
  // Each worker gathers a block's cells and compresses them into room of
  // its own.
  struct Room {
    std::vector<Value> cells = std::vector<Value>(kBlockCells);
    std::vector<std::uint8_t> packed = std::vector<std::uint8_t>(ZSTD_compressBound(kBlockCells));
    std::vector<Value> stretch;  // a CellOrder::Cycle's cells
    std::vector<std::uint8_t> unit;  // a unit's blocks, compressed
  };
  std::vector<Room> rooms(contexts.size() / 2);
  // The whole table's checksum, on a thread of its own from the start.
  std::uint64_t checksum = 0;
  struct Joined {
    std::thread thread;
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
  } sum{std::thread([&] {
    checksum = kFnvStart;
    for (int s = 0; s < 2; ++s)
      if (held >> s & 1) checksum = FnvWords(table.cells[s], checksum);
  })};
  for (std::size_t i = 0; i < contexts.size(); ++i) {
    ZSTD_CCtx*& c = contexts[i];
    c = ZSTD_createCCtx();
    if (!c) throw TableFileError("Error: cannot compress \"" + path + "\": out of memory");
    ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, i % 2 ? kTrialLevel : level);
    if (i % 2 == 0) ZSTD_CCtx_setParameter(c, ZSTD_c_minMatch, kMinMatch);
    ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
  }
  std::atomic<std::size_t> failed{0};
  // Compresses n cells with worker `slot`'s context into its room; the
  // size, 0 when zstd failed.
  auto compress = [&](int slot, const Value* from, std::size_t n, bool trial) {
    Room& room = rooms[static_cast<std::size_t>(slot)];
    const std::size_t size = ZSTD_compress2(contexts[static_cast<std::size_t>(slot) * 2 + trial], room.packed.data(),
                                            room.packed.size(), from, n);
    if (ZSTD_isError(size)) {
      failed = size;
      return std::size_t{0};
    }
    return size;
  };
  // Compresses the file's cells [first, first + n) of a side in `order`.
  auto pack = [&](int slot, const Cells& side, const CellOrder& order, std::uint64_t first, std::size_t n,
                  bool trial = false) {
    const Value* from = side.data() + first;
    Value* into = rooms[static_cast<std::size_t>(slot)].cells.data();
    if (n == kBlockCells && order.Plane(kBlockCells)) {
      order.GatherPlane(side.data(), first, into);
      from = into;
    } else if (!order.Identity()) {
      order.ForEachRun(first, n,
                       [&](std::uint64_t at, std::uint64_t number, std::uint64_t stride, std::uint64_t count) {
                         if (stride == 1) {
                           std::memcpy(into + at, side.data() + number, count);
                           return;
                         }
                         // A cell a line: the lines a run ahead fetched meanwhile.
                         constexpr std::uint64_t kAhead = 16;
                         const Value* cells = side.data() + number;
                         for (std::uint64_t k = 0; k < std::min(count, kAhead); ++k) __builtin_prefetch(cells + k * stride);
                         for (std::uint64_t k = 0; k < count; ++k) {
                           if (k + kAhead < count) __builtin_prefetch(cells + (k + kAhead) * stride);
                           into[at + k] = cells[k * stride];
                         }
                       });
      from = into;
    }
    return compress(slot, from, n, trial);
  };
  // Each side's order: a block of 4,096 cells spans the two digits that
  // vary fastest (a pawn's 48 squares and a piece's 64 a little of a third),
  // so the orders tried are each ordered pair of digits last, the others
  // before them in the numbering's order. So the number's last digit stays
  // among the three fastest: the blocks that share the table's lines in
  // memory (each holds every value of that digit) come one after another,
  // and the gathering here and the scattering of a reader run through the
  // cache (with the last digit second slowest, KRBKR's reading took 25
  // times as long as in the numbering's order). The one kept is the one whose
  // sample of blocks compresses smallest (the first of a tie), so the same
  // for any number of threads.
  CellOrder orders[2];
  if (given) {
    for (int s = 0; s < 2; ++s) {
      if (!CellOrder::Valid(given[s], numbering.men))
        throw TableFileError("Error: cannot write \"" + path + "\": no order of the digits");
      orders[s] = CellOrder(numbering, given[s]);
      for (int j = 0; j < numbering.men; ++j) h.order[s][j] = given[s][j];
    }
  } else {
    const int men = numbering.men;
    std::vector<std::array<std::uint8_t, kMaxNumberedMen>> candidates;
    for (int a = 0; a < men; ++a)
      for (int b = 0; b < men; ++b) {
        if (a == b) continue;
        std::array<std::uint8_t, kMaxNumberedMen> places{};
        int j = 0;
        for (int d = 0; d < men; ++d)
          if (d != a && d != b) places[j++] = static_cast<std::uint8_t>(d);
        places[j++] = static_cast<std::uint8_t>(a);
        places[j] = static_cast<std::uint8_t>(b);
        candidates.push_back(places);
      }
    // The sample: blocks at the golden ratio's multiples of the table (an
    // even spacing fell in step with the digits: on KQRKR it drew blocks of
    // 18 bytes, nearly all no position).
    const std::uint64_t sample = std::min<std::uint64_t>(kSampleBlocks, h.blocks);
    std::vector<std::uint64_t> firsts(sample);
    for (std::uint64_t i = 0; i < sample; ++i) {
      const std::uint32_t golden = static_cast<std::uint32_t>((i + 1) * 2654435769u);
      firsts[i] = (sample == h.blocks ? i : (std::uint64_t{golden} * h.blocks) >> 32) * kBlockCells;
    }
    // Every order on the sample's first blocks, then the few that pack
    // those smallest on the rest, at 55% of the work: the order kept is
    // the one the whole sample ranks first whenever that one is among the
    // few (for all but KNNKN of the 110 five-men materials; KBKB and KBKN
    // of the 36 of up to four men keep another too).
    const std::size_t tries = candidates.size();
    std::vector<std::uint64_t> bytes(2 * tries);
    auto trySample = [&](const std::vector<std::size_t>& tried, std::uint64_t from, std::uint64_t to) {
      // One unit of work is a tried order on a stretch of the sample, so
      // that the threads share it evenly (the same sums on any number).
      constexpr std::uint64_t kStretch = 32;
      const std::uint64_t stretches = (to - from + kStretch - 1) / kStretch;
      std::vector<std::uint64_t> got(tried.size() * stretches);
      ParallelFor(
          got.size(), threads,
          [&](int slot, std::uint64_t begin, std::uint64_t end) {
            for (std::uint64_t u = begin; u < end; ++u) {
              const std::size_t c = tried[u / stretches];
              const CellOrder order(numbering, candidates[c % tries].data());
              const std::uint64_t low = from + (u % stretches) * kStretch, high = std::min(to, low + kStretch);
              for (std::uint64_t i = low; i < high; ++i)
                got[u] += pack(slot, table.cells[c / tries], order, firsts[i],
                               std::min<std::size_t>(kBlockCells, h.positions - firsts[i]), true);
            }
          },
          1);
      for (std::size_t u = 0; u < got.size(); ++u) bytes[tried[u / stretches]] += got[u];
    };
    std::vector<std::size_t> all(2 * tries);
    for (std::size_t c = 0; c < all.size(); ++c) all[c] = c;
    const std::uint64_t early = std::min<std::uint64_t>(kFirstSampleBlocks, sample);
    trySample(all, 0, early);
    std::vector<std::size_t> kept;
    for (int s = 0; s < 2; ++s) {
      std::vector<std::size_t> side(tries);
      for (std::size_t c = 0; c < tries; ++c) side[c] = s * tries + c;
      std::stable_sort(side.begin(), side.end(), [&](std::size_t a, std::size_t b) { return bytes[a] < bytes[b]; });
      side.resize(std::min(kOrdersKept, tries));
      std::sort(side.begin(), side.end());
      kept.insert(kept.end(), side.begin(), side.end());
    }
    if (early < sample) trySample(kept, early, sample);
    for (int s = 0; s < 2; ++s) {
      std::size_t best = tries;
      for (const std::size_t c : kept)  // ascending, so the first of a tie
        if (c / tries == static_cast<std::size_t>(s) && (best == tries || bytes[c] < bytes[s * tries + best]))
          best = c % tries;
      orders[s] = CellOrder(numbering, candidates[best].data());
      for (int j = 0; j < numbering.men; ++j) h.order[s][j] = candidates[best][j];
    }
  }
  // The 2 x blocks compressed blocks, White's then Black's, each on its
  // own (on the threads given), then their offsets and their end.
  const std::uint64_t total = HeldSideCount(h) * h.blocks;
  std::vector<std::uint32_t> sizes(total);
  // Each side's blocks in units that share the table's lines (above): a
  // stretch of the order's three fastest digits gathered at once where it
  // has one, else 64 blocks gathered one by one.
  std::uint64_t cycle[2], unitBlocks[2], units[2];
  for (int s = 0; s < 2; ++s) {
    cycle[s] = orders[s].Identity() ? 0 : orders[s].Cycle(kBlockCells);
    unitBlocks[s] = cycle[s] ? cycle[s] / kBlockCells : 64;
    units[s] = held >> s & 1 ? (h.blocks + unitBlocks[s] - 1) / unitBlocks[s] : 0;
  }
  // Each unit's blocks end to end: the units in turn are the file's blocks.
  std::vector<std::vector<std::uint8_t>> packed(units[0] + units[1]);
  ParallelFor(
      units[0] + units[1], threads,
      [&](int slot, std::uint64_t begin, std::uint64_t end) {
        Room& room = rooms[static_cast<std::size_t>(slot)];
        for (std::uint64_t u = begin; u < end; ++u) {
          const int s = u < units[0] ? 0 : 1;
          const std::uint64_t firstBlock = (u - (s ? units[0] : 0)) * unitBlocks[s];
          const std::uint64_t lastBlock = std::min(h.blocks, firstBlock + unitBlocks[s]);
          if (cycle[s]) {
            room.stretch.resize(cycle[s]);
            orders[s].GatherCycle(table.cells[s].data(), firstBlock * kBlockCells, room.stretch.data());
          }
          for (std::uint64_t b = firstBlock; b < lastBlock; ++b) {
            const std::size_t first = b * kBlockCells;
            const std::size_t n = std::min<std::size_t>(kBlockCells, h.positions - first);
            const std::size_t size =
                cycle[s] ? compress(slot, room.stretch.data() + (first - firstBlock * kBlockCells), n, false)
                         : pack(slot, table.cells[s], orders[s], first, n);
            if (!size) return;
            room.unit.insert(room.unit.end(), room.packed.begin(), room.packed.begin() + static_cast<std::ptrdiff_t>(size));
            sizes[FirstBlockOf(h, s) + b] = static_cast<std::uint32_t>(size);
          }
          packed[u].assign(room.unit.begin(), room.unit.end());
          room.unit.clear();
        }
      },
      1);
  sum.thread.join();
  h.checksum = checksum;
  contexts.Free();
  if (failed) throw TableFileError("Error: cannot compress \"" + path + "\": " + ZSTD_getErrorName(failed));
  // Nothing below reads the table.
  if (cellsRead) cellsRead();
  // The header, the offsets and the units' blocks where they stand (laying
  // them end to end first would hold them twice).
  std::vector<std::uint64_t> offsets(total + 1);
  offsets[0] = sizeof h + (total + 1) * sizeof(std::uint64_t);
  for (std::uint64_t k = 0; k < total; ++k) offsets[k + 1] = offsets[k] + sizes[k];
  std::vector<std::span<const std::uint8_t>> parts;
  parts.reserve(packed.size() + 2);
  parts.emplace_back(reinterpret_cast<const std::uint8_t*>(&h), sizeof h);
  parts.emplace_back(reinterpret_cast<const std::uint8_t*>(offsets.data()), offsets.size() * sizeof(std::uint64_t));
  for (const auto& unit : packed) parts.emplace_back(unit);
  WriteTableFile(path, parts);
}

}  // namespace

void WriteTable(const Table& table, const BuildReport& report, const std::string& path, int threads,
                const std::uint8_t (*orders)[kMaxNumberedMen], const std::function<void()>& cellsRead) {
  Write(table, report, path, threads, orders, cellsRead, kCompressionLevel, kBothSides);
}

void WriteCompactTable(const Table& table, const BuildReport& report, const std::string& path, int threads,
                       const std::uint8_t (*orders)[kMaxNumberedMen], int level, std::uint8_t held) {
  if (held < 1 || held > kBothSides || !orders)
    throw TableFileError("Error: cannot write \"" + path + "\": no side to move or no order of its cells");
  for (int s = 0; s < 2; ++s)
    if (held >> s & 1 && table.cells[s].size() != Numbering(table.material).count)
      throw TableFileError("Error: cannot write \"" + path + "\": a side to move it holds is not whole");
  Write(table, report, path, threads, orders, {}, level, held);
}

std::optional<Compacted> CompactTable(const std::string& from, const std::string& to, const Material& material,
                                      int level, int wholeUpTo, int threads, std::string& error) {
  // The header and the ends of each side's blocks, to choose the side kept;
  // ReadTable checks them all.
  FileHeader h{};
  std::uint64_t ends[3] = {};
  {
    std::string reason;
    const int fd = OpenRegularFile(from, reason);
    if (fd < 0) {
      error = "cannot open \"" + from + "\": " + reason;
      return std::nullopt;
    }
    const bool read = ReadAt(fd, &h, sizeof h, 0) && HeldSides(h) == kBothSides &&
                      h.blocks > 0 && h.blocks < (std::uint64_t{1} << 40) &&
                      ReadAt(fd, &ends[0], sizeof ends[0], sizeof h) &&
                      ReadAt(fd, &ends[1], sizeof ends[1], sizeof h + h.blocks * sizeof(std::uint64_t)) &&
                      ReadAt(fd, &ends[2], sizeof ends[2], sizeof h + 2 * h.blocks * sizeof(std::uint64_t));
    close(fd);
    if (!read) {
      // ReadTable names the fault.
      if (!ReadTable(from, material, error, threads)) return std::nullopt;
      error = "\"" + from + "\" has a corrupt block index";
      return std::nullopt;
    }
  }
  Compacted c;
  c.bytesBefore = ends[2];
  const std::uint64_t white = ends[1] - ends[0], black = ends[2] - ends[1];
  c.held = material.Men() <= wholeUpTo ? kBothSides : white <= black ? 1 : 2;
  TablePart part;
  for (int s = 0; s < 2; ++s) part.side[s] = (c.held >> s & 1) != 0;
  const auto table = ReadTable(from, material, error, threads, WholeChecksum::WhenBlocksLackTheirs, &part);
  if (!table) return std::nullopt;
  BuildReport report;
  for (int s = 0; s < 2; ++s) {
    report.wins[s] = h.wins[s];
    report.losses[s] = h.losses[s];
    report.draws[s] = h.draws[s];
  }
  std::uint8_t orders[2][kMaxNumberedMen] = {};
  const Numbering numbering(material);
  for (int s = 0; s < 2; ++s) {
    CellOrder order;
    FileOrder(h, numbering, s, order);  // checked by ReadTable
    for (int j = 0; j < numbering.men; ++j) orders[s][j] = static_cast<std::uint8_t>(order.Places()[j]);
  }
  WriteCompactTable(*table, report, to, threads, orders, level, c.held);
  std::error_code sized;
  c.bytesAfter = std::filesystem::file_size(to, sized);
  return c;
}

std::optional<Table> ReadTable(const std::string& path, const Material& expected, std::string& error,
                               int threads, WholeChecksum whole, const TablePart* part) {
  std::string reason;
  const int fd = OpenRegularFile(path, reason);
  if (fd < 0) {
    error = "cannot open \"" + path + "\": " + reason;
    return std::nullopt;
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    error = "cannot read \"" + path + "\"";
    return std::nullopt;
  }
  const std::uint64_t fileSize = static_cast<std::uint64_t>(info.st_size);
  FileHeader h{};
  if (fileSize < sizeof h || !ReadAt(fd, &h, sizeof h, 0)) {
    error = "\"" + path + "\" is too short for a header";
    return std::nullopt;
  }
  const std::string name = expected.Name();
  if (std::memcmp(h.magic, kFileMagic, sizeof h.magic) != 0) {
    error = "\"" + path + "\" is not a Quorvane table";
    return std::nullopt;
  }
  if (!ReadableVersion(h.version)) {
    error = "\"" + path + "\" has format version " + std::to_string(h.version);
    return std::nullopt;
  }
  if (HeldSides(h) != kBothSides) {
    error = "\"" + path + "\" is a compact table (" + (HeldSides(h) == 0 ? "no side" : "one side") +
            " to move): only the probing library reads it";
    return std::nullopt;
  }
  if (std::string(h.material, strnlen(h.material, sizeof h.material)) != name || h.numbering != kNumbering ||
      !ReadableBlockCells(h.blockCells) || h.positions != Numbering(expected).count ||
      h.blocks != (h.positions + h.blockCells - 1) / h.blockCells) {
    error = "\"" + path + "\" holds another material or numbering, not " + name;
    return std::nullopt;
  }
  const std::uint64_t indexEnd = sizeof h + (2 * h.blocks + 1) * sizeof(std::uint64_t);
  std::vector<std::uint64_t> offsets(2 * h.blocks + 1);
  if (fileSize < indexEnd || !ReadAt(fd, offsets.data(), offsets.size() * sizeof(std::uint64_t), sizeof h)) {
    error = "\"" + path + "\" is too short for its block index";
    return std::nullopt;
  }
  // The whole table's checksum needs every cell: the table read whole,
  // then cut to the part.
  auto partOfWhole = [&]() -> std::optional<Table> {
    auto full = ReadTable(path, expected, error, threads, WholeChecksum::Always);
    if (!full) return std::nullopt;
    for (int s = 0; s < 2; ++s)
      if (!part->side[s]) Cells().swap(full->cells[s]);
    if (part->sliceMan >= 0) CutToSlice(*full, part->sliceMan, part->sliceRank, threads);
    return full;
  };
  if (part && whole == WholeChecksum::Always) return partOfWhole();
  // The bytes of the blocks of the sides wanted, [low, high) of the file,
  // read in stretches on the threads.
  const bool both = !part || (part->side[0] && part->side[1]);
  const int only = both ? -1 : part->side[0] ? 0 : 1;
  const std::uint64_t low = offsets[only == 1 ? h.blocks : 0], high = offsets[only == 0 ? h.blocks : 2 * h.blocks];
  if (low < indexEnd || high < low || high > fileSize) {
    error = "\"" + path + "\" is corrupt: its block index points outside its blocks";
    return std::nullopt;
  }
  std::unique_ptr<std::uint8_t[]> body(new std::uint8_t[std::max<std::uint64_t>(high - low, 1)]);
  constexpr std::uint64_t kStretch = std::uint64_t{4} << 20;
  std::atomic<bool> unread{false};
  ParallelFor(
      (high - low + kStretch - 1) / kStretch, threads,
      [&](int, std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i) {
          const std::uint64_t at = i * kStretch, n = std::min(kStretch, high - low - at);
          if (!ReadAt(fd, body.get() + at, n, low + at)) unread = true;
        }
      },
      1);
  if (unread) {
    error = "cannot read \"" + path + "\"";
    return std::nullopt;
  }
  Table t;
  t.material = expected;
  const Numbering numbering(expected);
  CellOrder orders[2];
  for (int s = 0; s < 2; ++s)
    if (!FileOrder(h, numbering, s, orders[s])) {
      error = "\"" + path + "\" is corrupt: its order of cells is none";
      return std::nullopt;
    }
  // A slice keeps the cells whose slice man stands on the slice's rank: of
  // the whole numbering's runs of `run` cells (the man's rank digit
  // constant), those whose rank digit is the slice's.
  const bool sliced = part && part->sliceMan >= 0;
  const std::uint64_t run = sliced ? 8 * numbering.weight[part->sliceMan] : 0;
  const std::uint64_t rank = sliced ? static_cast<std::uint64_t>(part->sliceRank) : 0;
  for (int s = 0; s < 2; ++s)
    if (!part || part->side[s]) Cells(sliced ? h.positions / 8 : h.positions).swap(t.cells[s]);
  std::vector<std::vector<Value>> scratch(static_cast<std::size_t>(std::max(threads, 1)),
                                          std::vector<Value>(h.blockCells));
  // The blocks on the threads, each with a decoder of its own; the first
  // block (in the file's order) that fails is named.
  std::vector<ZSTD_DCtx*> decoders(static_cast<std::size_t>(std::max(threads, 1)), nullptr);
  std::atomic<std::uint64_t> bad{~std::uint64_t{0}};
  // Whether some block's frame has no checksum of its cells.
  std::atomic<bool> unchecked{false};
  // Side s's blocks: k from s x blocks.
  auto decode = [&](int s) {
    if (t.cells[s].empty()) return;
    const CellOrder& order = orders[s];
    const bool direct = !sliced && order.Identity();
    const bool alongSliceMan = sliced && order.Places()[order.Digits() - 1] == part->sliceMan;
    Value* const cells = t.cells[s].data();
    // Block k of the file (k from s x blocks) decoded into `into`; false,
    // with the first such block named, where it cannot be.
    auto decodeBlock = [&](int slot, std::uint64_t k, Value* into, std::size_t n) {
      ZSTD_DCtx*& decoder = decoders[static_cast<std::size_t>(slot)];
      if (!decoder) decoder = ZSTD_createDCtx();
      const std::uint64_t at = offsets[k], stop = offsets[k + 1];
      if (!decoder || at < low || stop < at || stop > high ||
          ZSTD_decompressDCtx(decoder, into, n, body.get() + (at - low), stop - at) != n) {
        std::uint64_t seen = bad.load();
        while (k < seen && !bad.compare_exchange_weak(seen, k)) {
        }
        return false;
      }
      if (!CarriesChecksum(body.get() + (at - low), stop - at)) unchecked.store(true, std::memory_order_relaxed);
      return true;
    };
    // Where the order has a stretch that the writer gathers at once, its
    // blocks are decoded side by side and scattered at once too: run by run,
    // the cells of one block land on lines a block's width apart, which
    // share the cache's sets (KRBKR's Black to move read 3 times as slowly
    // as KQRKR's, whose order has none).
    // A slice takes the same ways, its cells of the slice man off the rank
    // left out.
    const std::uint64_t cycle = direct ? 0 : order.Cycle(h.blockCells);
    const bool plane = order.Plane(h.blockCells);
    if (cycle) {
      const std::uint64_t unitBlocks = cycle / h.blockCells;
      std::vector<std::vector<Value>> stretches(decoders.size());
      ParallelFor(
          h.blocks / unitBlocks, threads,
          [&](int slot, std::uint64_t begin, std::uint64_t end) {
            std::vector<Value>& stretch = stretches[static_cast<std::size_t>(slot)];
            stretch.resize(cycle);
            for (std::uint64_t u = begin; u < end; ++u) {
              if (sliced && !order.AnyDigitIn(u * cycle, cycle, part->sliceMan, 8 * rank, 8 * rank + 8)) continue;
              for (std::uint64_t b = u * unitBlocks; b < (u + 1) * unitBlocks; ++b)
                if (!decodeBlock(slot, s * h.blocks + b, stretch.data() + (b - u * unitBlocks) * h.blockCells,
                                 h.blockCells))
                  return;
              if (sliced) order.ScatterToSlice(stretch.data(), u * cycle, 3, cells, part->sliceMan, part->sliceRank);
              else order.ScatterCycle(stretch.data(), u * cycle, cells);
            }
          },
          1);
      return;
    }
    ParallelFor(
      h.blocks, threads,
      [&](int slot, std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t k = s * h.blocks + begin; k < s * h.blocks + end; ++k) {
          const std::uint64_t b = k % h.blocks;
          const std::size_t first = b * h.blockCells, n = std::min<std::size_t>(h.blockCells, h.positions - first);
          if (sliced && !order.AnyDigitIn(first, n, part->sliceMan, 8 * rank, 8 * rank + 8)) continue;
          Value* into = direct ? cells + first : scratch[static_cast<std::size_t>(slot)].data();
          if (!decodeBlock(slot, k, into, n)) return;
          if (direct) continue;
          if (plane && n == h.blockCells) {
            if (sliced) order.ScatterToSlice(into, first, 2, cells, part->sliceMan, part->sliceRank);
            else order.ScatterPlane(into, first, cells);
            continue;
          }
          order.ForEachRun(
              first, n, [&](std::uint64_t from, std::uint64_t number, std::uint64_t stride, std::uint64_t count) {
                const Value* got = into + from;
                if (!sliced) {
                  for (std::uint64_t i = 0; i < count; ++i) cells[number + i * stride] = got[i];
                  return;
                }
                if (!alongSliceMan) {
                  // The slice man's square holds along the run: kept whole or
                  // not at all, its places a stride apart in the slice too
                  // (a digit above the slice man's is worth an eighth there).
                  const std::uint64_t r = number / run;
                  if (r % 8 != rank) return;
                  const std::uint64_t place = r / 8 * run + number % run, step = stride < run ? stride : stride / 8;
                  for (std::uint64_t i = 0; i < count; ++i) cells[place + i * step] = got[i];
                  return;
                }
                // The run steps the slice man over squares v0, v0 + 1, ...
                const std::uint64_t v0 = number / stride % 64, base = number - v0 * stride;
                const std::uint64_t place = base / (64 * stride) * run + base % stride;
                for (std::uint64_t i = 0; i < count; ++i)
                  if ((v0 + i) / 8 == rank) cells[place + (v0 + i) % 8 * stride] = got[i];
              });
        }
      },
      256);
  };
  // The whole table's checksum, when asked for, is summed on a thread of
  // its own: White to move's cells while Black to move's are decoded.
  const Sum fnv = SumOf(h.version);
  std::uint64_t checksum = kFnvStart;
  std::thread sum;
  decode(0);
  if (whole == WholeChecksum::Always) sum = std::thread([&] { checksum = fnv(t.cells[0], checksum); });
  decode(1);
  if (sum.joinable()) sum.join();
  for (ZSTD_DCtx* d : decoders) ZSTD_freeDCtx(d);
  if (const std::uint64_t k = bad.load(); k != ~std::uint64_t{0}) {
    error = "\"" + path + "\" is corrupt: block " + std::to_string(k % h.blocks) + " of side " +
            std::to_string(k / h.blocks);
    return std::nullopt;
  }
  if (whole == WholeChecksum::WhenBlocksLackTheirs && unchecked.load()) {
    if (part) return partOfWhole();
    whole = WholeChecksum::Always;
    checksum = fnv(t.cells[0], checksum);
  }
  if (whole == WholeChecksum::Always && fnv(t.cells[1], checksum) != h.checksum) {
    error = "\"" + path + "\" is corrupt: its checksum does not match its cells";
    return std::nullopt;
  }
  if (sliced) {
    t.sliceMan = part->sliceMan;
    t.sliceRank = part->sliceRank;
  }
  // Version 1 held 255 for a number of no position (it had no loss in 127).
  if (h.version == 1)
    for (auto& side : t.cells)
      for (Value& v : side)
        if (v == 255) v = kNoPosition;
  return t;
}

}  // namespace engine
