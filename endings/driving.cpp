#include "endings/driving.h"

#include <cstring>

#include "endings/phases.h"
#include "prepares/files.h"
#include "prepares/log.h"

std::uint8_t ReadBuffer[kReadBufferSize];
PhaseSeconds CurrentPhases;

void DriveEnding(const std::string& name, const EndingWork& work) {
  CurrentPhases = {};
  LogLine("Building " + name + "....");
  if (work.loadTables) {
    PhaseTimer timer(CurrentPhases.load);
    work.loadTables();
  }
  const double start = NowDays();
  {
    PhaseTimer timer(CurrentPhases.setup);
    work.setupPass();
  }
  work.retrogradePasses();
  {
    PhaseTimer timer(CurrentPhases.write);
    work.writeFiles();
  }
  const double end = NowDays();
  LogLine(name + " Done on " + FormatSeconds(ElapsedHundredths(start, end)));
  LogLine("");
  if (work.releaseTables) work.releaseTables();
}

void LoadEarlierTable(const std::string& fileName, std::size_t n, PromotionTable& table) {
  table.assign(n, 0);
  ReadTableFile(fileName, n, ReadBuffer);
  std::memcpy(table.data(), ReadBuffer, n);
}

void ReleaseTable(PromotionTable& table) {
  table.clear();
  table.shrink_to_fit();
}
