// Work split over threads for the engine's passes and its writer.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace engine {

// Runs work(slot, begin, end) over [0, count) in chunks handed out to
// `threads` workers as each finishes its last; slot tells the worker.
template <class Work>
void ParallelFor(std::uint64_t count, int threads, Work&& work, std::uint64_t chunk = 1 << 16) {
  if (threads <= 1 || count <= chunk) {
    work(0, std::uint64_t{0}, count);
    return;
  }
  std::atomic<std::uint64_t> next{0};
  auto worker = [&](int slot) {
    for (;;) {
      const std::uint64_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
      if (begin >= count) return;
      work(slot, begin, std::min(count, begin + chunk));
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker, t);
  worker(0);
  for (auto& th : pool) th.join();
}

}  // namespace engine
