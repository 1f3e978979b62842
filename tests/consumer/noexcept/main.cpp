// noexcept TABLES: the C++ layer built with -fno-exceptions; every call
// says how it went.
#include <cstdio>
#include <quorvane/tb.hpp>
#include <string>

// Each failure comes back as a status, with a text where a string is passed; the failing calls are
// made on purpose and must report the expected code.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  quorvane::Tablebase tb;
  std::string error;
  // The failed open must also leave tb closed, as the same object is opened for real next.
  if (quorvane::Tablebase::Open("/nonexistent/tables", tb, &error) != QUORVANE_IO_ERROR || tb.IsOpen()) return 1;
  // 16 << 20 is 16777216 bytes.
  if (quorvane::Tablebase::Open(argv[1], tb, &error, std::size_t{16} << 20) != QUORVANE_OK) {
    std::fprintf(stderr, "noexcept: %s\n", error.c_str());
    return 1;
  }
  quorvane::Position p;
  if (quorvane::ParseFen("not a fen", p, &error) != QUORVANE_INVALID || error.empty()) return 1;
  if (quorvane::ParseFen("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", p) != QUORVANE_OK) return 1;
  const quorvane::Probe probe = tb.ProbePosition(p);
  const quorvane::Moves moves = tb.RootMoves(p), line = tb.BestLine(p);
  quorvane::Position bad = p;
  // Only the count changes, from three men to six, so a refusal can come from nothing else.
  bad.count = 6;
  const quorvane::Moves refused = tb.RootMoves(bad);
  if (probe.status != QUORVANE_OK || !moves.ok() || !line.ok() || refused.status != QUORVANE_INVALID) return 1;
  std::printf("mate in %d, %zu moves, best %s, line of %zu plies ending %s\n", probe.result.mate_in, moves.size(),
              quorvane::Uci(moves.front()).c_str(), line.size(), quorvane::Uci(line[line.size() - 1]).c_str());
  return 0;
}
