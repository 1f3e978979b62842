#include "probe/blockcache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

namespace qtb {

namespace {

constexpr std::size_t kShards = 16;

std::uint64_t KeyOf(std::uint32_t table, std::uint64_t block) { return (std::uint64_t{table} << 40) | block; }

std::size_t ShardOf(std::uint64_t key, std::size_t shards) {
  key ^= key >> 31;
  key *= 0x9e3779b97f4a7c15ull;
  key ^= key >> 29;
  return static_cast<std::size_t>(key % shards);
}

// A block held, on its shard's list from the most recently read to the least.
struct Room {
  std::uint64_t key = 0;
  std::size_t size = 0, capacity = 0;
  std::unique_ptr<std::uint8_t[]> bytes;
  Room *newer = nullptr, *older = nullptr;
};

}  // namespace

// What a read of a block not held works with, outside the shard's lock:
// a decoder, room for the compressed block and for the block itself.
struct BlockCache::Reader {
  ZSTD_DCtx* decoder = nullptr;
  std::vector<std::uint8_t> scratch, block;
  ~Reader() {
    if (decoder) ZSTD_freeDCtx(decoder);
  }
};

struct BlockCache::Shard {
  std::mutex lock;
  std::unordered_map<std::uint64_t, Room*> held;
  Room* newest = nullptr;
  Room* oldest = nullptr;
  std::size_t budget = 0, used = 0;  // bytes of the rooms' buffers
  std::uint64_t misses = 0;

  void Unlink(Room* r) {
    (r->newer ? r->newer->older : newest) = r->older;
    (r->older ? r->older->newer : oldest) = r->newer;
    r->newer = r->older = nullptr;
  }
  void PushNewest(Room* r) {
    r->older = newest;
    r->newer = nullptr;
    (newest ? newest->newer : oldest) = r;
    newest = r;
  }
  ~Shard() {
    for (Room* r = newest; r;) {
      Room* next = r->older;
      delete r;
      r = next;
    }
  }
};

BlockCache::BlockCache(std::size_t bytes, std::size_t largestBlock)
    : bytes_(bytes), largestBlock_(std::max<std::size_t>(largestBlock, 1)) {
  shardCount_ = kShards;
  shards_ = std::make_unique<Shard[]>(shardCount_);
  for (std::size_t s = 0; s < shardCount_; ++s) {
    shards_[s].budget = bytes / shardCount_;
    shards_[s].held.reserve(std::max<std::size_t>(1, bytes / shardCount_ / 4096) + 1);
  }
}

BlockCache::~BlockCache() {
  for (Reader* r : readers_) delete r;
}

BlockCache::Reader* BlockCache::TakeReader() {
  {
    std::lock_guard guard(readersLock_);
    if (!readers_.empty()) {
      Reader* r = readers_.back();
      readers_.pop_back();
      return r;
    }
  }
  auto r = std::make_unique<Reader>();
  r->decoder = ZSTD_createDCtx();
  if (!r->decoder) return nullptr;
  return r.release();
}

void BlockCache::GiveBack(Reader* reader) {
  std::lock_guard guard(readersLock_);
  readers_.push_back(reader);
}

bool BlockCache::Read(std::uint32_t table, std::uint64_t block, std::size_t within, const Filler& filler,
                      std::uint8_t& out) noexcept {
  const std::uint64_t key = KeyOf(table, block);
  Shard& shard = shards_[ShardOf(key, shardCount_)];
  {
    std::lock_guard guard(shard.lock);
    if (const auto found = shard.held.find(key); found != shard.held.end()) {
      Room* r = found->second;
      if (r != shard.newest) {
        shard.Unlink(r);
        shard.PushNewest(r);
      }
      if (within >= r->size) return false;
      out = r->bytes[within];
      return true;
    }
    ++shard.misses;
  }
  const std::size_t need = filler.size(filler.context, block);
  if (need == 0 || need > largestBlock_ || within >= need) return false;
  try {
    // Read and decode without the shard's lock, so that the threads whose
    // blocks are in one shard decode at once; two threads may read the
    // same block, and the second one's copy is dropped.
    Reader* reader = TakeReader();
    if (!reader) return false;
    struct Back {
      BlockCache& cache;
      Reader* reader;
      ~Back() { cache.GiveBack(reader); }
    } back{*this, reader};
    if (reader->block.size() < need) reader->block.resize(largestBlock_);
    const std::size_t got =
        filler.fill(filler.context, block, reader->block.data(), need, reader->decoder, reader->scratch);
    if (got != need) return false;
    out = reader->block[within];
    std::lock_guard guard(shard.lock);
    if (shard.held.count(key)) return true;
    // Let the least recently read blocks go until this one fits; the room
    // of the last let go is taken again when it is large enough.
    Room* room = nullptr;
    while (shard.oldest && shard.used + need > shard.budget) {
      Room* old = shard.oldest;
      shard.Unlink(old);
      shard.held.erase(old->key);
      if (!room && old->capacity >= need) {
        room = old;
      } else {
        shard.used -= old->capacity;
        delete old;
      }
      if (room && shard.used <= shard.budget) break;
    }
    if (!room) {
      room = new Room;
      room->bytes.reset(new std::uint8_t[need]);
      room->capacity = need;
      shard.used += need;
    }
    std::memcpy(room->bytes.get(), reader->block.data(), need);
    room->key = key;
    room->size = need;
    shard.held.emplace(key, room);
    shard.PushNewest(room);
    return true;
  } catch (...) {  // no memory
    return false;
  }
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
