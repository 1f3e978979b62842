// quorvane-probe-bench TABLES [--syzygy DIR] [--gaviota DIR] [--positions N]:
// the probing library on a folder of tables, as an engine meets it.
//   - the time quorvane_open takes over the whole folder;
//   - probes per second on 1 and 8 threads, cold (random positions of every
//     material, nearly every one a block not held: decoded from the page
//     cache) and hot (positions whose blocks the cache holds);
//   - Fathom's WDL probe and Gaviota's DTM probe on the same positions in
//     the same run, where their tables are given (Gaviota's of up to four
//     men, on those positions only);
//   - the memory a million random probes leave with the default cache.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/numbering.h"
#include "engine/solver.h"
#include "prepares/cells.h"
#include "probe/enginetable.h"
#include "probe/position.h"
#include "probe/tablebase.h"
#include "quorvane/tb.h"
#ifdef QUORVANE_HAVE_FATHOM
#include "tools/tb/syzygy.h"
#endif
#ifdef QUORVANE_HAVE_GAVIOTA
#include "tools/tb/gaviota.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

struct Sample {
  engine::Material material;
  int squares[engine::kMaxMen];
  bool whiteToMove;
  quorvane_man men[QUORVANE_MAX_MEN];
  int count;
};

// Positions of every material the handle lists with an engine table, drawn
// at random from its numbering.
std::vector<Sample> Draw(const quorvane_tb* tb, std::size_t n, std::uint64_t seed) {
  std::vector<engine::Material> materials;
  for (int i = 0; i < quorvane_ending_count(tb); ++i) {
    std::string error;
    const auto m = engine::Material::Parse(quorvane_ending_name(tb, i), error);
    if (m && m->Canonical()) materials.push_back(*m);
  }
  std::vector<Sample> out;
  if (materials.empty()) return out;
  std::mt19937_64 rng(seed);
  while (out.size() < n) {
    Sample s{materials[rng() % materials.size()], {}, false, {}, 0};
    const engine::Numbering numbering(s.material);
    const std::uint64_t index = rng() % numbering.count;
    s.whiteToMove = rng() & 1;
    if (!engine::IsPosition(s.material, index, s.whiteToMove)) continue;
    numbering.Squares(index, s.squares);
    s.count = s.material.Men();
    for (int i = 0; i < s.count; ++i)
      s.men[i] = {engine::Letter(s.material.kinds[i]), s.material.white[i] ? 1 : 0, s.squares[i]};
    out.push_back(s);
  }
  return out;
}

