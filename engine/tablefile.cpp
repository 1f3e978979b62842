#include "engine/tablefile.h"

#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "engine/parallel.h"
#include "prepares/files.h"

namespace engine {

namespace {

std::uint64_t Checksum(const Table& t) {
  std::uint64_t h = 1469598103934665603ull;
  for (const auto& side : t.cells)
    for (Value v : side) h = (h ^ v) * 1099511628211ull;
  return h;
}

}  // namespace

std::string FileName(const Material& material) { return material.Name() + ".qtb"; }

void WriteTable(const Table& table, const BuildReport& report, const std::string& path, int threads) {
  FileHeader h{};
  std::memcpy(h.magic, kFileMagic, sizeof h.magic);
  h.version = kFormatVersion;
  h.men = static_cast<std::uint32_t>(table.material.Men());
  const std::string name = table.material.Name();
  std::memcpy(h.material, name.data(), name.size());
  h.numbering = kNumbering;
  h.blockCells = kBlockCells;
  h.positions = table.cells[0].size();
  h.blocks = (h.positions + kBlockCells - 1) / kBlockCells;
  for (int s = 0; s < 2; ++s) {
    h.wins[s] = report.wins[s];
    h.losses[s] = report.losses[s];
    h.draws[s] = report.draws[s];
  }
  h.checksum = Checksum(table);
  // The 2 x blocks compressed blocks, White's then Black's, each on its
  // own (on the threads given), then their offsets and their end.
  const std::uint64_t total = 2 * h.blocks;
  std::vector<std::vector<std::uint8_t>> packed(total);
  std::atomic<std::size_t> failed{0};
  // Each block's frame carries zstd's checksum of its cells, so that a
  // reader of one block can tell it intact.
  std::vector<ZSTD_CCtx*> contexts(static_cast<std::size_t>(std::max(threads, 1)));
  // Each worker compresses into room of its own; a block keeps its size.
  std::vector<std::vector<std::uint8_t>> scratch(contexts.size(),
                                                 std::vector<std::uint8_t>(ZSTD_compressBound(kBlockCells)));
  for (auto& c : contexts) {
    c = ZSTD_createCCtx();
    if (!c) throw TableFileError("Error: cannot compress \"" + path + "\": out of memory");
    ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 3);
    ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
  }
  ParallelFor(
      total, threads,
      [&](int slot, std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t k = begin; k < end; ++k) {
          const auto& side = table.cells[k / h.blocks];
          const std::size_t first = (k % h.blocks) * kBlockCells;
          const std::size_t n = std::min<std::size_t>(kBlockCells, side.size() - first);
          std::vector<std::uint8_t>& room = scratch[static_cast<std::size_t>(slot)];
          const std::size_t size = ZSTD_compress2(contexts[static_cast<std::size_t>(slot)], room.data(), room.size(),
                                                  side.data() + first, n);
          if (ZSTD_isError(size)) {
            failed = size;
            return;
          }
          packed[k].assign(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(size));
        }
      },
      1);
  for (auto c : contexts) ZSTD_freeCCtx(c);
  if (failed) throw TableFileError("Error: cannot compress \"" + path + "\": " + ZSTD_getErrorName(failed));
  std::vector<std::uint64_t> offsets;
  std::vector<std::uint8_t> body;
  const std::uint64_t start = sizeof h + (total + 1) * sizeof(std::uint64_t);
  for (const auto& block : packed) {
    offsets.push_back(start + body.size());
    body.insert(body.end(), block.begin(), block.end());
  }
  offsets.push_back(start + body.size());
  WriteTableFile(
      path, {std::span(reinterpret_cast<const std::uint8_t*>(&h), sizeof h),
             std::span(reinterpret_cast<const std::uint8_t*>(offsets.data()), offsets.size() * sizeof(std::uint64_t)),
             std::span(body.data(), body.size())});
}

std::optional<Table> ReadTable(const std::string& path, const Material& expected, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open \"" + path + "\"";
    return std::nullopt;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FileHeader h{};
  if (bytes.size() < sizeof h) {
    error = "\"" + path + "\" is too short for a header";
    return std::nullopt;
  }
  std::memcpy(&h, bytes.data(), sizeof h);
  const std::string name = expected.Name();
  if (std::memcmp(h.magic, kFileMagic, sizeof h.magic) != 0) {
    error = "\"" + path + "\" is not a Quorvane table";
    return std::nullopt;
  }
  if (!ReadableVersion(h.version)) {
    error = "\"" + path + "\" has format version " + std::to_string(h.version);
    return std::nullopt;
  }
  if (std::string(h.material, strnlen(h.material, sizeof h.material)) != name || h.numbering != kNumbering ||
      !ReadableBlockCells(h.blockCells) || h.positions != Numbering(expected).count ||
      h.blocks != (h.positions + h.blockCells - 1) / h.blockCells) {
    error = "\"" + path + "\" holds another material or numbering, not " + name;
    return std::nullopt;
  }
  const std::uint64_t indexEnd = sizeof h + (2 * h.blocks + 1) * sizeof(std::uint64_t);
  if (bytes.size() < indexEnd) {
    error = "\"" + path + "\" is too short for its block index";
    return std::nullopt;
  }
  std::vector<std::uint64_t> offsets(2 * h.blocks + 1);
  std::memcpy(offsets.data(), bytes.data() + sizeof h, offsets.size() * sizeof(std::uint64_t));
  Table t;
  t.material = expected;
  for (int s = 0; s < 2; ++s) {
    t.cells[s].resize(h.positions);
    for (std::uint64_t b = 0; b < h.blocks; ++b) {
      const std::uint64_t at = offsets[s * h.blocks + b], end = offsets[s * h.blocks + b + 1];
      const std::size_t first = b * h.blockCells, n = std::min<std::size_t>(h.blockCells, h.positions - first);
      if (at < indexEnd || end < at || end > bytes.size() ||
          ZSTD_decompress(t.cells[s].data() + first, n, bytes.data() + at, end - at) != n) {
        error = "\"" + path + "\" is corrupt: block " + std::to_string(b) + " of side " + std::to_string(s);
        return std::nullopt;
      }
    }
  }
  if (Checksum(t) != h.checksum) {
    error = "\"" + path + "\" is corrupt: its checksum does not match its cells";
    return std::nullopt;
  }
  // Version 1 held 255 for a number of no position (it had no loss in 127).
  if (h.version == 1)
    for (auto& side : t.cells)
      for (Value& v : side)
        if (v == 255) v = kNoPosition;
  return t;
}

}  // namespace engine
