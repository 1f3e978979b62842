// consumer TABLES: probes a KQK win and prints its result and best move.
#include <cstdio>
#include <quorvane/tb.hpp>

// Exits with 2 on wrong usage and 1 on a failed open or probe, so a calling script can tell them
// apart.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    quorvane::Tablebase tb(argv[1]);
    const char* fen = "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1";
    const quorvane::Probe p = tb.ProbeFen(fen);
    const auto moves = tb.RootMovesFen(fen);
    // An empty list must be caught here, because moves.front() below needs a first move.
    if (p.status != QUORVANE_OK || !moves.ok() || moves.empty()) return 1;
    std::printf("%s: %s wdl %d dtm %d mate in %d, best %s; %d men at most\n", fen, p.result.ending, p.result.wdl,
                p.result.dtm, p.result.mate_in, quorvane::Uci(moves.front()).c_str(), tb.MaxMen());
    return 0;
  } catch (const quorvane::Error& e) {
    std::fprintf(stderr, "consumer: %s\n", e.what());
    return 1;
  }
}
