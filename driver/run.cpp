/*
 * Runs a list of ending drivers in order under one log, turning a table file error or exhausted
 * memory into logged lines and status 1.
 */
#include "driver/run.h"

#include <new>

#include "prepares/files.h"
#include "prepares/log.h"

int RunSequence(std::span<const EndingEntry> endings) {
  ForgetWrittenTables();
  OpenLog();
  const double start = NowDays();
  int status = 0;
  try {
    LogLine(kBanner);
    LogLine("Beginning...");
    // A throw skips the remaining endings and the "All Done" line.
    for (const EndingEntry& ending : endings) ending.driver();
    LogLine("All Done on " + FormatSeconds(ElapsedHundredths(start, NowDays())));
  } catch (const TableFileError& error) {
    LogLine(error.what());
    LogLine("Run stopped.");
    status = 1;
  } catch (const std::bad_alloc&) {
    LogLine("Error: out of memory");
    LogLine("Run stopped.");
    status = 1;
  }
  CloseLog();
  return status;
}
