#include "endings/driving.h"

#include <cstring>

#include "prepares/files.h"
#include "prepares/log.h"

std::uint8_t ReadBuffer[kReadBufferSize];

void DriveEnding(const std::string& name, const EndingWork& work) {
  LogLine("Building " + name + "....");
  if (work.loadTables) work.loadTables();
  const double start = NowDays();
  work.setupPass();
  work.retrogradePasses();
  work.writeFiles();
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
