// The C interface over the probing core: every call catches what the core
// may throw; probes read cells through the folder's block cache.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "probe/answer.h"
#include "probe/enginetable.h"
#include "probe/include/quorvane/tb.h"

// The handle behind the C interface: the folder's tables and the list of material names worked out
// from them. ListPresent has to run after each change of folders, or quorvane_ending_count and
// quorvane_max_men go on answering from the old set.
struct quorvane_tb {
  quorvane_tb(const std::string& folder, std::size_t cacheBytes) : tables(folder, cacheBytes) {}
  qtb::TableFolder tables;
  std::vector<std::string> present;  // the materials covered, for quorvane_ending_name
  int maxMen = 0;

  // The materials the folders cover: four-men endings with both files, then
  // the engine's tables not among them.
  void ListPresent() {
    // Starting from empty lets quorvane_add_folder run this again on a handle already in use.
    // Pointers that quorvane_ending_name gave out earlier must not be used afterwards.
    present.clear();
    maxMen = 0;
    // A name already listed is skipped, so an ending held both as a pair of files and as an engine
    // table counts once. The men are counted from the name, one letter a man: "KQKR" gives 4.
    auto add = [&](const std::string& name) {
      for (const std::string& p : present)
        if (p == name) return;
      present.push_back(name);
      maxMen = std::max(maxMen, static_cast<int>(name.size()));
    };
    for (const EndingInfo& e : kEndings)
      if (tables.HasFile(e, true) && tables.HasFile(e, false)) add(e.name);
    for (const qtb::EngineTable* t : tables.EngineTables()) add(t->Material().Name());
  }
};

// quorvane_probe_root sizes its array by the C constant and relies on SolveRootMoves never running
// out of room there.
static_assert(QUORVANE_MAX_MOVES == qtb::kMaxMoves + 2, "room for every move and two en-passant captures");

namespace {

// Does nothing without a buffer, and cuts a long text to fit, closing zero included. The text goes
// through "%s" because a message can quote a path, whose percent signs would otherwise be read as
// a format.
void SetError(char* error, std::size_t size, const char* text) {
  if (!error || size == 0) return;
  std::snprintf(error, size, "%s", text);
}

static_assert(QUORVANE_MAX_MEN == engine::kMaxMen, "the C interface takes every position the engine builds");
constexpr int kCMaxMen = QUORVANE_MAX_MEN;
// quorvane_parse_fen fills an array of four, as in version 1.0.
constexpr int kFenMen = 4;

// The C arguments as a position; false for anything that is not one.
bool ToPosition(const quorvane_man* men, int count, int whiteToMove, qtb::Position& p) {
  // Two is the least, as a position needs both kings. One man refused by Add refuses the whole
  // position; p may then be partly filled and must not be used.
  if (!men || count < 2 || count > kCMaxMen) return false;
  for (int i = 0; i < count; ++i)
    if (!p.Add({static_cast<qtb::Piece>(men[i].piece), men[i].white != 0, men[i].square})) return false;
  p.whiteToMove = whiteToMove != 0;
  return true;
}

// There is no default label, so a compiler that warns of unhandled enumerators can point at a
// Status added later. The return after the switch covers a value outside the enumerators.
quorvane_status ToStatus(qtb::Status s) {
  switch (s) {
    case qtb::Status::Ok: return QUORVANE_OK;
    case qtb::Status::Illegal: return QUORVANE_ILLEGAL;
    case qtb::Status::MissingTable: return QUORVANE_MISSING_TABLE;
    case qtb::Status::Unsupported: return QUORVANE_UNSUPPORTED;
    case qtb::Status::Invalid: return QUORVANE_INVALID;
    case qtb::Status::Corrupt: return QUORVANE_CORRUPT_TABLE;
  }
  return QUORVANE_INVALID;
}

void ToResult(const qtb::Answer& a, quorvane_result& r) {
  r.wdl = a.wdl;
  r.dtm = a.dtmPlies;
  r.mate_in = a.mateMoves;
  r.checkmate = a.checkmate;
  r.stalemate = a.stalemate;
  r.insufficient_material = a.insufficientMaterial;
  // The lengths come from the C struct, so its name arrays must not be larger than the eight bytes
  // each has in Answer.
  std::memcpy(r.ending, a.ending, sizeof r.ending);
  std::memcpy(r.missing, a.missing, sizeof r.missing);
  r.white_unknown = a.whiteUnknown;
  r.black_unknown = a.blackUnknown;
}

// The checks common to both probes; QUORVANE_OK when the position may be solved.
quorvane_status Prepare(const quorvane_tb* tb, const quorvane_man* men, int count, int whiteToMove, unsigned castling,
                        int epSquare, qtb::Position& p) {
  // The order of the checks decides which status is given: a malformed position that also has
  // castling rights is invalid, not unsupported. The en-passant square is only held to the board
  // here; whether a pawn can have passed it is left to Solve.
  if (!tb || !ToPosition(men, count, whiteToMove, p)) return QUORVANE_INVALID;
  if (epSquare != QUORVANE_NO_SQUARE && (epSquare < 0 || epSquare > 63)) return QUORVANE_INVALID;
  if (castling != 0) return QUORVANE_UNSUPPORTED;
  return QUORVANE_OK;
}

void ToRootMove(const qtb::RootMove& from, quorvane_root_move& to) {
  to = quorvane_root_move{};
  to.from = from.move.from;
  to.to = from.move.to;
  to.promotion = static_cast<char>(from.move.promotion);  // 0 for none
  to.en_passant = from.enPassant;
  to.status = ToStatus(from.after.status);
  // This result is seen from the side to move after the move, so its sign is the reverse of the
  // mover's: a winning move shows wdl -1.
  ToResult(from.after, to.after);
}

}  // namespace

