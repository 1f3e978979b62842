/*
 * Opens one engine table file, checks its header and the two ends of its block index, and from
 * then on reads single cells through the shared block cache. Read turns a side and a position
 * number into a block and a byte within it; when the cache does not hold that block, it calls back
 * Size and then Fill, which finds the block through the index and decompresses it. What the
 * constructor sets is only read afterwards, so several threads can probe one table. EngineKeyOf
 * works on positions instead, giving the material's stored name and the men's squares in stored
 * order.
 */
#include "probe/enginetable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "prepares/files.h"
#include "probe/tablebase.h"

namespace qtb {

// The cache is kept by reference and must outlive the table. The id is part of the cache's key, so
// two tables sharing a cache must not have the same one.
EngineTable::EngineTable(const std::string& path, const engine::Material& material, BlockCache& cache, std::uint32_t id)
    : path_(path), material_(material), cache_(cache), id_(id) {
  // O_NONBLOCK keeps the open from hanging on a named pipe without a writer; the test for a
  // regular file then turns it away.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw ProbeError("cannot open \"" + path + "\": " + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd_);
    throw ProbeError("\"" + path + "\" is not a regular file");
  }
  // The destructor does not run when a constructor throws, so the descriptor is closed here first.
  auto fail = [&](const std::string& why) {
    ::close(fd_);
    fd_ = -1;
    throw ProbeError("table file \"" + path + "\" " + why);
  };
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (!ReadAt(fd_, &header_, sizeof header_, 0)) fail("is too short for a header");
  if (std::memcmp(header_.magic, engine::kFileMagic, sizeof header_.magic) != 0) fail("is not a Quorvane table");
  if (!engine::ReadableVersion(header_.version)) fail("has format version " + std::to_string(header_.version));
  const std::string name = material.Name();
  const engine::Numbering numbering(material);
  // The name field may fill its array without a closing zero, hence strnlen. The block count is
  // rounded up: 10 positions in blocks of 4 cells need (10 + 3) / 4 = 3 blocks.
  if (std::string(header_.material, strnlen(header_.material, sizeof header_.material)) != name ||
      header_.men != static_cast<std::uint32_t>(material.Men()) || header_.numbering != engine::kNumbering ||
      !engine::ReadableBlockCells(header_.blockCells) || header_.positions != numbering.count ||
      header_.blocks != (header_.positions + header_.blockCells - 1) / header_.blockCells)
    fail("holds another material or numbering, not " + name);
  if (engine::HeldSides(header_) == 0) fail("holds no side to move");
  for (int side = 0; side < 2; ++side)
    if (!engine::FileOrder(header_, numbering, side, order_[side]))
      fail("has a corrupt order of cells");
  const std::uint64_t indexEnd = engine::BlockIndexEnd(header_);
  if (size < indexEnd) fail("is too short for its block index");
  // The index's last entry is the end of the last block: the file's size.
  // The other entries are read with their blocks (the whole index of a
  // five-men folder is tens of megabytes).
  std::uint64_t first = 0, end = 0;
  // The index follows the header, one 8-byte offset for each block and a last one for the end. The
  // first block must start exactly where the index stops.
  if (!ReadAt(fd_, &first, sizeof first, sizeof header_) ||
      !ReadAt(fd_, &end, sizeof end, indexEnd - sizeof end))
    fail("is too short for its block index");
  if (first != indexEnd) fail("has a corrupt block index");
  if (end != size) fail("is " + std::to_string(size) + " bytes, its block index " + std::to_string(end));
  fileSize_ = size;
}

EngineTable::~EngineTable() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t EngineTable::Size(const void* self, std::uint64_t block) {
  const auto& t = *static_cast<const EngineTable*>(self);
  if (block >= engine::HeldSideCount(t.header_) * t.header_.blocks) return 0;
  // The blocks of the held sides are numbered on from each other, so the remainder gives the place
  // within a side. With 10 positions, 4 cells a block and 3 blocks a side, block 5 is the side's
  // block 2: it starts at cell 8 and holds 2 cells.
  const std::uint64_t first = (block % t.header_.blocks) * t.header_.blockCells;
  return static_cast<std::size_t>(std::min<std::uint64_t>(t.header_.blockCells, t.header_.positions - first));
}

std::size_t EngineTable::Fill(const void* self, std::uint64_t block, std::uint8_t* into, std::size_t room,
                              ZSTD_DCtx* decoder, std::vector<std::uint8_t>& scratch) {
  const auto& t = *static_cast<const EngineTable*>(self);
  const std::size_t cells = Size(self, block);
  if (cells == 0 || cells > room) return 0;
  // The block's place: its offset and the next block's (the end).
  std::uint64_t place[2];
  if (!ReadAt(t.fd_, place, sizeof place, sizeof t.header_ + block * sizeof(std::uint64_t))) return 0;
  const std::uint64_t at = place[0], end = place[1];
  // The offsets come from the file and are tested before the subtraction is used, which would wrap
  // if end were below at. The compression bound keeps a corrupt index from asking for a huge
  // scratch buffer.
  if (at < engine::BlockIndexEnd(t.header_) || end < at || end > t.fileSize_ ||
      end - at > ZSTD_compressBound(t.header_.blockCells))
    return 0;
  const std::uint64_t size = end - at;
  if (scratch.size() < size) scratch.resize(size);
  if (!ReadAt(t.fd_, scratch.data(), size, at)) return 0;
  const std::size_t got = ZSTD_decompressDCtx(decoder, into, cells, scratch.data(), size);
  // A block that decodes to fewer cells than expected counts as unreadable, so no leftover bytes
  // of the buffer are taken for values.
  if (ZSTD_isError(got) || got != cells) return 0;
  return cells;
}

