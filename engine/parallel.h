// Work split over threads for the engine's passes and its writer.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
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
// thirteen threads takes half a millisecond, waking kept ones a few
// microseconds.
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
    if (busy_.exchange(true, std::memory_order_acquire)) return false;
    struct Release {
      std::atomic<bool>& flag;
      ~Release() { flag.store(false, std::memory_order_release); }
    } release{busy_};
    {
      std::lock_guard lock(mutex_);
      if (!pool_.empty() && owner_ != ::getpid()) return false;
      owner_ = ::getpid();
      while (static_cast<int>(pool_.size()) < threads - 1) {
        const int slot = static_cast<int>(pool_.size()) + 1;
        pool_.emplace_back([this, slot] { Serve(slot); });
      }
      job_ = &job;
      active_ = threads;
      remaining_ = threads - 1;
      ++generation_;
    }
    wake_.notify_all();
    std::exception_ptr failure;
    try {
      job(0);
    } catch (...) {
      failure = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return remaining_ == 0; });
    job_ = nullptr;
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
    return true;
  }
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : pool_) t.join();
  }

 private:
  Workers() = default;
  void Serve(int slot) {
    std::uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* job = nullptr;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        if (slot >= active_) continue;
        job = job_;
      }
      (*job)(slot);
      std::lock_guard lock(mutex_);
      if (--remaining_ == 0) done_.notify_one();
    }
  }

  std::atomic<bool> busy_{false};  // set while a call is served
  std::mutex mutex_;               // guards what follows
  std::condition_variable wake_, done_;
  std::vector<std::thread> pool_;  // slots 1, 2, ...
  pid_t owner_ = 0;
  const std::function<void(int)>* job_ = nullptr;
  int active_ = 0, remaining_ = 0;
  std::uint64_t generation_ = 0;
  bool stop_ = false;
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
