// Seconds spent in each phase of the ending being built, for the benchmark.
#pragma once
#include <chrono>

struct PhaseSeconds {
  double load = 0, setup = 0, prepare = 0, whitePasses = 0, blackPasses = 0, write = 0;
};
extern PhaseSeconds CurrentPhases;

class PhaseTimer {
 public:
  explicit PhaseTimer(double& into) : into_(into), start_(std::chrono::steady_clock::now()) {}
  ~PhaseTimer() { Stop(); }
  void Stop() {
    if (stopped_) return;
    stopped_ = true;
    into_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  double& into_;
  std::chrono::steady_clock::time_point start_;
  bool stopped_ = false;
};
