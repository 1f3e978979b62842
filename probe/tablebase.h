// Read-only access to a folder of our full tables (memory-mapped).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include <map>
#include <set>

#include "index/catalogue.h"
#include "probe/position.h"

namespace qtb {

using Cell = std::uint8_t;

// A missing or short table file, or a folder that cannot be read.
class ProbeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using ::EndingInfo;
using ::Layout;

// The endings of the catalogue; nullptr for any other material.
const EndingInfo* FindEnding(const std::string& name);
const EndingInfo* FindEnding(const Position& position);
const EndingInfo* AllEndings(std::size_t& count);

// Offset of the position's cell in its ending's full table, the men taken as
// they stand (White the side named first in the ending). Nothing for
// positions the layout does not store (kings side by side, a keyed pawn on
// rank 1 or 8).
std::optional<std::uint32_t> TableOffset(const EndingInfo& ending, const Position& position);

class EngineTable;

class TableFolder {
 public:
  // Throws ProbeError when the folder does not exist.
  explicit TableFolder(const std::string& folder);
  ~TableFolder();
  TableFolder(const TableFolder&) = delete;
  TableFolder& operator=(const TableFolder&) = delete;

  const std::string& Folder() const { return folder_; }

  // The full table of an ending and side to move, read into memory on first
  // use (a file changed or truncated later cannot harm a probe). Throws
  // ProbeError when the file is missing, not a regular file, shorter than
  // the layout, or holds a byte that is no cell code ("corrupt table").
  const Cell* Table(const EndingInfo& ending, bool whiteToMove);
  // The same, a corrupt table included; `outOfRange` counts its bytes that
  // are no cell code.
  const Cell* TableUnchecked(const EndingInfo& ending, bool whiteToMove, std::uint64_t& outOfRange);

  // Whether the folder holds the file of this table (any letter case); a
  // table already read is present, and the answer for a file is looked up
  // on disk once.
  bool HasFile(const EndingInfo& ending, bool whiteToMove) const;
  // The file name a table is read from: "DIR/KQK.FTW".
  std::string FileName(const EndingInfo& ending, bool whiteToMove) const;

  // Reads every table file the folder holds, so that probes need no more
  // reading or allocating; absent files are skipped. Throws ProbeError for a
  // file that cannot be read, is short, or is corrupt.
  void Preload();
  // A table already read and free of bad bytes, or nullptr. Never reads.
  const Cell* Loaded(const EndingInfo& ending, bool whiteToMove) const noexcept;

  // The engine's table of a material (in the colouring it is stored in),
  // opened when first asked for; nullptr when the folder holds no file of
  // it. Throws ProbeError for a file that is none of its tables.
  const EngineTable* OpenEngine(const std::string& name);
  // The same, only when opened already. Never reads nor allocates.
  const EngineTable* Engine(const char* name) const noexcept;

  // The cell of a position of one of our endings as it stands; nothing when
  // the material is not one of them or the layout does not store it.
  std::optional<Cell> RawCell(const Position& position);

 private:
  struct TableData;
  const TableData& Load(const EndingInfo& ending, bool whiteToMove);
  std::string folder_;
  std::mutex mutex_;
  std::unique_ptr<TableData> loaded_[kEndingCount][2];
  std::atomic<const TableData*> ready_[kEndingCount][2] = {};
  mutable std::mutex engineLock_;
  std::map<std::string, std::unique_ptr<EngineTable>, std::less<>> engines_;
  std::set<std::string, std::less<>> enginesAbsent_;
  // HasFile's answers: 0 not asked yet, 1 absent, 2 present.
  mutable std::atomic<unsigned char> present_[kEndingCount][2] = {};
};

}  // namespace qtb
