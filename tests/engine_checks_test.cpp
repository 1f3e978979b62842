// The engine's table of a material without pawns (QUORVANE_MATERIAL) against
// the tables of quorvane --all (QUORVANE_RUN_ALL_DIR) read through the probing
// library: every position, both sides to move, the same result and distance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/solver.h"
#include "probe/answer.h"

namespace {

TEST(EngineAgainstTheFourMenTables, EveryPositionBothSides) {
  const char* dir = std::getenv("QUORVANE_RUN_ALL_DIR");
  const char* name = std::getenv("QUORVANE_MATERIAL");
  if (!dir || !name || !std::filesystem::exists(std::filesystem::path(dir) / "KBKQ.FTW"))
    GTEST_SKIP() << "SKIPPED: no tables of quorvane --all (QUORVANE_RUN_ALL_DIR) or QUORVANE_MATERIAL";
  std::string error;
  const auto material = engine::Material::Parse(name, error);
  ASSERT_TRUE(material) << error;
  engine::Builder builder;
  const engine::Table& table = builder.Build(*material);
  qtb::TableFolder folder(dir);
  const int men = material->Men();
  std::uint64_t compared = 0, differ = 0;
  for (std::uint64_t index = 0; index < engine::IndexCount(men); ++index) {
    int sq[engine::kMaxMen];
    engine::SquaresOf(index, men, sq);
    if (engine::IndexOf(sq, men) != index) continue;  // a diagonal twin: no position of its own
    qtb::Position p;
    for (int i = 0; i < men; ++i)
      p.Add({static_cast<qtb::Piece>(engine::Letter(material->kinds[i])), material->white[i] != 0, sq[i]});
    for (int side = 0; side < 2; ++side) {
      p.whiteToMove = side == 0;
      const qtb::Answer a = qtb::LoadAndSolve(folder, p);
      const engine::Value v = table.cells[side][index];
      bool same;
      if (a.status == qtb::Status::Illegal || a.status == qtb::Status::Invalid)
        same = v == engine::kIllegal;
      else if (a.status != qtb::Status::Ok)
        same = false;
      else if (a.wdl > 0)
        same = v == a.mateMoves;
      else if (a.wdl < 0)
        same = v == engine::kLost + a.mateMoves;
      else
        same = v == engine::kDraw;
      ++compared;
      if (!same && differ++ < 10)
        ADD_FAILURE() << qtb::ToFen(p) << ": engine " << int(v) << ", tables "
                      << qtb::DescribeAnswer(a, p.whiteToMove);
    }
  }
  EXPECT_EQ(differ, 0u) << "of " << compared;
  EXPECT_GT(compared, 0u);
  std::printf("%s: %llu positions compared, %llu differ\n", name, static_cast<unsigned long long>(compared),
              static_cast<unsigned long long>(differ));
}

}  // namespace
