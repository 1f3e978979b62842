// Builds that go other ways to the same table. One that holds the tables
// its promotions lead to as slices (a run of five men does so for the
// five-men ones; here four) writes the table of one that holds them whole:
// in KPKP both sides' promotions to a queen reach one slice of KQKP. Win
// passes that all go back from the new losses, or all forward from the
// open positions, give the table of a build that chooses. An optimised
// build only: each test solves its materials several times.
#include <gtest/gtest.h>

#include <thread>

#include "engine/solver.h"
#include "engine/tablefile.h"
#include "tests/support.h"

namespace {

using namespace engine;

TEST(EngineBuild, PromotionsReadThroughSlicesGiveTheSameTable) {
  ScratchFolder folder;
  std::string error;
  const Material kpkp = *Material::Parse("KPKP", error);
  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  Builder whole;
  whole.threads = threads;
  const Table& expected = whole.Build(kpkp);
  for (const BuildReport& r : whole.Reports()) {
    const Material built = *Material::Parse(r.name, error);
    if (built.Name() != "KPKP") WriteTable(whole.TableOf(built), r, FileName(built));
  }
  Builder sliced;
  sliced.threads = threads;
  sliced.releaseLarge = true;
  sliced.sliceMen = 4;
  sliced.load = [&](const Material& m, Table& into, const TablePart& part) {
    auto read = ReadTable(FileName(m), m, error, 1, WholeChecksum::WhenBlocksLackTheirs, &part);
    if (read) into = std::move(*read);
    return read.has_value();
  };
  const Table& t = sliced.Build(kpkp);
  ASSERT_EQ(sliced.Reports().size(), 1u) << "KPKP alone solved, the rest read";
  EXPECT_TRUE(t.cells[0] == expected.cells[0]);
  EXPECT_TRUE(t.cells[1] == expected.cells[1]);
}

// KPKP has en passant for both sides (a double step is worth what the
// capture it lets in gives); KQKR, mates long enough that a build's own
// choice turns forward for its last passes.
TEST(EngineBuild, WinPassesBackOrForwardGiveTheSameTable) {
  std::string error;
  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (const char* name : {"KPKP", "KQKR"}) {
    const Material material = *Material::Parse(name, error);
    Builder chosen;
    chosen.threads = threads;
    const Table& expected = chosen.Build(material);
    for (const auto way : {Builder::WinPasses::kBack, Builder::WinPasses::kForward}) {
      Builder forced;
      forced.threads = threads;
      forced.winPasses = way;
      const Table& t = forced.Build(material);
      const char* wayName = way == Builder::WinPasses::kBack ? "back" : "forward";
      EXPECT_TRUE(t.cells[0] == expected.cells[0]) << name << ", White to move, every pass " << wayName;
      EXPECT_TRUE(t.cells[1] == expected.cells[1]) << name << ", Black to move, every pass " << wayName;
    }
  }
}

// The setup's two ways of counting moves: a row at once and one position
// at a time. Men unlike (KQKR) and alike (KNNK), a pawn the last man with
// en passant (KPKP) and without (KBKP, KRPK).
TEST(EngineBuild, SetupByRowsOrOneAtATimeGiveTheSameTable) {
  std::string error;
  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (const char* name : {"KQKR", "KNNK", "KPKP", "KBKP", "KRPK"}) {
    const Material material = *Material::Parse(name, error);
    Builder byRows;
    byRows.threads = threads;
    const Table& expected = byRows.Build(material);
    Builder oneAtATime;
    oneAtATime.threads = threads;
    oneAtATime.setupByRows = false;
    const Table& t = oneAtATime.Build(material);
    EXPECT_TRUE(t.cells[0] == expected.cells[0]) << name << ", White to move";
    EXPECT_TRUE(t.cells[1] == expected.cells[1]) << name << ", Black to move";
  }
}

}  // namespace
