// threads_probe TABLES [MORE...]: many threads probe the same handle (the
// folders as one search path, a cache of 16 MB) at once; every answer must
// equal the one-thread answer (and ThreadSanitizer stay silent).
#include <quorvane/tb.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

// A position with the answers one thread got for it. main fills every case before it starts the
// threads, which then only read them, so the cases need no lock.
struct Case {
  quorvane_man men[QUORVANE_MAX_MEN];
  int count, whiteToMove;
  quorvane_status status;
  quorvane_result result;
  int rootCount;
  int bestTo;
};

bool Same(const quorvane_result& a, const quorvane_result& b) {
  return a.wdl == b.wdl && a.dtm == b.dtm && a.mate_in == b.mate_in && a.checkmate == b.checkmate &&
         a.stalemate == b.stalemate;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  char error[512];
  const quorvane_options options{sizeof(quorvane_options), std::size_t{16} << 20};
  quorvane_tb* tb = quorvane_open_with(argv[1], &options, error, sizeof error);
  // The loop ends at the first folder that fails: tb turns null, and error stays as that call left
  // it for the message below.
  for (int i = 2; tb && i < argc; ++i)
    if (quorvane_add_folder(tb, argv[i], error, sizeof error) != QUORVANE_OK) {
      quorvane_close(tb);
      tb = nullptr;
    }
  if (!tb) {
    std::fprintf(stderr, "threads_probe: %s\n", error);
    return 1;
  }
  std::mt19937 rng(7);
  std::vector<Case> cases;
  const int endings = quorvane_ending_count(tb);
  while (cases.size() < 6000) {
    const char* name = quorvane_ending_name(tb, static_cast<int>(rng() % endings));
    Case c{};
    bool white = true;
    for (int i = 0; name[i]; ++i) {
      // The second K starts Black's men: in KQKR the first K and the Q are White's, the second K
      // and the R Black's.
      if (name[i] == 'K' && i > 0) white = false;
      c.men[c.count++] = {name[i], white, static_cast<int>(rng() % 64)};
    }
    c.whiteToMove = rng() % 2;
    c.status = quorvane_probe(tb, c.men, c.count, c.whiteToMove, 0, QUORVANE_NO_SQUARE, &c.result);
    // An illegal placement is drawn again; a case with any other status is kept, and the threads
    // must get that same status.
    if (c.status == QUORVANE_ILLEGAL) continue;
    quorvane_root_move moves[QUORVANE_MAX_MOVES];
    quorvane_probe_root(tb, c.men, c.count, c.whiteToMove, 0, QUORVANE_NO_SQUARE, moves, QUORVANE_MAX_MOVES,
                        &c.rootCount);
    c.bestTo = c.rootCount ? moves[0].to : -1;
    cases.push_back(c);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // i passes over the cases twice in steps of 3. Thread 0 takes 0, 3, 6 up to 5997, then case
      // 0 again at i = 6000; threads 3 and 6 follow the same track, so several threads ask for the
      // same positions.
      for (std::size_t i = t; i < cases.size() * 2; i += 3) {
        const Case& c = cases[i % cases.size()];
        quorvane_result r;
        if (quorvane_probe(tb, c.men, c.count, c.whiteToMove, 0, QUORVANE_NO_SQUARE, &r) != c.status ||
            !Same(r, c.result))
          ++wrong;
        if (i % 5 == 0) {
          quorvane_root_move moves[QUORVANE_MAX_MOVES];
          int n = 0;
          quorvane_probe_root(tb, c.men, c.count, c.whiteToMove, 0, QUORVANE_NO_SQUARE, moves, QUORVANE_MAX_MOVES, &n);
          // moves[0] is read only when a root move was returned.
          if (n != c.rootCount || (n && moves[0].to != c.bestTo)) ++wrong;
        }
      }
    });
  // The threads use the handle until they end, so they are joined before it is closed.
  for (auto& t : threads) t.join();
  std::printf(
      "8 threads, %zu positions of %d materials (%d men at most) probed twice over: %d answers differ from "
      "the one-thread answers\n",
      cases.size(), endings, quorvane_max_men(tb), wrong.load());
  quorvane_close(tb);
  return wrong == 0 ? 0 : 1;
}
