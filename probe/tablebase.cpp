/*
 * Finds the ending that covers a position, numbers the position within that ending's table and
 * reads the cell there. A four-men table is reached in one of two ways: read whole into memory by
 * Load, or kept open by OpenPlain and read a block at a time through the shared cache; ReadCell
 * prefers the copy in memory. Engine tables are opened by name and entered in a hash table that is
 * read without a lock. In each case the object is built under a lock and its pointer published
 * last with a release store, so a reader that sees the pointer sees the finished object.
 */
#include "probe/tablebase.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "index/index.h"
#include "prepares/board.h"
#include "prepares/files.h"
#include "prepares/numbering.h"
#include "probe/enginetable.h"

namespace qtb {

namespace {

// Runs the preparation once per process; threads that arrive during it wait until it is done.
// TableOffset calls it as well as the TableFolder constructor, so offsets can be worked out with
// no folder open.
void EnsurePrepared() {
  static std::once_flag once;
  // The board and the numbering only: the generator's cell tables stay out
  // of the library.
  std::call_once(once, [] {
    PrepareBoardTables();
    PrepareNumberingTables();
  });
}

}  // namespace

const EndingInfo* FindEnding(const std::string& name) { return FindEndingNamed(name); }

namespace {

// Counts of Q R B N P per side, two at most each, as a base-3 number.
int MaterialKey(const Position& position) {
  // White's pieces take digits 0 to 4 and Black's 5 to 9. KQKR has a White queen (3^0 = 1) and a
  // Black rook in slot 6 (3^6 = 729), so its key is 730. A third man of one kind would carry into
  // the next digit: three White queens would read as one White rook. Callers therefore rule that
  // out first.
  int key = 0;
  for (const Man& m : position) {
    if (m.piece == Piece::King) continue;
    int slot = std::string_view("QRBNP").find(static_cast<char>(m.piece)) + (m.white ? 0 : 5);
    int weight = 1;
    for (int i = 0; i < slot; ++i) weight *= 3;
    key += weight;
  }
  return key;
}

const std::vector<signed char>& EndingByKey() {
  static const std::vector<signed char> table = [] {
    // Ten base-3 digits give 3^10 = 59049 keys, the largest being 59048. -1 marks material without
    // a table.
    std::vector<signed char> t(59049, -1);
    for (std::size_t e = 0; e < std::size(kEndings); ++e) {
      Position p;
      std::string name = kEndings[e].name;
      bool white = true;
      for (std::size_t i = 0; i < name.size(); ++i) {
        // The second K in a name starts Black's men: in "KQKR" the K at index 2 makes itself and
        // the R Black. All men go on square 0, as the key ignores squares.
        if (name[i] == 'K' && i > 0) white = false;
        p.Add({static_cast<Piece>(name[i]), white, 0});
      }
      t[MaterialKey(p)] = static_cast<signed char>(e);
    }
    return t;
  }();
  return table;
}

}  // namespace

// Matches material with its colours as they stand and does not try the position with colours
// swapped. Null means that no table covers it, or that it is not well formed.
const EndingInfo* FindEnding(const Position& position) {
  std::string why;
  if (!IsWellFormed(position, why)) return nullptr;
  int whiteKings = 0, blackKings = 0;
  for (const Man& m : position) {
    if (m.piece == Piece::King) (m.white ? whiteKings : blackKings)++;
  }
  if (whiteKings != 1 || blackKings != 1) return nullptr;
  for (const Man& m : position) {
    int same = 0;
    for (const Man& o : position) same += o.piece == m.piece && o.white == m.white;
    // Keeps each digit of the key within 0 to 2, so the lookup below stays inside the table and
    // cannot mistake one material for another.
    if (same > 2) return nullptr;
  }
  int e = EndingByKey()[MaterialKey(position)];
  return e < 0 ? nullptr : &kEndings[e];
}

const EndingInfo* AllEndings(std::size_t& count) {
  count = std::size(kEndings);
  return kEndings;
}

// The ending must be the one that fits the position's material, since the layout alone decides
// which men are looked at. Returns no value for a malformed position, a missing king, touching
// kings or a placement the numbering leaves out.
std::optional<std::uint32_t> TableOffset(const EndingInfo& ending, const Position& position) {
  EnsurePrepared();
  std::string why;
  if (!IsWellFormed(position, why)) return std::nullopt;
  int wk = -1, bk = -1, white[2] = {-1, -1}, black = -1, whiteCount = 0;
  int whitePawn = -1, blackPawn = -1;
  for (const Man& m : position) {
    if (m.piece == Piece::King) {
      (m.white ? wk : bk) = m.square;
    } else if (m.white) {
      if (whiteCount < 2) white[whiteCount] = m.square;
      ++whiteCount;
      if (m.piece == Piece::Pawn) whitePawn = m.square;
    } else {
      black = m.square;
      if (m.piece == Piece::Pawn) blackPawn = m.square;
    }
  }
  // The tests for a missing king come first because -1 must not be used to index SquareOf.
  if (wk < 0 || bk < 0 || !KingsApartAt(SquareOf[wk], SquareOf[bk])) return std::nullopt;
  switch (ending.layout) {
    case Layout::ThreeMen: {
      // The single piece is passed as both third and fourth man to reuse the four-men numbering,
      // and the fourth man's part is then divided out. With a quotient of 3 and a remainder of
      // 130, the offset is 3 * 64 + 130 / 64 = 194.
      auto at = PiecelessIndex(wk, bk, white[0], white[0]);
      if (!at) return std::nullopt;
      return *at / kTwoMenPlacements * 64 + *at % kTwoMenPlacements / 64;
    }
    case Layout::FourMen: {
      int m3 = white[0], m4 = black;
      // The men may come in any order, but the table has one: a knight listed before a queen is
      // swapped, as Q stands before N. Two pieces of one kind keep the order they came in.
      if (whiteCount == 2) {  // two White pieces: the one named first (Q R B N) is the third man
        const Piece first = position.At(white[0])->piece, second = position.At(white[1])->piece;
        const bool swap = std::string_view("QRBN").find(static_cast<char>(second)) <
                          std::string_view("QRBN").find(static_cast<char>(first));
        m3 = swap ? white[1] : white[0];
        m4 = swap ? white[0] : white[1];
      }
      return PiecelessIndex(wk, bk, m3, m4);
    }
    case Layout::Kpk: {
      // Square 0 only fills the fourth man's place; the division by 64 takes that part out again.
      auto at = PawnIndex(wk, bk, whitePawn, 0);
      if (!at) return std::nullopt;
      return *at / kPawnBlockCells * kPawnPairs + *at % kPawnBlockCells / 64;
    }
    case Layout::WhitePawn:  // the other man: Black's (KPKN ...), or White's piece (KQPK ...)
      // With two White pawns, whitePawn is the one read last, so white[0] becomes the other man.
      if (black < 0) black = white[0] == whitePawn ? white[1] : white[0];
      return PawnIndex(wk, bk, whitePawn, black);
    case Layout::BlackPawn: return PawnIndex(wk, bk, blackPawn, white[0]);
  }
  return std::nullopt;
}

// One whole file in memory. Bytes that are no cell code are counted rather than refused at
// loading, so Table can reject such a file while TableUnchecked still hands it out.
struct TableFolder::TableData {
  std::string path;
  std::vector<Cell> cells;
  std::uint64_t outOfRange = 0;  // bytes that are no cell code
  std::uint32_t firstBad = 0;    // the offset of the first of them
};

// A four-men file read a block at a time by probes.
struct TableFolder::PlainFile {
  // -1 means not open. The destructor closes the descriptor, which also covers the errors
  // OpenPlain throws after opening the file.
  int fd = -1;
  std::uint32_t size = 0;
  ~PlainFile() {
    if (fd >= 0) ::close(fd);
  }
  // The number of cells in a block, 0 past the end. With blocks of 16384, a file of 40000 bytes
  // has 7232 in block 2, and block 3 is empty.
  static std::size_t Size(const void* self, std::uint64_t block) {
    const auto& f = *static_cast<const PlainFile*>(self);
    const std::uint64_t at = block * kPlainBlock;
    return at >= f.size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(kPlainBlock, f.size - at));
  }
  // A block of the file into the cache; 0 when it cannot be read whole or
  // holds a byte that is no cell code.
  static std::size_t Fill(const void* self, std::uint64_t block, std::uint8_t* into, std::size_t room, ZSTD_DCtx*,
                          std::vector<std::uint8_t>&) {
    const auto& f = *static_cast<const PlainFile*>(self);
    const std::uint64_t at = block * kPlainBlock;
    if (at >= f.size) return 0;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>({kPlainBlock, f.size - at, std::uint64_t{room}}));
    if (!ReadAt(f.fd, into, n, at)) return 0;
    for (std::size_t i = 0; i < n; ++i)
      if (!IsTableCode(into[i])) return 0;
    return n;
  }
  static constexpr std::uint64_t kPlainBlock = std::uint64_t{1} << 14;
};

