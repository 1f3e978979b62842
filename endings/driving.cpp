/*
 * Runs an ending's callbacks in a fixed order and handles the earlier tables it reads. Loading
 * finishes before the ending's clock starts, so its time goes into CurrentPhases.load but not into
 * the "Done on" figure. Tables stay in memory until the files are written and the closing lines
 * logged.
 */
#include "endings/driving.h"

#include <cstring>

#include "endings/phases.h"
#include "index/catalogue.h"
#include "prepares/files.h"
#include "prepares/log.h"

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
  ReadTableFile(fileName, n, table.data());
}

void LoadPromotionRank(const std::string& fileName, int rank, PromotionTable& table) {
  static_assert(kPawnFileCells <= kScratchWords * 8);
  std::uint8_t* const file = ScratchBytes();
  ReadTableFile(fileName, kPawnFileCells, file);
  table.assign(kPawnFileCells / 8, 0);
  const std::size_t first = static_cast<std::size_t>(rank - 1) * 8;
  // For rank 8, first is 56, so row 1 copies file bytes 120 to 127 into cells 8 to 15; offset 123
  // lands in slot 11, matching PromotionRankSlot.
  for (std::size_t row = 0; row < kPawnFileCells / 64; ++row) std::memcpy(&table[row * 8], file + row * 64 + first, 8);
}

void ReleaseTable(PromotionTable& table) {
  table.clear();
  table.shrink_to_fit();
}
