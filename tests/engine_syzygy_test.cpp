// The engine's table of a five-men material (QUORVANE_MATERIAL) against the
// peer's Syzygy WDL tables (QUORVANE_SYZYGY5_DIR, made by
// ../shared/peer/syzygy.sh), probed with libfathom: every stored position
// (or every QUORVANE_STRIDE-th number),
// both sides to move and both colourings (the swapped one read through the
// same table), the same win, draw or loss. Syzygy's cursed wins and blessed
// losses are wins and losses: we know no 50-move rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/run.h"
#include "engine/solver.h"
#include "engine/tablefile.h"
#include "probe/answer.h"
#include "quorvane/tb.h"
#include "tools/tb/syzygy.h"

namespace {

using namespace engine;

// The en-passant square of a double step that the side not to move can
// have just made with a pawn beside a pawn of the side to move (squares in
// the material's order), or -1.
int EnPassantSquare(const Material& m, const int* sq, bool whiteToMove) {
  const int step = whiteToMove ? 8 : -8;  // towards the side that moved
  for (int i = 0; i < m.Men(); ++i) {
    if (m.kinds[i] != Kind::Pawn || m.white[i] == whiteToMove) continue;
    const int arrived = sq[i];
    if (arrived / 8 != (whiteToMove ? 4 : 3)) continue;
    bool clear = true, taker = false;
    for (int j = 0; j < m.Men(); ++j) {
      if (sq[j] == arrived + step || sq[j] == arrived + 2 * step) clear = false;
      if (m.kinds[j] == Kind::Pawn && m.white[j] == whiteToMove && sq[j] / 8 == arrived / 8 &&
          (sq[j] == arrived - 1 || sq[j] == arrived + 1))
        taker = true;
    }
    if (clear && taker) return arrived + step;
  }
  return -1;
}

TEST(EngineAgainstSyzygy, EveryPositionBothSidesBothColourings) {
  const char* dir = std::getenv("QUORVANE_SYZYGY5_DIR");
  const char* name = std::getenv("QUORVANE_MATERIAL");
  if (!dir || !name || !std::filesystem::is_directory(dir))
    GTEST_SKIP() << "SKIPPED: set QUORVANE_SYZYGY5_DIR to the peer's tables (../shared/peer/syzygy.sh DIR "
                    "MATERIAL) and QUORVANE_MATERIAL";
  std::string opened;
  ASSERT_TRUE(qtb::OpenSyzygy(dir, opened)) << opened;
  ASSERT_GE(qtb::SyzygyLargest(), 5) << "no five-men tables in " << dir;
  std::string error;
  const auto m = Material::Parse(name, error);
  ASSERT_TRUE(m) << error;
  // A table built before (in the working folder) is read, else built.
  Builder builder;
  builder.threads = static_cast<int>(std::thread::hardware_concurrency());
  builder.load = [&](const Material& material, Table& into, const TablePart&) {
    if (!std::filesystem::exists(FileName(material))) return false;
    auto read = ReadTable(FileName(material), material, error);
    if (read) into = std::move(*read);
    return read.has_value();
  };
  const Table& t = builder.Build(*m);
  const Material& stored = t.material;
  const Numbering numbering(stored);
  const std::uint64_t count = numbering.count;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  // QUORVANE_STRIDE: every n-th number only (a fixed sample of a large
  // material).
  const char* strideText = std::getenv("QUORVANE_STRIDE");
  const std::uint64_t stride = strideText ? std::max(1ull, std::strtoull(strideText, nullptr, 10)) : 1;
  const qtb::OracleComparison c = qtb::CompareWithSyzygy(t, static_cast<int>(threads), stride);
  for (const auto& e : c.examples) ADD_FAILURE() << e;
  std::printf("%s: %llu positions compared, %llu differ, %llu not probed\n", stored.Name().c_str(),
              static_cast<unsigned long long>(c.compared), static_cast<unsigned long long>(c.differ),
              static_cast<unsigned long long>(c.failed));
  EXPECT_GT(c.compared, 0u);
  EXPECT_EQ(c.failed, 0u);
  EXPECT_EQ(c.differ, 0u);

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
    numbering.Squares(index, sq);
    qtb::Position p;
    for (int i = 0; i < stored.Men(); ++i)
      p.Add({static_cast<qtb::Piece>(Letter(stored.kinds[i])), stored.white[i], sq[i]});
    for (int side = 0; side < 2; ++side) {
      p.whiteToMove = side == 0;
      if (!IsPosition(stored, index, side == 0)) continue;
      const qtb::Answer a = qtb::LoadAndSolve(folder, p);
      ++probed;
      if (a.status != qtb::Status::Ok || a.wdl != qtb::SyzygyWdl(stored, sq, side == 0, false)) {
        if (wrongProbes++ < 10) ADD_FAILURE() << qtb::ToFen(p) << ": " << qtb::DescribeAnswer(a, p.whiteToMove);
      }
    }
  }
  EXPECT_EQ(wrongProbes, 0u) << "of " << probed;

