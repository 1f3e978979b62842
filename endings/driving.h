// The pattern every EndingDriver follows, and the loading of earlier tables.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "prepares/cells.h"

// An earlier full table read back from its file; empty outside its ending.
using PromotionTable = std::vector<Cell>;

struct EndingWork {
  void (*setupPass)();
  void (*retrogradePasses)();
  void (*writeFiles)();
  void (*loadTables)() = nullptr;     // before the ending's clock starts
  void (*releaseTables)() = nullptr;  // after its closing lines
};

// "Building " name "....", the loads, the timed passes and writer,
// name " Done on " seconds and an empty line, then the release.
void DriveEnding(const std::string& name, const EndingWork& work);

// Reads the first n bytes of fileName (letter case ignored) through the
// shared read buffer into the table, which is given its n bytes first.
void LoadEarlierTable(const std::string& fileName, std::size_t n, PromotionTable& table);
void ReleaseTable(PromotionTable& table);

// The largest file read back: a pawn full table.
constexpr std::size_t kReadBufferSize = 5548032;
extern std::uint8_t ReadBuffer[kReadBufferSize];
