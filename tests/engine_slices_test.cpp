// A build that holds the tables its promotions lead to as slices (a run of
// five men does so for the five-men ones; here four) writes the same table
// as one that holds them whole. In KPKP both sides' promotions to a queen
// reach one slice of KQKP. An optimised build only: it solves KPKP twice.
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

}  // namespace