namespace {

// The table numbers of the cache: the four-men files first, by ending and
// side, then the engine's tables in the order they are opened.
constexpr std::uint32_t kFirstEngineId = 2 * kEndingCount;

// OpenEngine and Engine must start from the same slot for a name, so both use this hash. The
// multiplication wraps, as unsigned arithmetic does, and the cast keeps the result independent of
// the sign of char.
std::size_t NameHash(std::string_view name) {
  std::size_t h = 1469598103934665603ull;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

void CheckFolder(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw ProbeError("table folder \"" + folder + "\" does not exist");
    throw ProbeError("cannot read the table folder \"" + folder + "\": " + std::strerror(errno));
  }
  if (!S_ISDIR(info.st_mode)) throw ProbeError("table folder \"" + folder + "\" does not exist");
  // A folder that cannot be listed or entered would read as empty: say why.
  DIR* dir = ::opendir(folder.c_str());
  // Listing a folder and reaching the files in it are separate permissions, so both are tried.
  if (!dir || ::access(folder.c_str(), X_OK) != 0) {
    // The reason is taken before closedir, which may change errno.
    const std::string reason = std::strerror(errno);
    if (dir) ::closedir(dir);
    throw ProbeError("cannot read the table folder \"" + folder + "\": " + reason);
  }
  ::closedir(dir);
}

}  // namespace

