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
  std::string bind = "127.0.0.1:8080";  // where serve listens
  bool exact = false;
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::string> args;
};

// A whole number of threads, 1 or more; above `cap` (the hardware's threads
// unless given) it is capped there, with a note on standard error. False
// (and a message) for anything else: "4x", "0", a number past 64 bits.
bool ParseThreads(const std::string& text, int& threads, unsigned cap = 0);

// serve's threads: each open connection holds one while it is kept alive,
// so a browser alone wants several; they wait on the network, not the CPU.
constexpr int kServeThreads = 32;
constexpr unsigned kMaxServeThreads = 1024;

// The options after the command word (argv[2] on); false for an unknown
// option, one without its value, or a bad --threads.
bool ParseOptions(int argc, char** argv, Options& o);

// The endings named on the command line (any letter case), or else the
// twenty of a run and those of `quorvane --all` whose files
// are in the folder; false with a message for a name that is no ending of ours.
bool SelectEndings(const Options& o, const TableFolder& folder, std::vector<const EndingInfo*>& out);

}  // namespace qtb
