#include "probe/blockcache.h"

#include <algorithm>
#include <new>

namespace qtb {

namespace {

constexpr std::size_t kShards = 16;
constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

std::uint64_t KeyOf(std::uint32_t table, std::uint64_t block) { return (std::uint64_t{table} << 40) | block; }

std::size_t ShardOf(std::uint64_t key, std::size_t shards) {
  key ^= key >> 31;
  key *= 0x9e3779b97f4a7c15ull;
  key ^= key >> 29;
  return static_cast<std::size_t>(key % shards);
}

}  // namespace

struct BlockCache::Shard {
  std::mutex lock;
  std::vector<std::uint64_t> keys;  // kEmpty for a room not holding a block
  std::vector<std::uint64_t> used;  // when each room was last read
  std::vector<std::uint32_t> sizes;
  std::vector<std::unique_ptr<std::uint8_t[]>> rooms;  // made when first filled
  std::uint64_t clock = 0, misses = 0;
  ZSTD_DCtx* decoder = nullptr;
  std::vector<std::uint8_t> scratch;
};

BlockCache::BlockCache(std::size_t bytes, std::size_t blockBytes)
    : bytes_(bytes), blockBytes_(std::max<std::size_t>(blockBytes, 1)) {
  shardCount_ = kShards;
  shards_ = std::make_unique<Shard[]>(shardCount_);
  const std::size_t rooms = std::max<std::size_t>(1, bytes / blockBytes_ / shardCount_);
  for (std::size_t s = 0; s < shardCount_; ++s) {
    Shard& shard = shards_[s];
    shard.keys.assign(rooms, kEmpty);
    shard.used.assign(rooms, 0);
    shard.sizes.assign(rooms, 0);
    shard.rooms.resize(rooms);
  }
}

BlockCache::~BlockCache() {
  for (std::size_t s = 0; s < shardCount_; ++s)
    if (shards_[s].decoder) ZSTD_freeDCtx(shards_[s].decoder);
}

bool BlockCache::Read(std::uint32_t table, std::uint64_t block, std::size_t within, const Filler& filler,
                      std::uint8_t& out) noexcept {
  const std::uint64_t key = KeyOf(table, block);
  Shard& shard = shards_[ShardOf(key, shardCount_)];
  std::lock_guard guard(shard.lock);
  const std::size_t n = shard.keys.size();
  std::size_t oldest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (shard.keys[i] == key) {
      shard.used[i] = ++shard.clock;
      if (within >= shard.sizes[i]) return false;
      out = shard.rooms[i][within];
      return true;
    }
    if (shard.used[i] < shard.used[oldest]) oldest = i;
  }
  ++shard.misses;
  if (!shard.rooms[oldest]) {
    shard.rooms[oldest].reset(new (std::nothrow) std::uint8_t[blockBytes_]);
    if (!shard.rooms[oldest]) return false;
  }
  if (!shard.decoder && !(shard.decoder = ZSTD_createDCtx())) return false;
  shard.keys[oldest] = kEmpty;
  std::size_t got = 0;
  try {
    got = filler.fill(filler.context, block, shard.rooms[oldest].get(), blockBytes_, shard.decoder, shard.scratch);
  } catch (...) {  // no memory for the scratch buffer
    got = 0;
  }
  if (got == 0) return false;
  shard.keys[oldest] = key;
  shard.sizes[oldest] = static_cast<std::uint32_t>(got);
  shard.used[oldest] = ++shard.clock;
  if (within >= got) return false;
  out = shard.rooms[oldest][within];
  return true;
}

std::uint64_t BlockCache::Misses() const {
  std::uint64_t total = 0;
  for (std::size_t s = 0; s < shardCount_; ++s) {
    std::lock_guard guard(shards_[s].lock);
    total += shards_[s].misses;
  }
  return total;
}

}  // namespace qtb