// Engine tables are numbered from kFirstEngineId, above the 2 * e + side used for four-men files,
// so the two kinds never share a cache entry. No table is opened here; that waits for first use,
// Scan or Preload.
TableFolder::TableFolder(const std::string& folder, std::size_t cacheBytes)
    : engineSlots_(std::make_unique<EngineSlot[]>(kEngineSlots)),
      nextTableId_(kFirstEngineId),
      cache_(cacheBytes, engine::kLargestBlockCells) {
  CheckFolder(folder);
  folders_.push_back(folder);
  EnsurePrepared();
}

// Defined here because the owning pointers need the full types TableData and PlainFile, which this
// file completes.
TableFolder::~TableFolder() = default;

// A new folder goes to the end of the search order, so a file in an earlier folder wins over one
// of the same name here.
void TableFolder::AddFolder(const std::string& folder) {
  CheckFolder(folder);
  {
    std::lock_guard lock(engineLock_);
    folders_.push_back(folder);
    enginesAbsent_.clear();  // the new folder may hold them
  }
  // Only "absent" (1) goes back to "unknown" (0). A file already found (2) stays found, since the
  // earlier folders are still searched first.
  for (auto& sides : present_)
    for (auto& known : sides)
      if (known.load() == 1) known.store(0);
  // Called after the block above has released engineLock_, because Scan reaches OpenEngine, which
  // takes that lock itself.
  Scan();
}

// Searches the folders in the order they were added; an empty string means that none has the file.
std::string TableFolder::FindFile(const std::string& name) const {
  for (const std::string& folder : folders_) {
    std::string path = FindFileIgnoringCase(folder + "/" + name);
    if (!path.empty()) return path;
  }
  return "";
}

