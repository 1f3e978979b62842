// The engine's table of a five-men material (QUORVANE_MATERIAL) against the
// peer's Syzygy WDL tables (QUORVANE_SYZYGY5_DIR, made by
// ../shared/peer/syzygy.sh), probed with libfathom: every stored position,
// both sides to move and both colourings (the swapped one read through the
// same table), the same win, draw or loss. Syzygy's cursed wins and blessed
// losses are wins and losses: we know no 50-move rule.
#include <gtest/gtest.h>
#include <tbprobe.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/run.h"
#include "engine/solver.h"
#include "engine/tablefile.h"
#include "probe/answer.h"

namespace {

using namespace engine;

int SyzygyWdl(const Material& m, const int* sq, bool whiteToMove, bool swapColours) {
  std::uint64_t sides[2] = {0, 0}, kinds[5] = {};
  for (int i = 0; i < m.Men(); ++i) {
    const int square = swapColours ? sq[i] ^ 56 : sq[i];
    const std::uint64_t bit = std::uint64_t{1} << square;
    sides[(m.white[i] != swapColours) ? 0 : 1] |= bit;
    kinds[static_cast<int>(m.kinds[i])] |= bit;
  }
  const unsigned r = tb_probe_wdl(sides[0], sides[1], kinds[0], kinds[1], kinds[2], kinds[3], kinds[4], 0, 0, 0, 0,
                                  whiteToMove != swapColours);
  if (r == TB_RESULT_FAILED) return 2;
  return r >= TB_CURSED_WIN ? 1 : r <= TB_BLESSED_LOSS ? -1 : 0;
}

TEST(EngineAgainstSyzygy, EveryPositionBothSidesBothColourings) {
  const char* dir = std::getenv("QUORVANE_SYZYGY5_DIR");
  const char* name = std::getenv("QUORVANE_MATERIAL");
  if (!dir || !name || !std::filesystem::is_directory(dir))
    GTEST_SKIP() << "SKIPPED: set QUORVANE_SYZYGY5_DIR to the peer's tables (../shared/peer/syzygy.sh DIR "
                    "MATERIAL) and QUORVANE_MATERIAL";
  ASSERT_TRUE(tb_init(dir));
  ASSERT_GE(TB_LARGEST, 5u) << "no five-men tables in " << dir;
  std::string error;
  const auto m = Material::Parse(name, error);
  ASSERT_TRUE(m) << error;
  // A table built before (in the working folder) is read, else built.
  Builder builder;
  builder.threads = static_cast<int>(std::thread::hardware_concurrency());
  builder.load = [&](const Material& material, Table& into) {
    if (!std::filesystem::exists(FileName(material))) return false;
    auto read = ReadTable(FileName(material), material, error);
    if (read) into = std::move(*read);
    return read.has_value();
  };
  const Table& t = builder.Build(*m);
  const Material& stored = t.material;
  std::atomic<std::uint64_t> compared{0}, differ{0};
  std::mutex lock;
  std::vector<std::string> examples;
  const std::uint64_t count = IndexCount(stored.Men());
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  // Fathom maps a table when it is first probed, which is not safe from
  // several threads at once: the first numbers are compared on one thread,
  // so that the material's tables and those its captures lead to are open.
  const std::uint64_t warm = count / 64;
  auto compare = [&](std::uint64_t first, std::uint64_t last) {
    std::uint64_t mine = 0, wrong = 0;
    for (std::uint64_t index = first; index < last; ++index) {
      int sq[kMaxMen];
      SquaresOf(index, stored.Men(), sq);
      for (int side = 0; side < 2; ++side) {
        const Value v = t.cells[side][index];
        if (v == kIllegal) continue;
        const int ours = IsWin(v) ? 1 : IsLoss(v) ? -1 : 0;
        for (bool swap : {false, true}) {
          const int theirs = SyzygyWdl(stored, sq, side == 0, swap);
          ++mine;
          if (theirs == ours) continue;
          ++wrong;
          std::lock_guard guard(lock);
          if (examples.size() < 10)
            examples.push_back(FenOf(stored, index, side == 0) + (swap ? " (colours swapped)" : "") + ": ours " +
                               std::to_string(v) + ", Syzygy " + std::to_string(theirs));
        }
      }
    }
    compared += mine;
    differ += wrong;
  };
  compare(0, warm);
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < threads; ++w)
    pool.emplace_back(
        [&, w] { compare(warm + (count - warm) * w / threads, warm + (count - warm) * (w + 1) / threads); });
  for (auto& th : pool) th.join();
  for (const auto& e : examples) ADD_FAILURE() << e;
  std::printf("%s: %llu positions compared, %llu differ\n", stored.Name().c_str(),
              static_cast<unsigned long long>(compared.load()), static_cast<unsigned long long>(differ.load()));
  EXPECT_EQ(differ.load(), 0u);

  // The probing library on the file: a sample of positions against the
  // peer, and the mating line of the longest mate.
  for (const BuildReport& built : builder.Reports()) {
    const Material solved = *Material::Parse(built.name, error);
    if (!std::filesystem::exists(FileName(solved)))
      WriteTable(builder.TableOf(solved), built, FileName(solved), static_cast<int>(threads));
  }
  qtb::TableFolder folder(".");
  std::uint64_t probed = 0, wrongProbes = 0;
  for (std::uint64_t index = 0; index < count; index += 9973) {
    int sq[kMaxMen];
    SquaresOf(index, stored.Men(), sq);
    qtb::Position p;
    for (int i = 0; i < stored.Men(); ++i)
      p.Add({static_cast<qtb::Piece>(Letter(stored.kinds[i])), stored.white[i], sq[i]});
    for (int side = 0; side < 2; ++side) {
      p.whiteToMove = side == 0;
      if (t.cells[side][index] == kIllegal) continue;
      const qtb::Answer a = qtb::LoadAndSolve(folder, p);
      ++probed;
      if (a.status != qtb::Status::Ok || a.wdl != SyzygyWdl(stored, sq, side == 0, false)) {
        if (wrongProbes++ < 10) ADD_FAILURE() << qtb::ToFen(p) << ": " << qtb::DescribeAnswer(a, p.whiteToMove);
      }
    }
  }
  EXPECT_EQ(wrongProbes, 0u) << "of " << probed;
  const BuildReport& report = builder.Reports().empty() ? BuildReport{} : builder.Reports().back();
  if (report.longest[0] > 0) {
    std::string fenError;
    const auto start = qtb::ParseFen(FenOf(stored, report.longestAt[0], true), fenError);
    ASSERT_TRUE(start) << fenError;
    std::vector<qtb::RootMove> line(qtb::kMaxLinePlies);
    const qtb::BestLineResult r = qtb::LoadAndBestLine(folder, *start, -1, line.data(), qtb::kMaxLinePlies);
    ASSERT_EQ(r.status, qtb::Status::Ok);
    EXPECT_EQ(r.length, 2 * report.longest[0] - 1);
    EXPECT_TRUE(line[r.length - 1].after.checkmate);
  }
}

}  // namespace
