// Quorvane tablebase probing: a thin C++ layer over <quorvane/tb.h>.
//
//   quorvane::Tablebase tb("tables");                 // throws quorvane::Error
//   quorvane::Probe p = tb.ProbeFen("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1");
//   // p.status == QUORVANE_OK, p.result.wdl == 1, p.result.mate_in == 10
//   for (const quorvane_root_move& m : tb.RootMovesFen("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")) ...
//
// Every call that can fail says so: a Probe or a Moves carries the status
// beside its answer, so an error is never an empty list. Built without
// exceptions (-fno-exceptions), the throwing forms (the constructor from a
// folder, ProbeFen, RootMovesFen, BestLineFen) are left out and the
// status-returning ones remain: Tablebase::Open, ParseFen(fen, position).
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "quorvane/tb.h"

#if defined(__cpp_exceptions) || defined(__EXCEPTIONS)
#define QUORVANE_HPP_EXCEPTIONS 1
#include <stdexcept>
#endif

namespace quorvane {

#ifdef QUORVANE_HPP_EXCEPTIONS
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
#endif

// A position as the C interface takes it.
struct Position {
  quorvane_man men[QUORVANE_MAX_MEN] = {};
  int count = 0;
  int whiteToMove = 1;
  unsigned castling = 0;
  int epSquare = QUORVANE_NO_SQUARE;
};

// QUORVANE_OK, or QUORVANE_INVALID with the reason in `error` (when given).
inline quorvane_status ParseFen(const std::string& fen, Position& out, std::string* error = nullptr) {
  char text[256] = "";
  const quorvane_status s = quorvane_parse_fen_men(fen.c_str(), out.men, QUORVANE_MAX_MEN, &out.count, &out.whiteToMove,
                                                   &out.castling, &out.epSquare, text, sizeof text);
  if (error) *error = text;
  return s;
}

#ifdef QUORVANE_HPP_EXCEPTIONS
// Throws Error for a malformed FEN.
inline Position ParseFen(const std::string& fen) {
  Position p;
  std::string error;
  if (ParseFen(fen, p, &error) != QUORVANE_OK) throw Error(error);
  return p;
}
#endif

struct Probe {
  quorvane_status status = QUORVANE_INVALID;
  quorvane_result result{};
};

// Moves with the status of the call that listed them; iterable as a list.
struct Moves {
  quorvane_status status = QUORVANE_INVALID;
  std::vector<quorvane_root_move> moves;
  bool ok() const noexcept { return status == QUORVANE_OK; }
  bool empty() const noexcept { return moves.empty(); }
  std::size_t size() const noexcept { return moves.size(); }
  const quorvane_root_move& front() const { return moves.front(); }
  const quorvane_root_move& operator[](std::size_t i) const { return moves[i]; }
  std::vector<quorvane_root_move>::const_iterator begin() const noexcept { return moves.begin(); }
  std::vector<quorvane_root_move>::const_iterator end() const noexcept { return moves.end(); }
};

class Tablebase {
 public:
  // A tablebase with no folder open: probes answer QUORVANE_INVALID.
  Tablebase() = default;

  // Opens `folder` into `out` with a cache of `cacheBytes` (0: the
  // library's default); the reason of a failure in `error` when given.
  static quorvane_status Open(const std::string& folder, Tablebase& out, std::string* error = nullptr,
                              std::size_t cacheBytes = 0) {
    char text[512] = "";
    quorvane_options options{sizeof(quorvane_options), cacheBytes};
    out.tb_.reset(quorvane_open_with(folder.c_str(), &options, text, sizeof text));
    if (error) *error = text;
    return out.tb_ ? QUORVANE_OK : QUORVANE_IO_ERROR;
  }

#ifdef QUORVANE_HPP_EXCEPTIONS
  // Throws Error when the folder cannot be opened.
  explicit Tablebase(const std::string& folder, std::size_t cacheBytes = 0) {
    std::string error;
    if (Open(folder, *this, &error, cacheBytes) != QUORVANE_OK) throw Error(error);
  }
#endif

  // Adds a folder to look in after those open (not while other threads probe).
  quorvane_status AddFolder(const std::string& folder, std::string* error = nullptr) {
    char text[512] = "";
    const quorvane_status s = quorvane_add_folder(tb_.get(), folder.c_str(), text, sizeof text);
    if (error) *error = text;
    return s;
  }

  bool IsOpen() const noexcept { return tb_ != nullptr; }
  int MaxMen() const noexcept { return quorvane_max_men(tb_.get()); }
  std::vector<std::string> Endings() const {
    std::vector<std::string> names;
    for (int i = 0; i < quorvane_ending_count(tb_.get()); ++i) names.push_back(quorvane_ending_name(tb_.get(), i));
    return names;
  }

  Probe ProbePosition(const Position& p) const noexcept {
    Probe r;
    r.status = quorvane_probe(tb_.get(), p.men, p.count, p.whiteToMove, p.castling, p.epSquare, &r.result);
    return r;
  }

  // Every legal move with the result after it, best first for the mover.
  Moves RootMoves(const Position& p) const { return List(quorvane_probe_root, p, QUORVANE_MAX_MOVES); }

  // The winner's quickest mate against the longest defence, up to the mate
  // (empty, with QUORVANE_OK, for a draw); QUORVANE_CORRUPT_TABLE with the
  // moves up to the faulty position.
  Moves BestLine(const Position& p) const { return List(quorvane_best_line, p, kLongestLine); }

#ifdef QUORVANE_HPP_EXCEPTIONS
  // The same from a FEN; throw Error for a malformed one.
  Probe ProbeFen(const std::string& fen) const { return ProbePosition(ParseFen(fen)); }
  Moves RootMovesFen(const std::string& fen) const { return RootMoves(ParseFen(fen)); }
  Moves BestLineFen(const std::string& fen) const { return BestLine(ParseFen(fen)); }
#endif

  const quorvane_tb* Handle() const noexcept { return tb_.get(); }

 private:
  // Room for the longest line of five men, with plenty to spare.
  static constexpr int kLongestLine = 1024;
  // The moves a call of the C interface lists into room for `capacity`.
  template <class Call>
  Moves List(Call call, const Position& p, int capacity) const {
    Moves m;
    m.moves.resize(static_cast<std::size_t>(capacity));
    int stored = 0;
    m.status =
        call(tb_.get(), p.men, p.count, p.whiteToMove, p.castling, p.epSquare, m.moves.data(), capacity, &stored);
    m.moves.resize(static_cast<std::size_t>(stored));
    return m;
  }
  struct Close {
    void operator()(quorvane_tb* tb) const noexcept { quorvane_close(tb); }
  };
  std::unique_ptr<quorvane_tb, Close> tb_;
};

// "e4" for square 28.
inline std::string SquareName(int square) {
  return {static_cast<char>('a' + square % 8), static_cast<char>('1' + square / 8)};
}
// A root move in UCI notation: "e7e8q".
inline std::string Uci(const quorvane_root_move& m) {
  std::string uci = SquareName(m.from) + SquareName(m.to);
  if (m.promotion) uci += static_cast<char>(m.promotion - 'A' + 'a');
  return uci;
}

}  // namespace quorvane