// Our tables are small (5.5 MB at most), so each is read whole when first
// needed rather than mapped: a mapped file truncated under a reader would
// kill it with SIGBUS at the next probe.
const TableFolder::TableData& TableFolder::Load(const EndingInfo& ending, bool whiteToMove) {
  // The index comes from the address, so `ending` must be an element of kEndings itself and not a
  // copy of one.
  const auto e = &ending - kEndings;
  const int side = whiteToMove ? 0 : 1;
  // The usual path once a table is loaded, without a lock. The acquire pairs with the release
  // store at the end of this method.
  if (const TableData* ready = ready_[e][side].load(std::memory_order_acquire)) return *ready;
  std::lock_guard lock(mutex_);
  // Looks again under the lock: another thread may have loaded the table while this one waited.
  if (loaded_[e][side]) return *loaded_[e][side];
  const std::string file = std::string(ending.name) + (whiteToMove ? ".FTW" : ".FTB");
  const std::string path = FindFile(file);
  if (path.empty()) throw ProbeError("table file \"" + Folder() + "/" + file + "\" is missing");
  std::string reason;
  const int fd = OpenRegularFile(path, reason);
  if (fd < 0) throw ProbeError("cannot open \"" + path + "\": " + reason);
  auto table = std::make_unique<TableData>();
  table->path = path;
  table->cells.resize(ending.fileSize);
  std::size_t got = 0;
  // read may return fewer bytes than asked for or be interrupted by a signal, so it is repeated
  // until the table is full. A return of 0 is the end of the file and leaves `got` short, which is
  // reported below.
  while (got < ending.fileSize) {
    const ssize_t n = ::read(fd, table->cells.data() + got, ending.fileSize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      ::close(fd);
      throw ProbeError("cannot read \"" + path + "\": " + reason);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // A longer file is another table under this name (KQKR.FTW copied over
  // KQK.FTW): its cells would be read at KQK's offsets.
  struct stat info {};
  const bool longer = ::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) > ending.fileSize;
  ::close(fd);
  if (longer)
    throw ProbeError("table file \"" + path + "\" is too long (" + std::to_string(info.st_size) + " bytes; " +
                     ending.name + " takes " + std::to_string(ending.fileSize) + ")");
  if (got < ending.fileSize)
    throw ProbeError("table file \"" + path + "\" is too short (" + std::to_string(got) + " of " +
                     std::to_string(ending.fileSize) + " bytes)");
  // The count is 0 only at the first bad byte, so firstBad is set once: with bad bytes at 5 and 9
  // it stays 5 and the count ends at 2.
  for (std::uint32_t i = 0; i < ending.fileSize; ++i)
    if (!IsTableCode(table->cells[i]) && table->outOfRange++ == 0) table->firstBad = i;
  // The owner is set before the pointer is published, and nothing here releases a loaded table
  // before the folder goes, so references to it stay valid that long.
  loaded_[e][side] = std::move(table);
  ready_[e][side].store(loaded_[e][side].get(), std::memory_order_release);
  return *loaded_[e][side];
}

// One bad byte anywhere makes the whole table unusable here, even if the wanted cell is sound.
// ReadCell is narrower and judges the cell or block it needs.
const Cell* TableFolder::Table(const EndingInfo& ending, bool whiteToMove) {
  const TableData& table = Load(ending, whiteToMove);
  if (table.outOfRange != 0)
    throw ProbeError("corrupt table \"" + table.path + "\" at offset " + std::to_string(table.firstBad) + " (byte " +
                     std::to_string(table.cells[table.firstBad]) + " is no cell code; " +
                     std::to_string(table.outOfRange) + " such bytes)");
  return table.cells.data();
}

// The caller gets the cells with the count of bad bytes and must allow for bytes that are no cell
// code.
const Cell* TableFolder::TableUnchecked(const EndingInfo& ending, bool whiteToMove, std::uint64_t& outOfRange) {
  const TableData& table = Load(ending, whiteToMove);
  outOfRange = table.outOfRange;
  return table.cells.data();
}

// Remembers the answer as 1 for absent and 2 for found, so the folders are searched once per
// table. Relaxed order is enough because no other data hangs on this byte, and threads that race
// merely repeat the search. The file is looked up, not opened.
bool TableFolder::HasFile(const EndingInfo& ending, bool whiteToMove) const {
  const auto e = &ending - kEndings;
  const int side = whiteToMove ? 0 : 1;
  if (ready_[e][side].load(std::memory_order_acquire)) return true;
  unsigned char known = present_[e][side].load(std::memory_order_relaxed);
  if (known == 0) {
    known = FindFile(std::string(ending.name) + (whiteToMove ? ".FTW" : ".FTB")).empty() ? 1 : 2;
    present_[e][side].store(known, std::memory_order_relaxed);
  }
  return known == 2;
}

std::string TableFolder::FileName(const EndingInfo& ending, bool whiteToMove) const {
  const std::string file = std::string(ending.name) + (whiteToMove ? ".FTW" : ".FTB");
  const std::string path = FindFile(file);
  return path.empty() ? Folder() + "/" + file : path;
}

// Returns null when no folder has the file, and remembers that until AddFolder clears it. A file
// that is there but cannot be used throws instead.
const EngineTable* TableFolder::OpenEngine(const std::string& name) {
  std::lock_guard lock(engineLock_);
  if (auto found = engines_.find(name); found != engines_.end()) return found->second.get();
  if (enginesAbsent_.count(name)) return nullptr;
  const std::string path = FindFile(name + ".qtb");
  if (path.empty()) {
    enginesAbsent_.insert(name);
    return nullptr;
  }
  std::string error;
  const auto material = engine::Material::Parse(name, error);
  // A name must leave room for its closing zero, because the slot holds it in a fixed array.
  if (!material || !material->Canonical() || name.size() >= sizeof(EngineSlot::name))
    throw ProbeError("\"" + path + "\" names no material the engine stores");
  auto table = std::make_unique<EngineTable>(path, *material, cache_, nextTableId_);
  // Raised only after the table has been built, so a constructor that throws uses up no number.
  ++nextTableId_;
  const EngineTable* opened = engines_.emplace(name, std::move(table)).first->second.get();
  // Takes the first free slot from the hash onwards, going round at the end. The name is copied
  // before the pointer is stored with release, so a reader that sees the pointer can compare the
  // full name. Relaxed loads do here because writers hold engineLock_.
  for (std::size_t i = NameHash(name) % kEngineSlots;; i = (i + 1) % kEngineSlots) {
    EngineSlot& slot = engineSlots_[i];
    if (slot.table.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.table.store(opened, std::memory_order_release);
    break;
  }
  return opened;
}

// Finds only tables that are already open and opens none. Slots are never emptied, so the first
// free one proves the name is not there. That free slot is also what ends a search for an unknown
// name, so kEngineSlots must stay above the number of tables.
const EngineTable* TableFolder::Engine(const char* name) const noexcept {
  const std::string_view wanted(name);
  for (std::size_t i = NameHash(wanted) % kEngineSlots;; i = (i + 1) % kEngineSlots) {
    const EngineSlot& slot = engineSlots_[i];
    const EngineTable* table = slot.table.load(std::memory_order_acquire);
    if (!table) return nullptr;
    if (wanted == slot.name) return table;
  }
}

// Copies the pointers under the lock, so the caller walks a list that later openings do not
// change. engines_ still owns the tables.
std::vector<const EngineTable*> TableFolder::EngineTables() const {
  std::lock_guard lock(engineLock_);
  std::vector<const EngineTable*> out;
  for (const auto& [name, table] : engines_) out.push_back(table.get());
  return out;
}

// Goes through Table rather than Load, so a file with a bad byte throws now and not at a later
// probe. Afterwards ReadCell finds these tables in memory.
void TableFolder::Preload() {
  for (const EndingInfo& ending : kEndings)
    for (bool whiteToMove : {true, false})
      if (HasFile(ending, whiteToMove)) Table(ending, whiteToMove);
  Scan();
}

// Opens what the folders hold so that later probes need not. A table file of the wrong size throws
// from here to the caller.
void TableFolder::Scan() {
  Position kings;  // builds the material lookup once
  kings.Add({Piece::King, true, 0});
  kings.Add({Piece::King, false, 63});
  (void)FindEnding(kings);
  // The four-men files: their sizes (a file of another table under this
  // name would be read at the wrong offsets).
  for (const EndingInfo& ending : kEndings)
    for (bool whiteToMove : {true, false})
      if (HasFile(ending, whiteToMove)) (void)OpenPlain(ending, whiteToMove);
  // The engine's tables: their headers and block indexes only.
  std::vector<std::string> names;
  for (const std::string& folder : folders_)
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string_view file = entry->d_name;
        // The length test drops a file called just ".qtb", which would give an empty name.
        if (file.size() > 4 && file.substr(file.size() - 4) == ".qtb")
          names.emplace_back(file.substr(0, file.size() - 4));
      }
      ::closedir(dir);
    }
  for (const std::string& name : names) {
    std::string error;
    const auto material = engine::Material::Parse(name, error);
    // Other .qtb files are passed over, where OpenEngine would throw on a name it cannot accept. A
    // name found in two folders is opened once, from the earlier folder.
    if (material && material->Canonical() && material->Name() == name) OpenEngine(name);
  }
}

