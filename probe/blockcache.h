// The decoded blocks of a folder's tables, shared by all of them and held
// within a size the caller sets. A probe looks its block up in one of a
// few shards, each under its own lock, so that threads probing different
// blocks seldom wait for each other; a block not held is read and decoded
// outside the lock, then kept in place of the shard's least recently read.
#pragma once
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qtb {

class BlockCache {
 public:
  // `bytes` bounds the blocks held by all shards together (a shard holds
  // at least one block, whatever its size); blocks are at most
  // `largestBlock` bytes.
  BlockCache(std::size_t bytes, std::size_t largestBlock);
  ~BlockCache();
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  // What fills a room with a block: `size` tells how many bytes the block
  // holds (0 when it cannot be read); `fill` writes them into `into`, with
  // a decoder and a scratch buffer of the reading thread's, and returns how
  // many it wrote, or 0 when the block cannot be read. Both may be called
  // from several threads at once.
  struct Filler {
    std::size_t (*size)(const void* context, std::uint64_t block) = nullptr;
    std::size_t (*fill)(const void* context, std::uint64_t block, std::uint8_t* into, std::size_t room,
                        ZSTD_DCtx* decoder, std::vector<std::uint8_t>& scratch) = nullptr;
    const void* context = nullptr;
  };

  // The byte at `within` of block `block` of table `table` (a number the
  // folder gives each table), read through `filler` when not held. False
  // when the block cannot be read (or is shorter than `within`), or the
  // cache has no memory for it. Allocates nothing once the block is held.
  bool Read(std::uint32_t table, std::uint64_t block, std::size_t within, const Filler& filler,
            std::uint8_t& out) noexcept;

  std::size_t Bytes() const { return bytes_; }
  // Blocks read since the cache was made (for benchmarks and tests).
  std::uint64_t Misses() const;

 private:
  struct Shard;
  struct Reader;
  Reader* TakeReader();
  void GiveBack(Reader* reader);
  std::size_t bytes_, largestBlock_;
  std::unique_ptr<Shard[]> shards_;
  std::size_t shardCount_ = 0;
  std::mutex readersLock_;
  std::vector<Reader*> readers_;  // the readers not in use, one made for each thread reading at once
};

}  // namespace qtb
