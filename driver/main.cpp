// quorvane: builds the endgame tables into the working folder.
//   quorvane          the twenty endings
//   quorvane --all    the twenty, then the ten colour-swapped twins and the
//                     eight endings of two pieces against the bare king
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <iostream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "engine/run.h"
#include "prepares/board.h"
#include "prepares/files.h"

namespace {

// Hands back the status it is given, so that a caller can print and leave in one statement: stdout
// and 0 when help was asked for, stderr and 2 after a bad option.
int Usage(std::FILE* to, int status) {
  std::fprintf(to,
               "usage: quorvane [--all]\n"
               "Builds the tables of twenty endings of three and four men into the working folder, with\n"
               "the log egtb4men.log, then waits for Enter.\n"
               "  --all   then also the ten endings of a White bishop or knight against one Black man\n"
               "          (KBKQ KBKR KBKB KBKN KNKQ KNKR KNKB KNKN KBKP KNKP), so that every position\n"
               "          with one man a side is answered for both sides, and the eight of two White pieces\n"
               "          against the bare king (KQQK KQRK KQBK KQNK KRRK KRBK KRNK KNNK) and of a piece and\n"
               "          a pawn (KQPK KRPK KBPK KNPK) or two pawns (KPPK)\n"
               "  --help  this text\n"
               "usage: quorvane [--threads N] MATERIAL... | --men N\n"
               "Builds the named materials of three to five men (KQRKR, KBNKN, KRPKR; White's men\n"
               "first) into the working folder as NAME.qtb, first every material a capture or a promotion\n"
               "leads to that the folder lacks, with the log quorvane.log.\n"
               "  --men N      every material of up to N men (3, 4 or 5: 5, 35 or 145 materials)\n"
               "  --threads N  threads to use (default: every hardware thread); the files are the same\n");
  return status;
}

}  // namespace

// The arguments choose one of two runs. A material or --men sets engineRun and hands the list to
// engine::RunMaterials; otherwise the fixed endings go through RunSequence. All arguments are read
// before either starts, so a bad one stops the program before a table is built.
int main(int argc, char** argv) {
  KeepStandardDescriptors();
  // A console closed under the run (quorvane | head) is like a full one:
  // the console writes fail, the run and its log go on.
  std::signal(SIGPIPE, SIG_IGN);
  bool all = false;
  std::vector<engine::Material> materials;
  bool engineRun = false;
  // hardware_concurrency may return 0 when the count is unknown; the maximum then gives one
  // thread.
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--all") {
      all = true;
    } else if (arg == "--help" || arg == "-h") {
      return Usage(stdout, 0);
    } else if (arg == "--men" || arg == "--threads") {
      // Takes the next argument as the value and steps over it. A missing value becomes the empty
      // string, which the check below refuses.
      const char* value = i + 1 < argc ? argv[++i] : "";
      char* end = nullptr;
      const long n = std::strtol(value, &end, 10);
      // The whole text must be a number: for "4x" strtol stops at the x, *end is not zero and the
      // value is refused. --men takes 3 to 5, --threads 1 to 4096.
      if (!*value || *end || (arg == "--men" ? n < 3 || n > 5 : n < 1 || n > 4096)) {
        std::fprintf(stderr, "quorvane: %s needs %s, not \"%s\"\n", arg.c_str(),
                     arg == "--men" ? "3, 4 or 5" : "a whole number of 1 or more", value);
        return 2;
      }
      if (arg == "--threads") threads = static_cast<int>(n);
      if (arg == "--men") {
        // This list hides the --all flag inside the block; the flag itself is unchanged.
        const auto all = engine::MaterialsUpTo(static_cast<int>(n));
        // Appended, not assigned, so --men and named materials add up. "--men 3 KQK" lists KQK
        // twice.
        materials.insert(materials.end(), all.begin(), all.end());
        engineRun = true;
      }
    } else if (!arg.empty() && arg[0] != '-') {
      std::string error;
      auto m = engine::Material::Parse(arg, error);
      if (!m) {
        std::fprintf(stderr, "quorvane: \"%s\": %s\n", arg.c_str(), error.c_str());
        return 2;
      }
      materials.push_back(*m);
      engineRun = true;
    } else {
      std::fprintf(stderr, "quorvane: unknown option \"%s\"\n", argv[i]);
      return Usage(stderr, 2);
    }
  }
  if (engineRun) {
    // Tested after the loop, so --all is refused with a material whichever comes first.
    if (all) {
      std::fprintf(stderr, "quorvane: --all builds the fixed set; name materials without it\n");
      return 2;
    }
    return engine::RunMaterials(materials, threads);
  }
  PrepareTables();
  // A copy of the fixed sequence, so that --all can extend it.
  std::vector<EndingEntry> sequence(kEndingSequence.begin(), kEndingSequence.end());
  if (all) {
    sequence.insert(sequence.end(), kTwinSequence.begin(), kTwinSequence.end());
    sequence.insert(sequence.end(), kTwoPieceSequence.begin(), kTwoPieceSequence.end());
    // The pawn endings come after the two-piece ones because a promotion in them leads to those
    // tables: KQPK can become KQRK.
    sequence.insert(sequence.end(), kPieceAndPawnSequence.begin(), kPieceAndPawnSequence.end());
  }
  const int status = RunSequence(sequence);
  // A failed run returns at once, without waiting for Enter.
  if (status != 0) return status;
  std::string line;
  std::getline(std::cin, line);  // wait for Enter; end of input returns at once
  return 0;
}