// Returns null when the file is absent and throws when it cannot be opened or has the wrong size.
// Only the size is checked here; the bytes are checked block by block in PlainFile::Fill.
const TableFolder::PlainFile* TableFolder::OpenPlain(const EndingInfo& ending, bool whiteToMove) const {
  const auto e = &ending - kEndings;
  const int side = whiteToMove ? 0 : 1;
  if (const PlainFile* ready = plainReady_[e][side].load(std::memory_order_acquire)) return ready;
  std::lock_guard lock(mutex_);
  // As in Load, another thread may have opened the file while this one waited for the lock.
  if (plain_[e][side]) return plain_[e][side].get();
  const std::string file = std::string(ending.name) + (whiteToMove ? ".FTW" : ".FTB");
  const std::string path = FindFile(file);
  if (path.empty()) return nullptr;
  std::string reason;
  auto opened = std::make_unique<PlainFile>();
  opened->fd = OpenRegularFile(path, reason);
  if (opened->fd < 0) throw ProbeError("cannot open \"" + path + "\": " + reason);
  struct stat info {};
  if (::fstat(opened->fd, &info) != 0) throw ProbeError("cannot read \"" + path + "\": " + std::strerror(errno));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > ending.fileSize)
    throw ProbeError("table file \"" + path + "\" is too long (" + std::to_string(size) + " bytes; " + ending.name +
                     " takes " + std::to_string(ending.fileSize) + ")");
  if (size < ending.fileSize)
    throw ProbeError("table file \"" + path + "\" is too short (" + std::to_string(size) + " of " +
                     std::to_string(ending.fileSize) + " bytes)");
  opened->size = ending.fileSize;
  plain_[e][side] = std::move(opened);
  plainReady_[e][side].store(plain_[e][side].get(), std::memory_order_release);
  return plain_[e][side].get();
}

