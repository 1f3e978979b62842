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

// Reads the first n bytes of fileName (letter case ignored) into the table,
// which is given its n bytes first.
void LoadEarlierTable(const std::string& fileName, std::size_t n, PromotionTable& table);
// Keeps of a pawn full table only the cells whose other man (not the pawn)
// stands on `rank`, where a promotion puts its new piece: an eighth of the
// file. The file is read through the static scratch storage, free while an
// ending's tables are loaded.
void LoadPromotionRank(const std::string& fileName, int rank, PromotionTable& table);
// The place in such a table of the cell at PawnIndex offset `at`.
inline std::uint32_t PromotionRankSlot(std::uint32_t at) { return (at >> 6) * 8 + (at & 7); }
void ReleaseTable(PromotionTable& table);
