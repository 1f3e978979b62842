#include "probe/tablebase.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "index/index.h"
#include "prepares/board.h"
#include "prepares/files.h"

namespace qtb {

namespace {

constexpr std::uint32_t kThreeMenFile = 462 * 64;
constexpr std::uint32_t kKpkFile = 24 * 3612;

const EndingInfo kEndings[] = {
    {"KQK", Layout::ThreeMen, kThreeMenFile},    {"KRK", Layout::ThreeMen, kThreeMenFile},
    {"KQKQ", Layout::FourMen, kPiecelessFileCells}, {"KQKR", Layout::FourMen, kPiecelessFileCells},
    {"KQKB", Layout::FourMen, kPiecelessFileCells}, {"KQKN", Layout::FourMen, kPiecelessFileCells},
    {"KRKQ", Layout::FourMen, kPiecelessFileCells}, {"KRKR", Layout::FourMen, kPiecelessFileCells},
    {"KRKB", Layout::FourMen, kPiecelessFileCells}, {"KRKN", Layout::FourMen, kPiecelessFileCells},
    {"KBBK", Layout::FourMen, kPiecelessFileCells}, {"KBNK", Layout::FourMen, kPiecelessFileCells},
    {"KPK", Layout::Kpk, kKpkFile},               {"KPKN", Layout::WhitePawn, kPawnFileCells},
    {"KPKB", Layout::WhitePawn, kPawnFileCells},  {"KPKR", Layout::WhitePawn, kPawnFileCells},
    {"KPKQ", Layout::WhitePawn, kPawnFileCells},  {"KRKP", Layout::BlackPawn, kPawnFileCells},
    {"KQKP", Layout::BlackPawn, kPawnFileCells},  {"KPKP", Layout::WhitePawn, kPawnFileCells},
};

void EnsurePrepared() {
  static std::once_flag once;
  std::call_once(once, [] { PrepareTables(); });
}

}  // namespace

const EndingInfo* FindEnding(const std::string& name) {
  for (const EndingInfo& e : kEndings)
    if (name == e.name) return &e;
  return nullptr;
}

namespace {

// Counts of Q R B N P per side, two at most each, as a base-3 number.
int MaterialKey(const Position& position) {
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
    std::vector<signed char> t(59049, -1);
    for (std::size_t e = 0; e < std::size(kEndings); ++e) {
      Position p;
      std::string name = kEndings[e].name;
      bool white = true;
      for (std::size_t i = 0; i < name.size(); ++i) {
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

const EndingInfo* FindEnding(const Position& position) {
  int whiteKings = 0, blackKings = 0;
  for (const Man& m : position) {
    if (m.piece == Piece::King) (m.white ? whiteKings : blackKings)++;
  }
  if (whiteKings != 1 || blackKings != 1) return nullptr;
  for (const Man& m : position) {
    int same = 0;
    for (const Man& o : position) same += o.piece == m.piece && o.white == m.white;
    if (same > 2) return nullptr;
  }
  int e = EndingByKey()[MaterialKey(position)];
  return e < 0 ? nullptr : &kEndings[e];
}

const EndingInfo* AllEndings(std::size_t& count) {
  count = std::size(kEndings);
  return kEndings;
}

std::optional<std::uint32_t> TableOffset(const EndingInfo& ending, const Position& position) {
  EnsurePrepared();
  int wk = -1, bk = -1, white[2] = {-1, -1}, black = -1, whiteCount = 0;
  int whitePawn = -1, blackPawn = -1, whiteBishop = -1;
  for (const Man& m : position) {
    if (m.piece == Piece::King) {
      (m.white ? wk : bk) = m.square;
    } else if (m.white) {
      if (whiteCount < 2) white[whiteCount] = m.square;
      ++whiteCount;
      if (m.piece == Piece::Pawn) whitePawn = m.square;
      if (m.piece == Piece::Bishop && whiteBishop < 0) whiteBishop = m.square;
    } else {
      black = m.square;
      if (m.piece == Piece::Pawn) blackPawn = m.square;
    }
  }
  if (wk < 0 || bk < 0 || !KingsApartAt(SquareOf[wk], SquareOf[bk])) return std::nullopt;
  switch (ending.layout) {
    case Layout::ThreeMen: {
      auto at = PiecelessIndex(wk, bk, white[0], white[0]);
      if (!at) return std::nullopt;
      return *at / 4096 * 64 + *at % 4096 / 64;
    }
    case Layout::FourMen: {
      int m3 = white[0], m4 = black;
      if (whiteCount == 2) {  // KBBK, KBNK: the bishop first
        m3 = whiteBishop;
        m4 = white[0] == whiteBishop ? white[1] : white[0];
      }
      return PiecelessIndex(wk, bk, m3, m4);
    }
    case Layout::Kpk: {
      auto at = PawnIndex(wk, bk, whitePawn, 0);
      if (!at) return std::nullopt;
      return *at / kPawnBlockCells * 3612 + *at % kPawnBlockCells / 64;
    }
    case Layout::WhitePawn:
      return PawnIndex(wk, bk, whitePawn, black);
    case Layout::BlackPawn:
      return PawnIndex(wk, bk, blackPawn, white[0]);
  }
  return std::nullopt;
}

struct TableFolder::Mapping {
  const Cell* data = nullptr;
  std::size_t size = 0;
  ~Mapping() {
    if (data) ::munmap(const_cast<Cell*>(data), size);
  }
};

TableFolder::TableFolder(const std::string& folder) : folder_(folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    throw ProbeError("table folder \"" + folder + "\" does not exist");
  EnsurePrepared();
}

TableFolder::~TableFolder() = default;

const Cell* TableFolder::Table(const EndingInfo& ending, bool whiteToMove) {
  const auto e = &ending - kEndings;
  const int side = whiteToMove ? 0 : 1;
  if (const Cell* ready = tables_[e][side].load(std::memory_order_acquire)) return ready;
  auto& slot = maps_[e][side];
  std::lock_guard lock(mutex_);
  if (slot) return slot->data;
  const std::string file = std::string(ending.name) + (whiteToMove ? ".FTW" : ".FTB");
  const std::string path = FindFileIgnoringCase(folder_ + "/" + file);
  if (path.empty()) throw ProbeError("table file \"" + folder_ + "/" + file + "\" is missing");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ProbeError("cannot open \"" + path + "\": " + std::strerror(errno));
  struct stat info {};
  ::fstat(fd, &info);
  if (static_cast<std::uint64_t>(info.st_size) < ending.fileSize) {
    ::close(fd);
    throw ProbeError("table file \"" + path + "\" is too short (" + std::to_string(info.st_size) + " of " +
                     std::to_string(ending.fileSize) + " bytes)");
  }
  void* data = ::mmap(nullptr, ending.fileSize, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (data == MAP_FAILED) throw ProbeError("cannot map \"" + path + "\": " + std::strerror(errno));
  auto mapping = std::make_unique<Mapping>();
  mapping->data = static_cast<const Cell*>(data);
  mapping->size = ending.fileSize;
  slot = std::move(mapping);
  tables_[e][side].store(slot->data, std::memory_order_release);
  return slot->data;
}

std::optional<Cell> TableFolder::RawCell(const Position& position) {
  const EndingInfo* ending = FindEnding(position);
  if (!ending) return std::nullopt;
  auto at = TableOffset(*ending, position);
  if (!at) return std::nullopt;
  return Table(*ending, position.whiteToMove)[*at];
}

}  // namespace qtb
