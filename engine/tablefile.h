// The file of a material built by the engine, NAME.qtb (docs/formats.md):
// a header, a block index, and the cells of both sides in blocks of
// kBlockCells positions, each compressed on its own with zstd.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/numbering.h"
#include "engine/solver.h"
#include "engine/tableformat.h"

namespace engine {


// "KQRKR.qtb".
std::string FileName(const Material& material);

// Writes the table as `path` (through `path`.part, renamed when complete),
// its blocks compressed on `threads` threads; the bytes are the same for any
// number. Each side's cells go in the order of the number's digits that
// compresses a sample of its blocks best, or in `orders` (White to move's,
// Black's: each a permutation of the digits, slowest first) when given.
// `cellsRead`, when given, is told as soon as the table is no longer read
// (its blocks compressed and its checksum summed), before the file is laid
// out and written: the caller may let the table go then.
// Throws TableFileError naming the file and the reason.
void WriteTable(const Table& table, const BuildReport& report, const std::string& path, int threads = 1,
                const std::uint8_t (*orders)[kMaxNumberedMen] = nullptr,
                const std::function<void()>& cellsRead = {});

// Writes a compact file of the table (format version 6 when it holds one
// side): the sides to move of `held` (bit 0 White's, bit 1 Black's; the
// table holds those whole), each side's cells in `orders`, compressed at
// zstd's `level` on `threads` threads. Only the probing library reads such
// a file; it answers a side left out from that side's moves.
void WriteCompactTable(const Table& table, const BuildReport& report, const std::string& path, int threads,
                       const std::uint8_t (*orders)[kMaxNumberedMen], int level, std::uint8_t held);

// What CompactTable made of a file.
struct Compacted {
  std::uint8_t held = 0;  // the sides to move kept (bit 0 White's, bit 1 Black's)
  std::uint64_t bytesBefore = 0, bytesAfter = 0;
};

// Writes the compact file `to` of the full file `from` (of `material`, in
// its stored colouring): tables of up to `wholeUpTo` men keep both sides to
// move, larger ones the side whose blocks are the smaller in `from`, at
// zstd's `level`, in the cells' orders of `from`. So a probe of a side left
// out looks one move ahead, into the side kept and into tables kept whole.
// Nothing, with the reason in `error`, when `from` cannot be read as
// ReadTable reads it; throws TableFileError when `to` cannot be written.
std::optional<Compacted> CompactTable(const std::string& from, const std::string& to, const Material& material,
                                      int level, int wholeUpTo, int threads, std::string& error);

// How ReadTable checks the cells: every block carries zstd's checksum of
// its cells, verified as it is decoded; the header's checksum of the whole
// table (FNV-1a, on one thread) is compared as well always, or only when
// some block has no checksum of its own (files written before the blocks
// carried one).
enum class WholeChecksum { Always, WhenBlocksLackTheirs };

// Reads a table back, every block decompressed (on `threads` threads) and
// checked. Nothing, with the reason in `error`, for a file that is short,
// corrupt, of another format version or of another material, or compact. With `part`,
// only its sides and its slice are kept, and only the blocks they need
// decoded (the whole table is read when a block has no checksum of its own).
std::optional<Table> ReadTable(const std::string& path, const Material& expected, std::string& error,
                               int threads = 1, WholeChecksum whole = WholeChecksum::WhenBlocksLackTheirs,
                               const TablePart* part = nullptr);

}  // namespace engine
