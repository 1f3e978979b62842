// Work split over threads for the engine's passes and its writer.
#pragma once
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

namespace detail {

// Worker threads kept from one call to the next: a build runs four splits
// of work for each of its passes, hundreds in all, and making and joining
// thirteen threads takes half a millisecond. Woken by a condition
// variable they took 150 us a split on 15 threads (each woken worker in
// turn took and let go the mutex), so a split is handed out with one atomic
// word, which a worker watches a while after its last job before it sleeps
// on it (passes follow one another within microseconds; a long stretch of
// work on one thread, say a pass of a few hundred positions, lets them
// sleep).
class Workers {
 public:
  static Workers& Shared() {
    static Workers workers;
    return workers;
  }
  // Runs job(slot) for each slot of [0, threads), slot 0 on the calling
  // thread, and returns when all are done. False, with nothing run, when
  // the workers are serving another call (from another thread, or from
  // inside a job) or belong to the parent of this process.
  bool TryRun(int threads, const std::function<void(int)>& job) {
    if (threads >= kMaxThreads) return false;
    if (busy_.exchange(true, std::memory_order_acquire)) return false;
    struct Release {
      std::atomic<bool>& flag;
      ~Release() { flag.store(false, std::memory_order_release); }
    } release{busy_};
    {
      std::lock_guard lock(mutex_);
      if (!pool_.empty() && owner_ != ::getpid()) return false;
      owner_ = ::getpid();
      const std::uint64_t now = ticket_.load(std::memory_order_relaxed);
      while (static_cast<int>(pool_.size()) < threads - 1) {
        const int slot = static_cast<int>(pool_.size()) + 1;
        pool_.emplace_back([this, slot, now] { Serve(slot, now); });
      }
    }
    job_ = &job;
    // More threads than cores to run them: a worker watching would hold a
    // core another needs, so they sleep at once.
    spins_.store(threads <= Cores() ? kSpins : 0, std::memory_order_relaxed);
    remaining_.store(threads - 1, std::memory_order_relaxed);
    // The split's number and how many slots it has, in one word: a worker
    // that slept through a split reads the next one's whole.
    const std::uint64_t ticket = ((ticket_.load(std::memory_order_relaxed) >> kSlotBits) + 1) << kSlotBits |
                                 static_cast<std::uint64_t>(threads);
    ticket_.store(ticket, std::memory_order_release);
    ticket_.notify_all();
    std::exception_ptr failure;
    try {
      job(0);
    } catch (...) {
      failure = std::current_exception();
    }
    for (int left = remaining_.load(std::memory_order_acquire); left;) left = AwaitChange(remaining_, left);
    job_ = nullptr;
    if (failure) std::rethrow_exception(failure);
    return true;
  }
  ~Workers() {
    ticket_.store(kStop, std::memory_order_release);
    ticket_.notify_all();
    for (auto& t : pool_) t.join();
  }

 private:
  static constexpr int kSlotBits = 16;
  static constexpr int kMaxThreads = 1 << kSlotBits;
  static constexpr std::uint64_t kStop = ~std::uint64_t{0};
  // About 100 us of watching (a pause takes some 24 ns on this machine).
  static constexpr int kSpins = 4000;
  // The value of `word` once it is no longer `was`: watched for spins_
  // pauses, then slept on.
  template <class T>
  T AwaitChange(std::atomic<T>& word, T was) const {
    const int spins = spins_.load(std::memory_order_relaxed);
    for (int spin = 0;; ++spin) {
      const T now = word.load(std::memory_order_acquire);
      if (now != was) return now;
      if (spin < spins) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      } else {
        word.wait(was, std::memory_order_acquire);
      }
    }
  }
  // The cores this process may run on.
  static int Cores() {
    static const int cores = [] {
      cpu_set_t set;
      if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
      return std::max(1, CPU_COUNT(&set));
    }();
    return cores;
  }
  Workers() = default;
  void Serve(int slot, std::uint64_t seen) {
    for (;;) {
      const std::uint64_t ticket = AwaitChange(ticket_, seen);
      if (ticket == kStop) return;
      seen = ticket;
      if (slot >= static_cast<int>(ticket & (kMaxThreads - 1))) continue;
      (*job_)(slot);
      if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) remaining_.notify_one();
    }
  }

  std::atomic<bool> busy_{false};  // set while a call is served
  std::mutex mutex_;               // guards the pool and its owner
  std::vector<std::thread> pool_;  // slots 1, 2, ...
  pid_t owner_ = 0;
  // Written before the ticket that hands the split out, read after it.
  const std::function<void(int)>* job_ = nullptr;
  std::atomic<std::uint64_t> ticket_{0};
  std::atomic<int> remaining_{0};  // workers still on the split
  std::atomic<int> spins_{kSpins};  // how long a worker watches before it sleeps
};

// Set on a thread that works beside a build (the run's writer): its splits
// make threads of their own and leave the kept workers to the build, whose
// passes would otherwise find them busy and make theirs.
inline thread_local bool besideTheBuild = false;

}  // namespace detail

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
  if (!detail::besideTheBuild && detail::Workers::Shared().TryRun(threads, worker)) return;
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker, t);
  worker(0);
  for (auto& th : pool) th.join();
}

}  // namespace engine
