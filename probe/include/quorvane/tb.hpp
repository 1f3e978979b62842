// Quorvane tablebase probing: a thin C++ layer over <quorvane/tb.h>.
//
//   quorvane::Tablebase tb("tables");                 // throws quorvane::Error
//   quorvane::Probe p = tb.ProbeFen("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1");
//   // p.status == QUORVANE_OK, p.result.wdl == 1, p.result.mate_in == 10
//   for (const quorvane_root_move& m : tb.RootMovesFen("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")) ...
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "quorvane/tb.h"

namespace quorvane {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A position as the C interface takes it.
struct Position {
  quorvane_man men[4] = {};
  int count = 0;
  int whiteToMove = 1;
  unsigned castling = 0;
  int epSquare = QUORVANE_NO_SQUARE;
};

// Throws Error for a malformed FEN.
inline Position ParseFen(const std::string& fen) {
  Position p;
  char error[256];
  if (quorvane_parse_fen(fen.c_str(), p.men, &p.count, &p.whiteToMove, &p.castling, &p.epSquare, error,
                         sizeof error) != QUORVANE_OK)
    throw Error(error);
  return p;
}

struct Probe {
  quorvane_status status = QUORVANE_INVALID;
  quorvane_result result{};
};

class Tablebase {
 public:
  explicit Tablebase(const std::string& folder) {
    char error[512];
    tb_.reset(quorvane_open(folder.c_str(), error, sizeof error));
    if (!tb_) throw Error(error);
  }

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
  Probe ProbeFen(const std::string& fen) const { return ProbePosition(ParseFen(fen)); }

  // Every legal move with the result after it, best first for the mover.
  std::vector<quorvane_root_move> RootMoves(const Position& p) const {
    quorvane_root_move moves[80];
    int stored = 0;
    quorvane_probe_root(tb_.get(), p.men, p.count, p.whiteToMove, p.castling, p.epSquare, moves, 80, &stored);
    return {moves, moves + stored};
  }
  std::vector<quorvane_root_move> RootMovesFen(const std::string& fen) const { return RootMoves(ParseFen(fen)); }

  const quorvane_tb* Handle() const noexcept { return tb_.get(); }

 private:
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
