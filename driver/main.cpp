// quorvane: builds the twenty endgame tables into the working folder.
#include <iostream>
#include <string>

#include "driver/run.h"
#include "prepares/board.h"
#include "prepares/files.h"

int main() {
  KeepStandardDescriptors();
  PrepareTables();
  const int status = RunSequence(kEndingSequence);
  if (status != 0) return status;
  std::string line;
  std::getline(std::cin, line);  // wait for Enter; end of input returns at once
  return 0;
}
