// quorvane: builds the endgame tables into the working folder.
//   quorvane          the twenty endings
//   quorvane --all    the twenty, then the ten colour-swapped twins and the
//                     eight endings of two pieces against the bare king
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "prepares/board.h"
#include "prepares/files.h"

namespace {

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
               "  --help  this text\n");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  KeepStandardDescriptors();
  bool all = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--all") == 0) {
      all = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      return Usage(stdout, 0);
    } else {
      std::fprintf(stderr, "quorvane: unknown option \"%s\"\n", argv[i]);
      return Usage(stderr, 2);
    }
  }
  PrepareTables();
  std::vector<EndingEntry> sequence(kEndingSequence.begin(), kEndingSequence.end());
  if (all) {
    sequence.insert(sequence.end(), kTwinSequence.begin(), kTwinSequence.end());
    sequence.insert(sequence.end(), kTwoPieceSequence.begin(), kTwoPieceSequence.end());
    sequence.insert(sequence.end(), kPieceAndPawnSequence.begin(), kPieceAndPawnSequence.end());
  }
  const int status = RunSequence(sequence);
  if (status != 0) return status;
  std::string line;
  std::getline(std::cin, line);  // wait for Enter; end of input returns at once
  return 0;
}
