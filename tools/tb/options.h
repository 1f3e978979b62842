// The command line of quorvane-tb: options and the endings it names.
#pragma once
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "probe/tablebase.h"

namespace qtb {

struct Options {
  std::string tables = ".";
  std::string gaviota;  // the Gaviota tables of verify
  std::string out = "stats";
  bool exact = false;
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::string> args;
};

// A whole number of threads, 1 or more; above the hardware's threads it is
// capped there, with a note on standard error. False (and a message) for
// anything else: "4x", "0", a number past 64 bits.
bool ParseThreads(const std::string& text, int& threads);

// The options after the command word (argv[2] on); false for an unknown
// option, one without its value, or a bad --threads.
bool ParseOptions(int argc, char** argv, Options& o);

// The endings named on the command line (any letter case), or all of them;
// false with a message for a name that is no ending of ours.
bool SelectEndings(const Options& o, std::vector<const EndingInfo*>& out);

}  // namespace qtb
