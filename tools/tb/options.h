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
  std::string syzygy;   // the Syzygy tables of verify --syzygy
  std::string out = "stats";
  bool outGiven = false;
  int level = 15;  // zstd's level of compact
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

// The engine's files (NAME.qtb, the stored colouring's name) of the
// materials named on the command line, or every one of the folder when none
// is; `endings` is set to the four-men endings to take besides them (the
// other names, or all when none is named; none when every name was one of
// the engine's). False with a message as SelectEndings.
bool SelectMaterials(const Options& o, const TableFolder& folder, std::vector<std::string>& materials,
                     std::vector<const EndingInfo*>& endings);
// "DIR/KQRKR.qtb".
std::string EngineFile(const Options& o, const std::string& material);

}  // namespace qtb
