// Read-only access to folders of our tables: the four-men files (read whole
// by the tools, a block at a time by probes) and the engine's NAME.qtb
// files, whose blocks probes read through one bounded cache.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "index/catalogue.h"
#include "probe/blockcache.h"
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

// The default bound of the decoded blocks a folder keeps.
inline constexpr std::size_t kDefaultCacheBytes = std::size_t{64} << 20;

// What a probe's read of one cell found.
enum class CellRead { Ok, Absent, Corrupt };

class TableFolder {
 public:
  // Throws ProbeError when the folder does not exist. Reads nothing yet.
  explicit TableFolder(const std::string& folder, std::size_t cacheBytes = kDefaultCacheBytes);
  ~TableFolder();
  TableFolder(const TableFolder&) = delete;
  TableFolder& operator=(const TableFolder&) = delete;

  // The first folder (messages name files in it).
  const std::string& Folder() const { return folders_.front(); }
  // Adds a folder to look in after those already given, and opens the
  // engine's tables it holds that no earlier folder has (Scan). Throws
  // ProbeError as the constructor does, or for a table file that is none.
  // Not while other threads probe.
  void AddFolder(const std::string& folder);

  // The full table of an ending and side to move, read into memory on first
  // use (a file changed or truncated later cannot harm a probe). Throws
  // ProbeError when the file is missing, not a regular file, shorter than
  // the layout, or holds a byte that is no cell code ("corrupt table").
  const Cell* Table(const EndingInfo& ending, bool whiteToMove);
  // The same, a corrupt table included; `outOfRange` counts its bytes that
  // are no cell code.
  const Cell* TableUnchecked(const EndingInfo& ending, bool whiteToMove, std::uint64_t& outOfRange);

  // Whether a folder holds the file of this table (any letter case); a
  // table already read is present, and the answer for a file is looked up
  // on disk once.
  bool HasFile(const EndingInfo& ending, bool whiteToMove) const;
  // The file name a table is read from: "DIR/KQK.FTW" (in the first folder
  // that holds it, else in the first folder).
  std::string FileName(const EndingInfo& ending, bool whiteToMove) const;

  // Reads every four-men table file the folders hold, so that probes need
  // no more reading, and opens the engine's tables (Scan); absent files are
  // skipped. Throws ProbeError for a file that cannot be read, is short, or
  // is corrupt.
  void Preload();
  // Looks up which files the folders hold, without reading their cells:
  // the engine's tables are opened (header and block index), the four-men
  // files' sizes checked. Throws ProbeError as Preload does for what it
  // looks at.
  void Scan();
  // A table already read and free of bad bytes, or nullptr. Never reads.
  const Cell* Loaded(const EndingInfo& ending, bool whiteToMove) const noexcept;
  // One cell of a four-men table: from memory when read whole, else from
  // its file a block at a time through the cache. Absent when no folder
  // holds the file; Corrupt when it cannot be read or the block holds a
  // byte that is no cell code. Thread-safe; allocates nothing once the
  // block is held.
  CellRead ReadCell(const EndingInfo& ending, bool whiteToMove, std::uint32_t offset, Cell& out) const noexcept;

  // The engine's table of a material (in the colouring it is stored in),
  // opened when first asked for; nullptr when no folder holds a file of it.
  // Throws ProbeError for a file that is none of its tables.
  const EngineTable* OpenEngine(const std::string& name);
  // The same, only when opened already. Never reads, locks nor allocates.
  const EngineTable* Engine(const char* name) const noexcept;
  // The engine's tables opened, by name.
  std::vector<const EngineTable*> EngineTables() const;

  // The cell of a position of one of our endings as it stands; nothing when
  // the material is not one of them or the layout does not store it.
  std::optional<Cell> RawCell(const Position& position);

  BlockCache& Cache() const { return cache_; }

 private:
  struct TableData;
  struct PlainFile;
  const TableData& Load(const EndingInfo& ending, bool whiteToMove);
  std::string FindFile(const std::string& name) const;
  const PlainFile* OpenPlain(const EndingInfo& ending, bool whiteToMove) const;
  std::vector<std::string> folders_;
  mutable std::mutex mutex_;
  std::unique_ptr<TableData> loaded_[kEndingCount][2];
  std::atomic<const TableData*> ready_[kEndingCount][2] = {};
  mutable std::unique_ptr<PlainFile> plain_[kEndingCount][2];
  mutable std::atomic<const PlainFile*> plainReady_[kEndingCount][2] = {};
  mutable std::mutex engineLock_;
  std::map<std::string, std::unique_ptr<EngineTable>, std::less<>> engines_;
  std::set<std::string, std::less<>> enginesAbsent_;
  // The engines opened, for Engine() without a lock: open addressing on
  // the name, slots filled (name, then table) under engineLock_ and never
  // emptied.
  struct EngineSlot {
    char name[8] = {};
    std::atomic<const EngineTable*> table{nullptr};
  };
  static constexpr std::size_t kEngineSlots = 1024;
  std::unique_ptr<EngineSlot[]> engineSlots_;
  std::uint32_t nextTableId_;
  // HasFile's answers: 0 not asked yet, 1 absent, 2 present.
  mutable std::atomic<unsigned char> present_[kEndingCount][2] = {};
  mutable BlockCache cache_;
};

}  // namespace qtb