  // The C interface as an engine meets it: eight threads probing one handle
  // with a cache of 16 MB (far less than the tables), random legal
  // positions in both colourings, against the peer.
  const quorvane_options options{sizeof(quorvane_options), std::size_t{16} << 20};
  char openError[512];
  quorvane_tb* tb = quorvane_open_with(".", &options, openError, sizeof openError);
  ASSERT_NE(tb, nullptr) << openError;
  EXPECT_EQ(quorvane_max_men(tb), 5);
  std::atomic<std::uint64_t> cProbed{0}, cWrong{0}, epProbed{0};
  bool pawnsBothSides[2] = {};
  for (int i = 0; i < stored.Men(); ++i)
    if (stored.kinds[i] == Kind::Pawn) pawnsBothSides[stored.white[i] ? 0 : 1] = true;
  const bool enPassant = pawnsBothSides[0] && pawnsBothSides[1];
  std::vector<std::string> cExamples;
  std::mutex examplesLock;
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < 8; ++w)
    workers.emplace_back([&, w] {
      std::mt19937_64 rng(1234 + w);
      for (int tries = 0; tries < 40000; ++tries) {
        const std::uint64_t index = rng() % count;
        const bool whiteToMove = rng() & 1, swap = rng() & 1;
        if (!IsPosition(stored, index, whiteToMove)) continue;
        int sq[kMaxMen];
        numbering.Squares(index, sq);
        quorvane_man men[QUORVANE_MAX_MEN];
        for (int i = 0; i < stored.Men(); ++i)
          men[i] = {Letter(stored.kinds[i]), stored.white[i] != swap, swap && stored.HasPawns() ? sq[i] ^ 56 : sq[i]};
        // One probe against the peer's answer; `what` names the position.
        auto check = [&](quorvane_status status, const quorvane_result& r, int expected, const std::string& what) {
          if (status == QUORVANE_OK && r.wdl == expected) return;
          ++cWrong;
          std::lock_guard lock(examplesLock);
          if (cExamples.size() < 10)
            cExamples.push_back("number " + std::to_string(index) + (swap ? " swapped" : "") + what + ": status " +
                                std::to_string(status) + ", wdl " + std::to_string(r.wdl) + ", Syzygy " +
                                std::to_string(expected));
        };
        quorvane_result r{};
        const quorvane_status status =
            quorvane_probe(tb, men, stored.Men(), whiteToMove != swap, 0, QUORVANE_NO_SQUARE, &r);
        ++cProbed;
        check(status, r, qtb::SyzygyWdl(stored, sq, whiteToMove, false), "");
        // The same placement just after a double step, the capture en
        // passant possible (the library refuses an impossible one).
        const int ep = enPassant ? EnPassantSquare(stored, sq, whiteToMove) : -1;
        if (ep < 0) continue;
        const quorvane_status withEp =
            quorvane_probe(tb, men, stored.Men(), whiteToMove != swap, 0, swap ? ep ^ 56 : ep, &r);
        if (withEp == QUORVANE_ILLEGAL) continue;
        ++epProbed;
        check(withEp, r, qtb::SyzygyWdl(stored, sq, whiteToMove, false, ep), ", en passant on " + std::to_string(ep));
      }
    });
  for (auto& t : workers) t.join();
  quorvane_close(tb);
  for (const auto& e : cExamples) ADD_FAILURE() << e;
  std::printf("%s through the C interface, 8 threads, 16 MB cache: %llu probes (%llu with an en-passant square), "
              "%llu differ\n",
              stored.Name().c_str(), static_cast<unsigned long long>(cProbed.load()),
              static_cast<unsigned long long>(epProbed.load()), static_cast<unsigned long long>(cWrong.load()));
  EXPECT_GT(cProbed.load(), 100000u);
  if (enPassant) {
    EXPECT_GT(epProbed.load(), 100u);
  }
  EXPECT_EQ(cWrong.load(), 0u);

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
