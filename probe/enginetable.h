// A table of the engine's (NAME.qtb: any material of up to five men, both
// sides to move, or one in a compact file), read a block at a time:
// opening reads the header and the block index's end; a probe reads the
// block's two offsets and the block, decodes it and keeps it in the
// folder's block cache.
#pragma once
#include <zstd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cellorder.h"
#include "engine/material.h"
#include "engine/numbering.h"
#include "engine/tableformat.h"
#include "probe/blockcache.h"
#include "probe/position.h"

namespace qtb {

class EngineTable {
 public:
  // Opens `path` and checks its header against the material and the end of
  // its block index against the file's size (the index is read a block's
  // two offsets at a time, when the block is); its blocks are kept in `cache` as table `id`. Throws
  // ProbeError naming the file and the fault.
  EngineTable(const std::string& path, const engine::Material& material, BlockCache& cache, std::uint32_t id);
  ~EngineTable();
  EngineTable(const EngineTable&) = delete;
  EngineTable& operator=(const EngineTable&) = delete;

  const engine::Material& Material() const { return material_; }
  const std::string& Path() const { return path_; }
  const engine::FileHeader& Header() const { return header_; }

  // Whether the file holds the side to move (0 White, 1 Black): a compact
  // file holds one, and the other is answered from its moves.
  bool Holds(int side) const noexcept { return (engine::HeldSides(header_) >> side & 1) != 0; }

  // The value of number `index` for the side to move (0 White, 1 Black).
  // False when the file does not hold that side, or its block cannot be
  // read or fails zstd's checksum (a file changed under the reader, or
  // truncated). Thread-safe; allocates nothing when the block is in the
  // cache.
  bool Read(int side, std::uint64_t index, engine::Value& out) const noexcept;

 private:
  // A stored byte as a value: version 1 files held 255 for no position.
  engine::Value Cell(engine::Value stored) const {
    return header_.version == 1 && stored == 255 ? engine::kNoPosition : stored;
  }
  static std::size_t Size(const void* self, std::uint64_t block);
  static std::size_t Fill(const void* self, std::uint64_t block, std::uint8_t* into, std::size_t room,
                          ZSTD_DCtx* decoder, std::vector<std::uint8_t>& scratch);
  std::string path_;
  engine::Material material_;
  engine::FileHeader header_{};
  engine::CellOrder order_[2];  // of each side's cells in the file
  std::uint64_t fileSize_ = 0;
  int fd_ = -1;
  BlockCache& cache_;
  std::uint32_t id_;
};

// A position as the engine's tables hold it: the material in the colouring
// its table is stored in ("KRRKQ" for Kq + Krr), the squares in that
// material's order (both kings, then the stored White's men, then Black's,
// each in Q R B N P order; with pawns and the colours exchanged, the board
// upside down) and whether the colours (and the side to move) are
// exchanged.
struct EngineKey {
  char name[8] = {};
  int men = 0;
  int squares[engine::kMaxMen] = {};
  bool swapped = false;
  std::uint32_t like = 0;   // engine::LikeMen of the material
  std::uint32_t pawns = 0;  // bit i: man i is a pawn
  int Side(bool whiteToMove) const { return whiteToMove != swapped ? 0 : 1; }
  std::uint64_t Number() const { return engine::Numbering(men, like, pawns).Index(squares); }
};
// False for a position of more men than the engine builds.
// Allocates nothing.
bool EngineKeyOf(const Position& position, EngineKey& key) noexcept;

}  // namespace qtb
