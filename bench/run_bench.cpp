// quorvane-bench [FOLDER]: one whole run in FOLDER (default: a fresh
// temporary folder), then the seconds of each phase per ending, the whole
// run and the peak memory.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "endings/endings.h"
#include "endings/phases.h"
#include "prepares/board.h"
#include "prepares/files.h"
#include "prepares/log.h"

// The endings run in one process, in the order of kEndingSequence, and slot i of phases and total
// belongs to entry i of that sequence.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  fs::path folder;
  if (argc > 1) {
    folder = argv[1];
    fs::create_directories(folder);
  } else {
    // mkdtemp overwrites the six X's in this buffer with a unique suffix, so it needs a writable
    // string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "quorvane-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
  }
  // The run works in the current folder, so this comes before OpenLog and the first driver.
  fs::current_path(folder);
  const auto start = std::chrono::steady_clock::now();
  PrepareTables();
  std::FILE* console = std::fopen("/dev/null", "w");
  std::FILE* realStdout = stdout;
  stdout = console;  // the run's own lines are in the log
  OpenLog();
  PhaseSeconds phases[kEndingSequence.size()];
  double total[kEndingSequence.size()];
  try {
    for (std::size_t i = 0; i < kEndingSequence.size(); ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      kEndingSequence[i].driver();
      total[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      // Copied as soon as the driver returns, because CurrentPhases is one global shared by the
      // endings.
      phases[i] = CurrentPhases;
    }
  } catch (const TableFileError& e) {
    // stdout is put back before leaving. No table is printed, since the entries from the failed
    // ending on were not filled in.
    stdout = realStdout;
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  CloseLog();
  stdout = realStdout;
  // Counted from before PrepareTables, so the total of the "all" row also covers the preparation
  // and the log, and is more than the sum of the rows above it.
  const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-6s %8s %8s %8s %8s %8s %8s %8s\n", "ending", "load", "setup", "prepare", "white", "black", "write",
              "total");
  PhaseSeconds sum;
  for (std::size_t i = 0; i < kEndingSequence.size(); ++i) {
    const PhaseSeconds& p = phases[i];
    std::printf("%-6s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", kEndingSequence[i].name, p.load, p.setup, p.prepare,
                p.whitePasses, p.blackPasses, p.write, total[i]);
    sum.load += p.load;
    sum.setup += p.setup;
    sum.prepare += p.prepare;
    sum.whitePasses += p.whitePasses;
    sum.blackPasses += p.blackPasses;
    sum.write += p.write;
  }
  std::printf("%-6s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", "all", sum.load, sum.setup, sum.prepare,
              sum.whitePasses, sum.blackPasses, sum.write, run);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes: 524288 prints as 512.0 MB.
  std::printf("whole run %.2f s, peak memory %.1f MB (folder %s)\n", run, usage.ru_maxrss / 1024.0, folder.c_str());
  // Only the temporary folder is removed; a folder named by the caller keeps its tables.
  if (argc <= 1) fs::remove_all(folder);
  return 0;
}