// Probes per second of `threads` threads probing `samples` `rounds` times.
template <class Probe>
double Rate(const std::vector<Sample>& samples, int threads, int rounds, Probe&& probe) {
  std::vector<std::thread> workers;
  const auto start = Clock::now();
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int r = 0; r < rounds; ++r)
        for (std::size_t i = static_cast<std::size_t>(t); i < samples.size(); i += static_cast<std::size_t>(threads))
          probe(samples[i]);
    });
  for (auto& w : workers) w.join();
  return static_cast<double>(samples.size()) * rounds / Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: quorvane-probe-bench TABLES [--syzygy DIR] [--gaviota DIR] [--against DIR] [--positions N]\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::string syzygy, gaviota, against;
  std::size_t positions = 200000;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--syzygy"))
      syzygy = argv[i + 1];
    else if (!std::strcmp(argv[i], "--gaviota"))
      gaviota = argv[i + 1];
    else if (!std::strcmp(argv[i], "--against"))
      against = argv[i + 1];
    else if (!std::strcmp(argv[i], "--positions"))
      positions = std::strtoull(argv[i + 1], nullptr, 10);
  }
  char error[512];
  // Open: the whole folder, headers and block indexes.
  double openBest = 1e9;
  for (int r = 0; r < 5; ++r) {
    const auto start = Clock::now();
    quorvane_tb* tb = quorvane_open(folder.c_str(), error, sizeof error);
    const double s = Seconds(start);
    if (!tb) {
      std::fprintf(stderr, "quorvane-probe-bench: %s\n", error);
      return 1;
    }
    openBest = std::min(openBest, s);
    quorvane_close(tb);
  }
  const long rssBefore = RssKb();
  quorvane_tb* tb = quorvane_open(folder.c_str(), error, sizeof error);
  std::printf("open: %d materials, %d men at most, %.2f ms (best of 5), %ld KB more memory\n",
              quorvane_ending_count(tb), quorvane_max_men(tb), openBest * 1e3, RssKb() - rssBefore);
  const std::vector<Sample> samples = Draw(tb, positions, 1);
  if (samples.empty()) {
    std::fprintf(stderr, "quorvane-probe-bench: no engine tables (NAME.qtb) in %s\n", folder.c_str());
    return 1;
  }
  auto ours = [](quorvane_tb* handle) {
    return [handle](const Sample& s) {
      quorvane_result r;
      quorvane_probe(handle, s.men, s.count, s.whiteToMove, 0, QUORVANE_NO_SQUARE, &r);
    };
  };
  // Cold: each pass on a fresh handle, so that the blocks are not held.
  for (int threads : {1, 8}) {
    quorvane_tb* fresh = quorvane_open(folder.c_str(), error, sizeof error);
    const double rate = Rate(samples, threads, 1, ours(fresh));
    std::printf("cold, %d thread%s: %.0f probes/s (%.2f us a probe a thread)\n", threads, threads > 1 ? "s" : "", rate,
                1e6 * threads / rate);
    quorvane_close(fresh);
  }
  // Hot: a few hundred positions, their blocks held after the first pass.
  const std::vector<Sample> few(samples.begin(), samples.begin() + std::min<std::size_t>(300, samples.size()));
  Rate(few, 1, 1, ours(tb));
  for (int threads : {1, 8}) {
    const double rate = Rate(few, threads, 3000, ours(tb));
    std::printf("hot, %d thread%s: %.0f probes/s (%.2f us a probe a thread)\n", threads, threads > 1 ? "s" : "", rate,
                1e6 * threads / rate);
  }
  // A compact folder: the five-men positions of a side its file holds and
  // of a side answered from its moves, apart, on one thread.
  {
    qtb::TableFolder tables(folder);
    tables.Scan();
    std::vector<Sample> kinds[2];  // held, searched
    for (const Sample& s : samples)
      if (s.count == 5)
        if (const qtb::EngineTable* t = tables.Engine(s.material.Name().c_str()))
          kinds[t->Holds(s.whiteToMove ? 0 : 1) ? 0 : 1].push_back(s);
    for (int k = 0; k < 2 && !kinds[1].empty(); ++k) {
      quorvane_tb* fresh = quorvane_open(folder.c_str(), error, sizeof error);
      const double cold = Rate(kinds[k], 1, 1, ours(fresh));
      quorvane_close(fresh);
      const std::vector<Sample> some(kinds[k].begin(), kinds[k].begin() + std::min<std::size_t>(300, kinds[k].size()));
      Rate(some, 1, 1, ours(tb));
      const double hot = Rate(some, 1, 3000, ours(tb));
      std::printf("five men, %s (%zu positions), 1 thread: cold %.2f us, hot %.2f us\n",
                  k ? "a side answered from its moves" : "a side its file holds", kinds[k].size(), 1e6 / cold,
                  1e6 / hot);
    }
  }
  // Every sample against another folder of the same tables (a compact copy
  // against its full set): the same status, result and distance.
  if (!against.empty()) {
    quorvane_tb* other = quorvane_open(against.c_str(), error, sizeof error);
    if (!other) {
      std::fprintf(stderr, "quorvane-probe-bench: %s\n", error);
      return 1;
    }
    std::uint64_t differ = 0;
    for (const Sample& s : samples) {
      quorvane_result a, b;
      const quorvane_status x = quorvane_probe(tb, s.men, s.count, s.whiteToMove, 0, QUORVANE_NO_SQUARE, &a);
      const quorvane_status y = quorvane_probe(other, s.men, s.count, s.whiteToMove, 0, QUORVANE_NO_SQUARE, &b);
      if (x != y || a.wdl != b.wdl || a.dtm != b.dtm || a.checkmate != b.checkmate || a.stalemate != b.stalemate)
        ++differ;
    }
    std::printf("against %s: %zu positions compared (result and distance), %llu differ\n", against.c_str(),
                samples.size(), static_cast<unsigned long long>(differ));
    quorvane_close(other);
  }
  // Memory after a million random probes with the default cache.
  {
    const std::vector<Sample> million = Draw(tb, 1000000, 2);
    const long before = RssKb();
    Rate(million, 1, 1, ours(tb));
    std::printf("a million random probes: %ld KB more memory (cache bound %zu KB)\n", RssKb() - before,
                static_cast<std::size_t>(QUORVANE_DEFAULT_CACHE_BYTES >> 10));
  }