extern "C" {

quorvane_tb* quorvane_open(const char* folder, char* error, size_t errorSize) {
  return quorvane_open_with(folder, nullptr, error, errorSize);
}

quorvane_tb* quorvane_open_with(const char* folder, const quorvane_options* options, char* error, size_t errorSize) {
  if (!folder) {
    SetError(error, errorSize, "no folder given");
    return nullptr;
  }
  // Fields past the caller's `size` keep their defaults.
  std::size_t cacheBytes = QUORVANE_DEFAULT_CACHE_BYTES;
  // The caller's size must reach the end of cache_bytes before the field is read, as a caller
  // built with a shorter struct has no such bytes. A value of 0 also means the default.
  if (options && options->size >= offsetof(quorvane_options, cache_bytes) + sizeof options->cache_bytes &&
      options->cache_bytes != 0)
    cacheBytes = options->cache_bytes;
  try {
    // The unique_ptr frees the half-made handle when Scan or ListPresent throws. ListPresent comes
    // second because it asks about the files Scan found.
    auto tb = std::make_unique<quorvane_tb>(folder, cacheBytes);
    tb->tables.Scan();
    tb->ListPresent();
    SetError(error, errorSize, "");
    return tb.release();
  } catch (const std::exception& e) {
    SetError(error, errorSize, e.what());
  } catch (...) {
    SetError(error, errorSize, "unknown error");
  }
  return nullptr;
}

quorvane_status quorvane_add_folder(quorvane_tb* tb, const char* folder, char* error, size_t errorSize) {
  if (!tb || !folder) {
    SetError(error, errorSize, "a null argument");
    return QUORVANE_INVALID;
  }
  try {
    // When AddFolder throws, the list of names stays as it was. ListPresent rewrites that list
    // without a lock, so no other thread may be reading the names or counts of this handle
    // meanwhile.
    tb->tables.AddFolder(folder);
    tb->ListPresent();
    SetError(error, errorSize, "");
    return QUORVANE_OK;
  } catch (const std::exception& e) {
    SetError(error, errorSize, e.what());
  } catch (...) {
    SetError(error, errorSize, "unknown error");
  }
  // Reached from both handlers: whatever was thrown is reported under this one status, and the
  // error text tells the cases apart.
  return QUORVANE_IO_ERROR;
}

// Two macros are needed because # takes its argument unexpanded. The outer one expands the version
// constants first, so 1, 2 and 3 become "1.2.3" and not the constants' names.
#define QUORVANE_TEXT(x) #x
#define QUORVANE_VERSION_TEXT(a, b, c) QUORVANE_TEXT(a) "." QUORVANE_TEXT(b) "." QUORVANE_TEXT(c)
const char* quorvane_version(void) {
  return QUORVANE_VERSION_TEXT(QUORVANE_VERSION_MAJOR, QUORVANE_VERSION_MINOR, QUORVANE_VERSION_PATCH);
}

void quorvane_close(quorvane_tb* tb) { delete tb; }

int quorvane_max_men(const quorvane_tb* tb) { return tb ? tb->maxMen : 0; }

int quorvane_ending_count(const quorvane_tb* tb) { return tb ? static_cast<int>(tb->present.size()) : 0; }

// The text belongs to the handle: it lasts until quorvane_close or the next quorvane_add_folder.
const char* quorvane_ending_name(const quorvane_tb* tb, int i) {
  return tb && i >= 0 && i < static_cast<int>(tb->present.size()) ? tb->present[static_cast<std::size_t>(i)].c_str()
                                                                  : nullptr;
}

quorvane_status quorvane_probe(const quorvane_tb* tb, const quorvane_man* men, int count, int whiteToMove,
                               unsigned castling, int epSquare, quorvane_result* result) {
  if (!result) return QUORVANE_INVALID;
  *result = quorvane_result{};
  qtb::Position p;
  const quorvane_status ready = Prepare(tb, men, count, whiteToMove, castling, epSquare, p);
  if (ready != QUORVANE_OK) return ready;
  const qtb::Answer a = qtb::Solve(tb->tables, p, epSquare);
  // Copied whatever the status, since a missing table is explained by the result itself: the
  // ending that is lacking and whose chances are unknown.
  ToResult(a, *result);
  return ToStatus(a.status);
}

quorvane_status quorvane_probe_root(const quorvane_tb* tb, const quorvane_man* men, int count, int whiteToMove,
                                    unsigned castling, int epSquare, quorvane_root_move* moves, int capacity,
                                    int* stored) {
  // A null array is accepted with capacity 0. Such a call tells whether there are moves at all,
  // through the buffer-too-small status, but not how many.
  if (!stored || (!moves && capacity > 0) || capacity < 0) return QUORVANE_INVALID;
  *stored = 0;
  qtb::Position p;
  const quorvane_status ready = Prepare(tb, men, count, whiteToMove, castling, epSquare, p);
  if (ready != QUORVANE_OK) return ready;
  // SolveRootMoves returns only a count and cannot say that a position is illegal, so that is
  // asked first. A missing table does not stop the call, because single moves may still lead to
  // positions that are decided.
  const qtb::Answer here = qtb::Solve(tb->tables, p, epSquare);
  if (here.status == qtb::Status::Illegal || here.status == qtb::Status::Invalid) return ToStatus(here.status);
  // Solved into full room and then cut, so a small buffer gets the best moves: with 20 moves and
  // capacity 3, the first three are stored and the status says the buffer was too small. With no
  // legal move, 0 are stored and the status is ok.
  qtb::RootMove all[QUORVANE_MAX_MOVES];
  const int n = qtb::SolveRootMoves(tb->tables, p, epSquare, all, QUORVANE_MAX_MOVES);
  const int kept = std::min(n, capacity);
  for (int i = 0; i < kept; ++i) ToRootMove(all[i], moves[i]);
  *stored = kept;
  return n > capacity ? QUORVANE_BUFFER_TOO_SMALL : QUORVANE_OK;
}

quorvane_status quorvane_best_line(const quorvane_tb* tb, const quorvane_man* men, int count, int whiteToMove,
                                   unsigned castling, int epSquare, quorvane_root_move* line, int capacity,
                                   int* stored) {
  if (!stored || (!line && capacity > 0) || capacity < 0) return QUORVANE_INVALID;
  *stored = 0;
  qtb::Position p;
  const quorvane_status ready = Prepare(tb, men, count, whiteToMove, castling, epSquare, p);
  if (ready != QUORVANE_OK) return ready;
  struct Room {
    quorvane_root_move* line;
    int capacity, used;
  } room{line, capacity, 0};
  // The sink takes a plain function pointer, so the lambda captures nothing and finds the caller's
  // array through the context. Moves are converted straight into that array, with no second copy
  // of the line.
  qtb::LineSink sink;
  sink.context = &room;
  sink.put = [](void* context, const qtb::RootMove& move) {
    auto& r = *static_cast<Room*>(context);
    // Refusing a move is what makes BestLine report the line as truncated. With capacity 0 the
    // null array is never touched.
    if (r.used == r.capacity) return false;
    ToRootMove(move, r.line[r.used++]);
    return true;
  };
  const qtb::BestLineResult r = qtb::BestLine(tb->tables, p, epSquare, sink);
  *stored = r.length;
  // The length is handed over before this test, so the moves stored ahead of a corrupt position
  // are still counted. A corrupt table takes precedence over a full buffer.
  if (r.status != qtb::Status::Ok) return ToStatus(r.status);
  return r.truncated ? QUORVANE_BUFFER_TOO_SMALL : QUORVANE_OK;
}

quorvane_status quorvane_parse_fen_men(const char* fen, quorvane_man* men, int capacity, int* count, int* whiteToMove,
                                       unsigned* castling, int* epSquare, char* error, size_t errorSize) {
  // Castling rights are passed back, not refused; the probes refuse them later. A negative
  // capacity is turned away here, which keeps the index into kWords below from going under 0.
  if (!fen || !men || !count || !whiteToMove || !castling || !epSquare || capacity < 0) {
    SetError(error, errorSize, "a null argument");
    return QUORVANE_INVALID;
  }
  try {
    std::string message;
    unsigned rights = 0;
    int ep = -1;
    const auto p = qtb::ParseFenFields(fen, message, rights, ep);
    if (!p) {
      SetError(error, errorSize, message.c_str());
      return QUORVANE_INVALID;
    }
    // Tested before any output is written, so a refused position leaves the caller's variables
    // alone. Capacity 4 gives "more than four men"; from 6 upwards the number is written in
    // digits.
    if (p->count > capacity) {
      static const char* const kWords[] = {"no", "one", "two", "three", "four", "five"};
      const std::string text = "more than " +
                               (capacity < 6 ? std::string(kWords[capacity]) : std::to_string(capacity)) +
                               " men: no table covers the position";
      SetError(error, errorSize, text.c_str());
      return QUORVANE_INVALID;
    }
    *count = p->count;
    for (int i = 0; i < p->count; ++i)
      men[i] = {static_cast<char>(p->men[i].piece), p->men[i].white ? 1 : 0, p->men[i].square};
    *whiteToMove = p->whiteToMove;
    *castling = rights;
    *epSquare = ep;
    SetError(error, errorSize, "");
    return QUORVANE_OK;
  } catch (...) {
    SetError(error, errorSize, "out of memory");
    return QUORVANE_INVALID;
  }
}

quorvane_status quorvane_parse_fen(const char* fen, quorvane_man men[4], int* count, int* whiteToMove,
                                   unsigned* castling, int* epSquare, char* error, size_t errorSize) {
  // The 4 in the parameter is not enforced by the language, so the limit is passed on here: a
  // position of five men is refused instead of written past the caller's array.
  return quorvane_parse_fen_men(fen, men, kFenMen, count, whiteToMove, castling, epSquare, error, errorSize);
}

const char* quorvane_status_text(quorvane_status status) {
  switch (status) {
    case QUORVANE_OK: return "ok";
    case QUORVANE_ILLEGAL: return "illegal position";
    case QUORVANE_MISSING_TABLE: return "no table decides the position";
    case QUORVANE_UNSUPPORTED: return "castling rights are not covered by the tables";
    case QUORVANE_INVALID: return "invalid arguments";
    case QUORVANE_BUFFER_TOO_SMALL: return "buffer too small";
    case QUORVANE_CORRUPT_TABLE: return "corrupt table: no move keeps the mate it claims, or a block cannot be read";
    case QUORVANE_IO_ERROR: return "a folder or table file cannot be read";
  }
  // Reached for a number that is none of the listed statuses, which a C caller can pass.
  return "unknown status";
}

}  // extern "C"
