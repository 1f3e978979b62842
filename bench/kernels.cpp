// Google Benchmark of the generator's kernels: move sets, the numbering
// probes, one White pass and one Black pass.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/index.h"
#include "movegen/fastsets.h"
#include "movegen/mailbox_oracle.h"
#include "prepares/board.h"
#include "probe/answer.h"

namespace {

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  PrepareTables();
}

void BM_QueenSetMailbox(benchmark::State& state) {
  Prepare();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(QueenSet(SquareOf[i & 63], SquareOf[(i * 7) & 63], SquareOf[(i * 13) & 63], 0));
    ++i;
  }
}
BENCHMARK(BM_QueenSetMailbox);

void BM_QueenSetBitboard(benchmark::State& state) {
  Prepare();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fast::Attacks<PieceKind::Queen>((i * 13) & 63, BitMask[i & 63] | BitMask[(i * 7) & 63]));
    ++i;
  }
}
BENCHMARK(BM_QueenSetBitboard);

// Random origins and blockers, as the passes meet them: no pattern for the
// branch predictor to learn.
void BM_QueenSetRandom(benchmark::State& state) {
  Prepare();
  std::mt19937 rng(5);
  std::vector<std::pair<int, Bitboard>> cases(4096);
  for (auto& [from, stops] : cases) {
    from = static_cast<int>(rng() % 64);
    stops = BitMask[rng() % 64] | BitMask[rng() % 64] | BitMask[rng() % 64];
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [from, stops] = cases[i++ & 4095];
    benchmark::DoNotOptimize(fast::Attacks<PieceKind::Queen>(from, stops));
  }
}
BENCHMARK(BM_QueenSetRandom);

void BM_PiecelessIndex(benchmark::State& state) {
  Prepare();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PiecelessIndex(i & 63, (i * 7 + 20) & 63, (i * 13) & 63, (i * 29) & 63));
    ++i;
  }
}
BENCHMARK(BM_PiecelessIndex);

void BM_PawnIndex(benchmark::State& state) {
  Prepare();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PawnIndex(i & 63, (i * 7 + 20) & 63, 8 + (i * 13) % 48, (i * 29) & 63));
    ++i;
  }
}
BENCHMARK(BM_PawnIndex);

// KQKR just after its setup pass, to restore before each measured pass.
struct KqkrState {
  std::vector<Cell> wtm, btm;
  KqkrState() {
    Prepare();
    std::FILE* real = stdout;
    stdout = std::fopen("/dev/null", "w");
    kqk::SetupPass();
    kqk::RetrogradePasses();
    kqkr::SetupPass();
    stdout = real;
    wtm.assign(four::WtmTable, four::WtmTable + kFourMenCells);
    btm.assign(four::BtmTable, four::BtmTable + kFourMenCells);
  }
};

// Quietly: the passes log their lines.
template <class F>
void Quietly(F&& work) {
  std::FILE* real = stdout;
  stdout = std::fopen("/dev/null", "w");
  work();
  std::fclose(stdout);
  stdout = real;
}

using KqkrCycle = RetrogradeCycle<OnePieceRules<PieceKind::Queen, PieceKind::Rook>>;

// Puts back KQKR as its setup pass left it (built once, shared by the benchmarks).
void RestoreKqkrSetup() {
  static const KqkrState start;
  std::copy(start.wtm.begin(), start.wtm.end(), four::WtmTable);
  std::copy(start.btm.begin(), start.btm.end(), four::BtmTable);
}

// The whole retrograde cycle of KQKR, from its setup to the last pass.
void BM_KqkrRetrogradeCycle(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    RestoreKqkrSetup();
    NewBtmCount = 1;
    state.ResumeTiming();
    Quietly([] { KqkrCycle().Run(); });
  }
}
BENCHMARK(BM_KqkrRetrogradeCycle)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first White pass of KQKR (the mates in one).
void BM_KqkrWhitePass(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    RestoreKqkrSetup();
    KqkrCycle cycle;
    cycle.Prepare();
    state.ResumeTiming();
    benchmark::DoNotOptimize(cycle.WhitePass(1, CellMated));
  }
}
BENCHMARK(BM_KqkrWhitePass)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first Black pass of KQKR (the positions lost in one).
void BM_KqkrBlackPass(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    RestoreKqkrSetup();
    KqkrCycle cycle;
    cycle.Prepare();
    cycle.WhitePass(1, CellMated);
    state.ResumeTiming();
    benchmark::DoNotOptimize(cycle.BlackPass(1));
  }
}
BENCHMARK(BM_KqkrBlackPass)->Unit(benchmark::kMillisecond)->Iterations(5);

// One probe through the library after opening (QUORVANE_TABLES names a
// folder of our tables): random legal KQKR positions, the tables read.
void BM_ProbeKqkr(benchmark::State& state) {
  const char* folder = std::getenv("QUORVANE_TABLES");
  if (!folder) {
    state.SkipWithError("set QUORVANE_TABLES to a folder of tables");
    return;
  }
  qtb::TableFolder tb(folder);
  std::vector<qtb::Position> positions;
  std::mt19937 rng(1);
  while (positions.size() < 4096) {
    qtb::Position p;
    p.Add({qtb::Piece::King, true, static_cast<int>(rng() % 64)});
    p.Add({qtb::Piece::Queen, true, static_cast<int>(rng() % 64)});
    p.Add({qtb::Piece::King, false, static_cast<int>(rng() % 64)});
    p.Add({qtb::Piece::Rook, false, static_cast<int>(rng() % 64)});
    p.whiteToMove = rng() % 2;
    if (qtb::IsLegalPosition(p)) positions.push_back(p);
  }
  qtb::LoadAndSolve(tb, positions[0]);
  qtb::LoadAndSolve(tb, qtb::SwapColours(positions[0]));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(qtb::Solve(tb, positions[i++ & 4095]));
}
BENCHMARK(BM_ProbeKqkr);

}  // namespace

BENCHMARK_MAIN();