#ifdef QUORVANE_HAVE_FATHOM
  std::string why;
  if (!syzygy.empty() && qtb::OpenSyzygy(syzygy, why)) {
    // Agreement first: every sample through our C interface against Fathom.
    std::uint64_t compared = 0, differ = 0, unprobed = 0;
    for (const Sample& s : samples) {
      const int theirs = qtb::SyzygyWdl(s.material, s.squares, s.whiteToMove, false);
      quorvane_result r;
      const quorvane_status status = quorvane_probe(tb, s.men, s.count, s.whiteToMove, 0, QUORVANE_NO_SQUARE, &r);
      if (theirs == 2 || status != QUORVANE_OK) {
        ++unprobed;
        continue;
      }
      ++compared;
      if (r.wdl != theirs) ++differ;
    }
    std::printf("Fathom WDL: %llu positions compared, %llu differ, %llu not probed\n",
                static_cast<unsigned long long>(compared), static_cast<unsigned long long>(differ),
                static_cast<unsigned long long>(unprobed));
    for (int threads : {1, 8}) {
      const double rate = Rate(samples, threads, 1, [](const Sample& s) {
        volatile int wdl = qtb::SyzygyWdl(s.material, s.squares, s.whiteToMove, false);
        (void)wdl;
      });
      std::printf("Fathom WDL, same positions, %d thread%s: %.0f probes/s\n", threads, threads > 1 ? "s" : "", rate);
    }
  } else if (!syzygy.empty()) {
    std::printf("Fathom: %s\n", why.c_str());
  }
#endif
#ifdef QUORVANE_HAVE_GAVIOTA
  std::string gaviotaWhy;
  if (!gaviota.empty() && qtb::OpenGaviota(gaviota, gaviotaWhy)) {
    std::vector<Sample> small;
    for (const Sample& s : samples)
      if (s.count <= 4) small.push_back(s);
    if (!small.empty()) {
      // Agreement: Gaviota's exact distance against ours, through the C interface.
      std::uint64_t compared = 0, differ = 0;
      for (const Sample& s : small) {
        qtb::Position p;
        for (int i = 0; i < s.count; ++i)
          p.Add({static_cast<qtb::Piece>(s.men[i].piece), s.men[i].white != 0, s.men[i].square});
        p.whiteToMove = s.whiteToMove;
        const auto cell = qtb::GaviotaCell(p);
        quorvane_result r;
        if (!cell || quorvane_probe(tb, s.men, s.count, s.whiteToMove, 0, QUORVANE_NO_SQUARE, &r) != QUORVANE_OK)
          continue;
        // Gaviota's cell is White's: a depth (White mates in it), CellMated or 0.
        const int whiteMates = IsDepth(*cell) ? *cell : 0;
        const int ours = r.wdl == 0 ? 0 : ((r.wdl > 0) == s.whiteToMove ? r.mate_in : 0);
        ++compared;
        if (whiteMates != ours && !(*cell == CellMated && r.checkmate)) ++differ;
      }
      std::printf("Gaviota (White's mates): %llu positions of up to four men compared, %llu differ\n",
                  static_cast<unsigned long long>(compared), static_cast<unsigned long long>(differ));
      quorvane_tb* fresh = quorvane_open(folder.c_str(), error, sizeof error);
      const double oursRate = Rate(small, 1, 1, ours(fresh));
      quorvane_close(fresh);
      const double theirs = Rate(small, 1, 1, [](const Sample& s) {
        qtb::Position p;
        for (int i = 0; i < s.count; ++i)
          p.Add({static_cast<qtb::Piece>(s.men[i].piece), s.men[i].white != 0, s.men[i].square});
        p.whiteToMove = s.whiteToMove;
        volatile bool got = qtb::GaviotaCell(p).has_value();
        (void)got;
      });
      std::printf("%zu positions of up to four men, cold, 1 thread: ours %.0f probes/s, Gaviota DTM %.0f probes/s\n",
                  small.size(), oursRate, theirs);
    }
  } else if (!gaviota.empty()) {
    std::printf("Gaviota: %s\n", gaviotaWhy.c_str());
  }
#endif
  quorvane_close(tb);
  return 0;
}