CellRead TableFolder::ReadCell(const EndingInfo& ending, bool whiteToMove, std::uint32_t offset,
                               Cell& out) const noexcept {
  const auto e = &ending - kEndings;
  const int side = whiteToMove ? 0 : 1;
  // Refused before any lookup, as the copy in memory is indexed without a further check.
  if (offset >= ending.fileSize) return CellRead::Corrupt;
  if (const TableData* table = ready_[e][side].load(std::memory_order_acquire)) {
    out = table->cells[offset];
    return IsTableCode(out) ? CellRead::Ok : CellRead::Corrupt;
  }
  const PlainFile* file = plainReady_[e][side].load(std::memory_order_acquire);
  if (!file) {
    if (!HasFile(ending, whiteToMove)) return CellRead::Absent;
    // An exception leaving a noexcept method would end the program, so a file that cannot be
    // opened or has the wrong size is reported as Corrupt. Nothing is stored in that case, and the
    // next call tries again.
    try {
      file = OpenPlain(ending, whiteToMove);
    } catch (...) {
      return CellRead::Corrupt;
    }
    // HasFile may remember a file that has gone since, so OpenPlain can still find none.
    if (!file) return CellRead::Absent;
  }
  const BlockCache::Filler filler{&PlainFile::Size, &PlainFile::Fill, file};
  // The cache key is the table number and the block. Ending 3 with Black to move is table 7, and
  // offset 40000 falls in block 2 at position 7232.
  return cache_.Read(static_cast<std::uint32_t>(2 * e + side), offset / PlainFile::kPlainBlock,
                     offset % PlainFile::kPlainBlock, filler, out)
             ? CellRead::Ok
             : CellRead::Corrupt;
}

// Never loads anything: null means not in memory yet, or in memory with at least one bad byte.
const Cell* TableFolder::Loaded(const EndingInfo& ending, bool whiteToMove) const noexcept {
  const TableData* table = ready_[&ending - kEndings][whiteToMove ? 0 : 1].load(std::memory_order_acquire);
  return table && table->outOfRange == 0 ? table->cells.data() : nullptr;
}

// No value means that no table covers the position or the numbering leaves it out. A missing or
// damaged file throws from Table instead, and the first call for a table reads the whole file.
std::optional<Cell> TableFolder::RawCell(const Position& position) {
  const EndingInfo* ending = FindEnding(position);
  if (!ending) return std::nullopt;
  auto at = TableOffset(*ending, position);
  if (!at) return std::nullopt;
  return Table(*ending, position.whiteToMove)[*at];
}

}  // namespace qtb