bool EngineTable::Read(int side, std::uint64_t index, engine::Value& out) const noexcept {
  // The side is tested for range before it is used as an index into order_ below.
  if (index >= header_.positions || side < 0 || side > 1 || !Holds(side)) return false;
  const std::uint64_t at = order_[side].FileIndex(index);
  // With 4 cells a block, file place 9 is byte 1 of the side's block 2; if the side's blocks start
  // at 3, that is block 5.
  const std::uint64_t block = engine::FirstBlockOf(header_, side) + at / header_.blockCells;
  const BlockCache::Filler filler{&EngineTable::Size, &EngineTable::Fill, this};
  // Read into a local first, so out is left unchanged when the block cannot be read.
  engine::Value stored = 0;
  if (!cache_.Read(id_, block, at % header_.blockCells, filler, stored)) return false;
  out = Cell(stored);
  return true;
}

bool EngineKeyOf(const Position& position, EngineKey& key) noexcept {
  if (position.count > engine::kMaxMen) return false;
  // Men by colour and kind, Q R B N P.
  static constexpr Piece kKinds[] = {Piece::Queen, Piece::Rook, Piece::Bishop, Piece::Knight, Piece::Pawn};
  // Kings are not among kKinds, so pieces counts each side's men without its king.
  int count[2][5] = {}, pieces[2] = {};
  bool pawns = false;
  for (const Man& m : position) {
    pawns = pawns || m.piece == Piece::Pawn;
    for (int k = 0; k < 5; ++k)
      if (m.piece == kKinds[k]) ++count[m.white ? 0 : 1][k], ++pieces[m.white ? 0 : 1];
  }
  // Stored with White the side of more pieces, or of the stronger ones
  // (the engine's Material::Canonical).
  int kinds[2][engine::kMaxMen] = {};  // each side's pieces, strongest first
  for (int side = 0; side < 2; ++side)
    for (int k = 0, n = 0; k < 5; ++k)
      for (int c = 0; c < count[side][k]; ++c) kinds[side][n++] = k;
  bool whiteFirst = pieces[0] > pieces[1];
  // A lower number is a stronger piece, so the smaller list goes first. White rook against Black
  // queen compares {1} with {0}: the colours are swapped and the name is "KQKR". Equal lists stay
  // unswapped.
  if (pieces[0] == pieces[1])
    whiteFirst = !std::lexicographical_compare(kinds[1], kinds[1] + pieces[1], kinds[0], kinds[0] + pieces[0]);
  key.swapped = !whiteFirst;
  int n = 0, men = 0;
  for (int storedSide = 0; storedSide < 2; ++storedSide) {
    const bool white = (storedSide == 0) != key.swapped;
    key.name[n++] = 'K';
    for (int k = 0; k < 5; ++k)
      for (int c = 0; c < count[white ? 0 : 1][k]; ++c) key.name[n++] = static_cast<char>(kKinds[k]);
  }
  key.name[n] = '\0';
  // Squares: the stored White king, Black king, then the other men; with
  // pawns, swapped colours turn the board upside down.
  const int flip = key.swapped && pawns ? 56 : 0;
  // XOR with 56 mirrors the rank and keeps the file, so square 12 becomes 52. Pawns need it
  // because they move towards opposite ends; without pawns the squares stay as they are.
  for (int storedSide = 0; storedSide < 2; ++storedSide) {
    const bool white = (storedSide == 0) != key.swapped;
    for (const Man& m : position)
      if (m.piece == Piece::King && m.white == white) key.squares[men++] = m.square ^ flip;
  }
  key.like = 0;
  key.pawns = 0;
  for (int storedSide = 0; storedSide < 2; ++storedSide) {
    const bool white = (storedSide == 0) != key.swapped;
    for (Piece kind : kKinds) {
      bool first = true;
      for (const Man& m : position)
        if (m.piece == kind && m.white == white && men < engine::kMaxMen) {
          // Bit i says that men i and i + 1 are alike, while a bit in pawns stands for the man of
          // that number. In "KRRK" the rooks are men 2 and 3, so bit 2 is set.
          if (!first) key.like |= 1u << (men - 1);  // alike the man before
          first = false;
          if (kind == Piece::Pawn) key.pawns |= 1u << men;
          key.squares[men++] = m.square ^ flip;
        }
    }
  }
  key.men = men;
  // A man of an unknown kind is placed nowhere and makes the counts differ. The key is already
  // filled in by then and must not be used when this is false.
  return men == position.count && men >= 2;
}

}  // namespace qtb
