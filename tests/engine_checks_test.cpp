// The engine's table of a material without pawns (QUORVANE_MATERIAL) against
// the tables of quorvane --all (QUORVANE_RUN_ALL_DIR) read through the probing
// library: every position, both sides to move, the same result and distance;
// and the library's answers from the engine's files (NAME.qtb, written to a
// folder of their own) the same as from the four-men files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/solver.h"
#include "engine/tablefile.h"
#include "probe/answer.h"

namespace {

// Builds the material with the engine, then walks every number of its table and compares each cell
// with the library's answer from the reference folder. Every seventh number is also probed through
// the files the build has just written, so the file format is tested along with the solver.
TEST(EngineAgainstTheFourMenTables, EveryPositionBothSides) {
  const char* dir = std::getenv("QUORVANE_RUN_ALL_DIR");
  const char* name = std::getenv("QUORVANE_MATERIAL");
  if (!dir || !name || !std::filesystem::exists(std::filesystem::path(dir) / "KBKQ.FTW"))
    GTEST_SKIP() << "SKIPPED: no tables of quorvane --all (QUORVANE_RUN_ALL_DIR) or QUORVANE_MATERIAL";
  std::string error;
  const auto material = engine::Material::Parse(name, error);
  ASSERT_TRUE(material) << error;
  engine::Builder builder;
  // The material is part of the folder's name, so runs for different materials do not delete each
  // other's files.
  const std::filesystem::path written = std::filesystem::temp_directory_path() / ("quorvane-engine-" + std::string(name));
  std::filesystem::remove_all(written);
  std::filesystem::create_directories(written);
  // Set before Build, which hands over the tables as it solves them.
  builder.onSolved = [&](const engine::Table& t, const engine::BuildReport& report) {
    engine::WriteTable(t, report, (written / engine::FileName(t.material)).string(), 2);
  };
  const engine::Table& table = builder.Build(*material);
  qtb::TableFolder folder(dir);
  qtb::TableFolder engineFolder(written.string());
  std::uint64_t fromFiles = 0;
  const int men = material->Men();
  std::uint64_t compared = 0, differ = 0;
  for (std::uint64_t index = 0; index < engine::IndexCount(men); ++index) {
    int sq[engine::kMaxMen];
    engine::SquaresOf(index, men, sq);
    // Symmetric placements and swaps of like men share one number; an index that does not map back
    // to itself is a duplicate.
    if (engine::IndexOf(sq, men, engine::LikeMen(*material)) != index) continue;  // no position of its own
    qtb::Position p;
    for (int i = 0; i < men; ++i)
      p.Add({static_cast<qtb::Piece>(engine::Letter(material->kinds[i])), material->white[i] != 0, sq[i]});
    for (int side = 0; side < 2; ++side) {
      p.whiteToMove = side == 0;
      const qtb::Answer a = qtb::LoadAndSolve(folder, p);
      // Side 0 is White to move, matching whiteToMove above.
      const engine::Value v = table.cells[side][index];
      // A win in 10 is stored as 10, a loss in 3 as kLost + 3, and a side already checkmated as
      // kLost itself.
      bool same;
      if (a.status == qtb::Status::Illegal || a.status == qtb::Status::Invalid)
        same = v == engine::kNoPosition;
      else if (a.status != qtb::Status::Ok)
        same = false;
      else if (a.wdl > 0)
        same = v == a.mateMoves;
      else if (a.wdl < 0)
        same = v == engine::kLost + a.mateMoves;
      else
        same = v == engine::kDraw;
      ++compared;
      // The increment runs only on a mismatch, so differ counts them all while just the first ten
      // are printed.
      if (!same && differ++ < 10)
        ADD_FAILURE() << qtb::ToFen(p) << ": engine " << int(v) << ", tables "
                      << qtb::DescribeAnswer(a, p.whiteToMove);
      if (index % 7 != 0) continue;
      const qtb::Answer e = qtb::LoadAndSolve(engineFolder, p);
      ++fromFiles;
      // Shares the counter and the limit of ten with the check above; a position wrong in both
      // counts twice.
      if ((e.status != a.status || e.wdl != a.wdl || e.dtmPlies != a.dtmPlies) && differ++ < 10)
        ADD_FAILURE() << qtb::ToFen(p) << ": from " << engine::FileName(*material) << " "
                      << qtb::DescribeAnswer(e, p.whiteToMove) << ", tables " << qtb::DescribeAnswer(a, p.whiteToMove);
    }
  }
  EXPECT_EQ(differ, 0u) << "of " << compared;
  // Without these two checks a loop that compared nothing would pass.
  EXPECT_GT(compared, 0u);
  EXPECT_GT(fromFiles, 0u);
  std::filesystem::remove_all(written);
  std::printf("%s: %llu positions compared, %llu differ\n", name, static_cast<unsigned long long>(compared),
              static_cast<unsigned long long>(differ));
}

}  // namespace
