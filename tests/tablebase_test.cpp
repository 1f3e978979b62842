// The probing library against hostile input: hand-made positions, tables
// with bytes that are no cell code, tables that disagree with themselves,
// files changed or replaced while a tablebase is open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/solver.h"
#include "engine/tablefile.h"
#include "probe/answer.h"
#include "probe/enginetable.h"
#include "tests/files.h"
#include "tests/support.h"

namespace fs = std::filesystem;
using namespace qtb;

namespace {

constexpr std::size_t kKqkBytes = 462 * 64;

Position Fen(const char* fen) {
  std::string error;
  auto p = ParseFen(fen, error);
  EXPECT_TRUE(p) << error;
  return p.value_or(Position{});
}

std::string ErrorOf(const std::function<void()>& probe) {
  try {
    probe();
  } catch (const ProbeError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(PositionInput, AddRefusesWhatNoBoardHolds) {
  Position p;
  EXPECT_FALSE(p.Add({Piece::Queen, true, 64}));
  EXPECT_FALSE(p.Add({Piece::Queen, true, -1}));
  EXPECT_FALSE(p.Add({static_cast<Piece>('X'), true, 3}));
  EXPECT_EQ(p.count, 0);
  for (int square : {0, 9, 18, 27}) EXPECT_TRUE(p.Add({Piece::Knight, false, square}));
  EXPECT_TRUE(p.Add({Piece::Knight, false, 36})) << "a fifth man";
  EXPECT_FALSE(p.Add({Piece::Knight, false, 37})) << "a sixth man";
  EXPECT_EQ(p.count, 5);
}

TEST(PositionInput, ProbeRefusesMalformedPositions) {
  ScratchFolder folder;
  TableFolder tb(".");
  Position outside = Fen("8/8/8/5k2/8/8/1Q6/K7 w");
  outside.men[2].square = 100;
  Position unknown = Fen("8/8/8/5k2/8/8/1Q6/K7 w");
  unknown.men[2].piece = static_cast<Piece>('X');
  Position counted = Fen("8/8/8/5k2/8/8/1Q6/K7 w");
  counted.count = 7;
  for (const Position& p : {outside, unknown, counted}) {
    EXPECT_EQ(LoadAndSolve(tb, p).status, Status::Invalid);
    EXPECT_EQ(FindEnding(p), nullptr);
  }
}

// Calls visit(position, number, side to move) for every `stride`th number
// of the material's numbering that stands for a position, both sides.
template <class Visit>
void ForEveryNth(const engine::Material& m, std::uint64_t stride, Visit&& visit) {
  const engine::Numbering numbering(m);
  for (std::uint64_t i = 0; i < numbering.count; i += stride) {
    int sq[engine::kMaxMen];
    numbering.Squares(i, sq);
    for (int side = 0; side < 2; ++side) {
      if (!engine::IsPosition(m, i, side == 0)) continue;
      Position p;
      for (int k = 0; k < m.Men(); ++k) p.Add({static_cast<Piece>(engine::Letter(m.kinds[k])), m.white[k] != 0, sq[k]});
      p.whiteToMove = side == 0;
      visit(p, i, side);
    }
  }
}

class HostileFolder : public ::testing::Test {
 protected:
  void SetUp() override { EnsureTables(); }
  ScratchFolder folder_;
};

TEST_F(HostileFolder, BytesThatAreNoCellCodeAreReportedWithTheirOffset) {
  std::string bytes(kKqkBytes, '\0');
  bytes[12345] = static_cast<char>(200);
  bytes[20000] = static_cast<char>(124);
  WriteText("KQK.FTW", bytes);
  TableFolder tb(".");
  const std::string error = ErrorOf([&] { LoadAndSolve(tb, Fen("8/8/8/5k2/8/8/1Q6/K7 w")); });
  EXPECT_NE(error.find("corrupt table \"./KQK.FTW\" at offset 12345 (byte 200 is no cell code; 2 such bytes)"),
            std::string::npos)
      << error;
  std::uint64_t outOfRange = 0;
  tb.TableUnchecked(*FindEnding("KQK"), true, outOfRange);
  EXPECT_EQ(outOfRange, 2u);
}

TEST_F(HostileFolder, LineStopsWhereTheDepthDoesNotFall) {
  WriteText("KQK.FTW", std::string(kKqkBytes, '\x05'));
  WriteText("KQK.FTB", std::string(kKqkBytes, '\x05'));
  TableFolder tb(".");
  const Position p = Fen("k7/8/8/8/8/8/8/K5Q1 w");
  const Answer a = LoadAndSolve(tb, p);
  EXPECT_EQ(a.wdl, 1);
  EXPECT_EQ(a.mateMoves, 5);
  RootMove line[kMaxLinePlies];
  const BestLineResult r = LoadAndBestLine(tb, p, -1, line, kMaxLinePlies);
  EXPECT_EQ(r.status, Status::Corrupt);
  EXPECT_EQ(ToFen(r.brokenAt), "k7/8/8/8/8/8/8/K5Q1 w - - 0 1");
  EXPECT_EQ(r.brokenAnswer.mateMoves, 5);
}

TEST_F(HostileFolder, TableChangedUnderAnOpenTablebaseKeepsItsAnswers) {
  WriteText("KQK.FTW", std::string(kKqkBytes, '\x03'));
  TableFolder tb(".");
  const Position p = Fen("8/8/8/5k2/8/8/1Q6/K7 w");
  ASSERT_EQ(LoadAndSolve(tb, p).mateMoves, 3);
  ::truncate("KQK.FTW", 0);  // a mapped table would fault here (SIGBUS)
  EXPECT_EQ(LoadAndSolve(tb, p).mateMoves, 3);
  WriteText("KQK.FTW", std::string(kKqkBytes, '\x07'));
  EXPECT_EQ(LoadAndSolve(tb, p).mateMoves, 3) << "read once, when first needed";
}

TEST_F(HostileFolder, FifoInPlaceOfATableIsRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo("KQK.FTW", 0644), 0);
  TableFolder tb(".");
  const std::string error = ErrorOf([&] { LoadAndSolve(tb, Fen("8/8/8/5k2/8/8/1Q6/K7 w")); });
  EXPECT_NE(error.find("cannot open \"./KQK.FTW\": not a regular file"), std::string::npos) << error;
}

// A file of another ending under a table's name (KQKR.FTW copied over
// KQK.FTW) is refused, not read at KQK's offsets.
TEST_F(HostileFolder, TableLongerThanItsEndingIsRefused) {
  WriteText("KQK.FTW", std::string(kKqkBytes + 1, '\x03'));
  TableFolder tb(".");
  const std::string error = ErrorOf([&] { LoadAndSolve(tb, Fen("8/8/8/5k2/8/8/1Q6/K7 w")); });
  EXPECT_NE(error.find("table file \"./KQK.FTW\" is too long (29569 bytes; KQK takes 29568)"), std::string::npos)
      << error;
}

// The engine's files are read a block at a time while the folder is open: a
// file cut short or corrupted under it gives an error status, never a crash
// or a wrong answer; a file of another material or version is refused.
TEST_F(HostileFolder, EngineTableCutShortOrForeignUnderAnOpenTablebase) {
  engine::Builder builder;
  std::string error;
  const engine::Table& kqk = builder.Build(*engine::Material::Parse("KQK", error));
  // The cells in the numbering's own order: Black's position with the
  // White king on d4 is in the last block of the file.
  const std::uint8_t own[2][engine::kMaxNumberedMen] = {{0, 1, 2}, {0, 1, 2}};
  auto write = [&] { engine::WriteTable(kqk, builder.Reports().back(), "KQK.qtb", 1, own); };
  write();
  const Position white = Fen("8/8/8/5k2/8/8/1Q6/K7 w"), black = Fen("8/8/5k2/8/3K4/8/1Q6/8 b");
  {
    TableFolder tb(".");
    const Answer a = LoadAndSolve(tb, white);
    EXPECT_EQ(a.status, Status::Ok);
    EXPECT_EQ(a.mateMoves, 10);
    EXPECT_STREQ(a.ending, "KQK");
    ::truncate("KQK.qtb", static_cast<off_t>(fs::file_size("KQK.qtb") - 10));  // Black's block is the last
    EXPECT_EQ(LoadAndSolve(tb, black).status, Status::Corrupt);
    EXPECT_EQ(LoadAndSolve(tb, white).mateMoves, 10) << "a block read before stays";
  }
  // Bytes flipped inside a block: zstd's checksum of the block says so.
  write();
  {
    std::fstream f("KQK.qtb", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size("KQK.qtb") - 20));
    f.write("\x55\xaa\x55\xaa", 4);
  }
  {
    TableFolder tb(".");
    EXPECT_EQ(LoadAndSolve(tb, black).status, Status::Corrupt);
  }
  // The block index is read with its blocks: an entry that points outside
  // the blocks fails the probe of its block only; a wrong end of the index
  // (the file's size) fails the open.
  write();
  const auto blocks = (kqk.cells[0].size() + engine::kBlockCells - 1) / engine::kBlockCells;
  auto setEntry = [&](std::size_t entry, std::uint64_t value) {
    std::fstream f("KQK.qtb", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(sizeof(engine::FileHeader) + entry * sizeof value));
    f.write(reinterpret_cast<const char*>(&value), sizeof value);
  };
  setEntry(2 * blocks - 1, std::uint64_t{1} << 40);  // Black's last block
  {
    TableFolder tb(".");
    EXPECT_EQ(LoadAndSolve(tb, black).status, Status::Corrupt);
    EXPECT_EQ(LoadAndSolve(tb, white).mateMoves, 10);
  }
  setEntry(2 * blocks, 12345);
  {
    TableFolder tb(".");
    error = ErrorOf([&] { LoadAndSolve(tb, white); });
    EXPECT_NE(error.find("its block index 12345"), std::string::npos) << error;
  }
  write();
  fs::copy_file("KQK.qtb", "KRK.qtb");
  {
    TableFolder tb(".");
    error = ErrorOf([&] { LoadAndSolve(tb, Fen("8/8/8/5k2/8/8/1R6/K7 w")); });
    EXPECT_NE(error.find("table file \"./KRK.qtb\" holds another material or numbering, not KRK"), std::string::npos)
        << error;
  }
  WriteText("KRK.qtb", "QORVTB\r\n");
  {
    TableFolder tb(".");
    error = ErrorOf([&] { LoadAndSolve(tb, Fen("8/8/8/5k2/8/8/1R6/K7 w")); });
    EXPECT_NE(error.find("is too short for a header"), std::string::npos) << error;
  }
  // An order of the cells that names a digit twice.
  write();
  {
    std::fstream f("KQK.qtb", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offsetof(engine::FileHeader, order) + 1));
    f.write("\0", 1);
  }
  {
    TableFolder tb(".");
    error = ErrorOf([&] { LoadAndSolve(tb, white); });
    EXPECT_NE(error.find("has a corrupt order of cells"), std::string::npos) << error;
  }
}

// The cache keeps at most its bound of blocks, reads a block once while it
// is held, and keeps nothing of a block that could not be read.
TEST(BlockCache, HoldsBlocksWithinItsBoundAndForgetsFailedReads) {
  struct Counter {
    int fills = 0;
    bool fail = false;
  } counter;
  BlockCache::Filler filler;
  filler.context = &counter;
  filler.size = [](const void*, std::uint64_t) -> std::size_t { return 256; };
  filler.fill = [](const void* context, std::uint64_t block, std::uint8_t* into, std::size_t room, ZSTD_DCtx*,
                   std::vector<std::uint8_t>&) -> std::size_t {
    auto& c = *static_cast<Counter*>(const_cast<void*>(context));
    ++c.fills;
    if (c.fail) return 0;
    for (std::size_t i = 0; i < room; ++i) into[i] = static_cast<std::uint8_t>(block * 7 + i);
    return room;
  };
  // 16 shards of room for one block of 256 bytes each.
  BlockCache cache(16 * 256, 256);
  std::uint8_t v = 0;
  ASSERT_TRUE(cache.Read(1, 5, 3, filler, v));
  EXPECT_EQ(v, 38);
  ASSERT_TRUE(cache.Read(1, 5, 4, filler, v));
  EXPECT_EQ(v, 39);
  EXPECT_EQ(counter.fills, 1) << "held: read once";
  EXPECT_FALSE(cache.Read(1, 5, 256, filler, v)) << "past the block";
  // Far more blocks than rooms: every answer right, the early ones read again.
  for (std::uint64_t b = 0; b < 200; ++b) {
    ASSERT_TRUE(cache.Read(2, b, 1, filler, v));
    EXPECT_EQ(v, static_cast<std::uint8_t>(b * 7 + 1));
  }
  const int before = counter.fills;
  ASSERT_TRUE(cache.Read(2, 0, 1, filler, v));
  EXPECT_EQ(counter.fills, before + 1) << "block 0 of table 2 was let go";
  // Tables are told apart: block 5 of table 3 is not block 5 of table 1.
  counter.fail = true;
  EXPECT_FALSE(cache.Read(3, 5, 0, filler, v));
  EXPECT_FALSE(cache.Read(3, 5, 0, filler, v));
  EXPECT_EQ(counter.fills, before + 3) << "a failed read is not kept";
  EXPECT_EQ(cache.Misses(), static_cast<std::uint64_t>(counter.fills));
}

// Probes read the four-men files a block at a time, with no table read
// whole: a file cut short before its block is read gives an error status,
// the blocks already held keep their answers.
TEST_F(HostileFolder, FourMenFilesAreReadABlockAtATime) {
  WriteText("KQK.FTW", std::string(kKqkBytes, '\x03'));
  WriteText("KQK.FTB", std::string(kKqkBytes, '\x04'));
  TableFolder tb(".");
  tb.Scan();
  EXPECT_EQ(tb.Cache().Misses(), 0u) << "opening reads no cells";
  EXPECT_EQ(tb.Loaded(*FindEnding("KQK"), true), nullptr);
  const Position white = Fen("8/8/8/5k2/8/8/1Q6/K7 w");
  const Answer a = Solve(tb, white);
  EXPECT_EQ(a.status, Status::Ok);
  EXPECT_EQ(a.mateMoves, 3);
  EXPECT_EQ(tb.Cache().Misses(), 1u);
  EXPECT_EQ(Solve(tb, white).mateMoves, 3);
  EXPECT_EQ(tb.Cache().Misses(), 1u) << "the block is held";
  ::truncate("KQK.FTB", 100);
  EXPECT_EQ(Solve(tb, Fen("8/8/8/5k2/8/8/1Q6/K7 b")).status, Status::Corrupt);
  EXPECT_EQ(Solve(tb, white).mateMoves, 3);
  // A byte that is no cell code in a block read: the probe says corrupt.
  std::string bad(kKqkBytes, '\x04');
  bad[5] = static_cast<char>(200);
  WriteText("KQK.FTB", bad);
  TableFolder other(".");
  EXPECT_EQ(Solve(other, Fen("8/8/8/5k2/8/8/1Q6/K7 b")).status, Status::Corrupt);
  // The sizes are checked when the folder is scanned.
  WriteText("KQK.FTB", std::string(kKqkBytes - 1, '\x04'));
  TableFolder shorter(".");
  const std::string error = ErrorOf([&] { shorter.Scan(); });
  EXPECT_NE(error.find("is too short (29567 of 29568 bytes)"), std::string::npos) << error;
}

// Several folders are one search path: a material's table comes from the
// first that holds it.
TEST_F(HostileFolder, FoldersAddedAreSearchedInTurn) {
  engine::Builder builder;
  std::string error;
  const engine::Table& kqk = builder.Build(*engine::Material::Parse("KQK", error));
  const engine::BuildReport kqkReport = builder.Reports().back();
  const engine::Table& krk = builder.Build(*engine::Material::Parse("KRK", error));
  fs::create_directories("a");
  fs::create_directories("b");
  engine::WriteTable(kqk, kqkReport, "a/KQK.qtb");
  engine::WriteTable(krk, builder.Reports().back(), "b/KRK.qtb");
  WriteText("b/KQK.FTW", std::string(kKqkBytes, '\x03'));  // hidden by a's KQK.qtb
  WriteText("b/KQK.FTB", std::string(kKqkBytes, '\x03'));
  TableFolder tb("a");
  tb.Scan();
  const Position queen = Fen("8/8/8/5k2/8/8/1Q6/K7 w"), rook = Fen("8/8/8/5k2/8/8/1R6/K7 w");
  EXPECT_EQ(Solve(tb, rook).status, Status::MissingTable);
  tb.AddFolder("b");
  EXPECT_EQ(Solve(tb, queen).mateMoves, 10);
  const Answer r = Solve(tb, rook);
  EXPECT_EQ(r.status, Status::Ok);
  EXPECT_EQ(r.mateMoves, 15);
  EXPECT_EQ(tb.EngineTables().size(), 2u);
  error = ErrorOf([&] { tb.AddFolder("c"); });
  EXPECT_NE(error.find("table folder \"c\" does not exist"), std::string::npos) << error;
}

// Files of the earlier formats (blocks of 65,536 positions; version 1 with
// 255 for a number of no position) are read by the engine and the library
// as they were written.
TEST_F(HostileFolder, EngineFilesOfEarlierVersionsAreRead) {
  engine::Builder builder;
  std::string error;
  const engine::Material kqkr = *engine::Material::Parse("KQKR", error);
  const engine::Table& built = builder.Build(kqkr);
  for (std::uint32_t version : {1u, 2u}) {
    SCOPED_TRACE(version);
    engine::FileHeader h{};
    std::memcpy(h.magic, engine::kFileMagic, sizeof h.magic);
    h.version = version;
    h.men = 4;
    std::memcpy(h.material, "KQKR", 4);
    h.numbering = engine::kNumbering;
    h.blockCells = 1 << 16;
    h.positions = built.cells[0].size();
    h.blocks = (h.positions + h.blockCells - 1) / h.blockCells;
    std::uint64_t checksum = 1469598103934665603ull;
    std::vector<std::vector<std::uint8_t>> blocks;
    for (int side = 0; side < 2; ++side) {
      std::vector<std::uint8_t> cells(built.cells[side].begin(), built.cells[side].end());
      if (version == 1)
        for (std::uint64_t i = 0; i < cells.size(); ++i)
          if (!engine::IsPosition(kqkr, i, side == 0)) cells[i] = 255;
      for (std::uint8_t v : cells) checksum = (checksum ^ v) * 1099511628211ull;
      for (std::uint64_t b = 0; b < h.blocks; ++b) {
        const std::size_t first = b * h.blockCells, n = std::min<std::size_t>(h.blockCells, cells.size() - first);
        std::vector<std::uint8_t> packed(ZSTD_compressBound(n));
        packed.resize(ZSTD_compress(packed.data(), packed.size(), cells.data() + first, n, 3));
        blocks.push_back(std::move(packed));
      }
    }
    h.checksum = checksum;
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    std::uint64_t at = engine::BlockIndexEnd(h);
    for (const auto& b : blocks) {
      bytes.append(reinterpret_cast<const char*>(&at), sizeof at);
      at += b.size();
    }
    bytes.append(reinterpret_cast<const char*>(&at), sizeof at);
    for (const auto& b : blocks) bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    WriteText("KQKR.qtb", bytes);
    // Their blocks carry no checksum of their own: the whole table's is
    // compared, and a wrong one refuses the file.
    engine::FileHeader wrong = h;
    wrong.checksum ^= 1;
    WriteText("KQKR.qtb", std::string(reinterpret_cast<const char*>(&wrong), sizeof wrong) + bytes.substr(sizeof h));
    EXPECT_FALSE(engine::ReadTable("KQKR.qtb", kqkr, error));
    EXPECT_NE(error.find("its checksum does not match its cells"), std::string::npos) << error;
    WriteText("KQKR.qtb", bytes);
    const auto read = engine::ReadTable("KQKR.qtb", kqkr, error);
    ASSERT_TRUE(read) << error;
    EXPECT_TRUE(read->cells[0] == built.cells[0] && read->cells[1] == built.cells[1]);
    // A part of it is cut from the whole table, read and summed.
    engine::TablePart white;
    white.side[1] = false;
    const auto part = engine::ReadTable("KQKR.qtb", kqkr, error, 2, engine::WholeChecksum::WhenBlocksLackTheirs, &white);
    ASSERT_TRUE(part) << error;
    EXPECT_TRUE(part->cells[0] == built.cells[0] && part->cells[1].empty());
    TableFolder tb(".");
    tb.Scan();
    // Every 97th number of both sides through the library's blocks.
    std::uint64_t differ = 0, compared = 0;
    ForEveryNth(kqkr, 97, [&](const Position& p, std::uint64_t i, int side) {
      const Answer a = Solve(tb, p);
      const engine::Value v = built.cells[side][i];
      const int expected = engine::IsWin(v) ? 1 : engine::IsLoss(v) ? -1 : 0;
      ++compared;
      if (a.status != Status::Ok || a.wdl != expected) ++differ;
    });
    EXPECT_GT(compared, 10000u);
    EXPECT_EQ(differ, 0u);
  }
}

// From an engine table: mates and stalemates on the board, draws, wins
// and losses, each with its flags.
TEST_F(HostileFolder, EngineAnswersTellMatesStalematesAndDraws) {
  engine::Builder builder;
  std::string error;
  const engine::Table& kqk = builder.Build(*engine::Material::Parse("KQK", error));
  engine::WriteTable(kqk, builder.Reports().back(), "KQK.qtb");
  TableFolder tb(".");
  tb.Scan();
  struct {
    const char* fen;
    Status status;
    int wdl, mateMoves;
    bool checkmate, stalemate;
  } cases[] = {
      {"k7/1Q6/1K6/8/8/8/8/8 b", Status::Ok, -1, 0, true, false},
      {"k7/2Q5/1K6/8/8/8/8/8 b", Status::Ok, 0, 0, false, true},
      {"8/8/8/8/8/2k5/1Q6/7K b", Status::Ok, 0, 0, false, false},  // Kxb2
      {"8/8/8/5k2/8/8/1Q6/K7 w", Status::Ok, 1, 10, false, false},
      {"8/8/8/6k1/8/8/2Q5/K7 b", Status::Ok, -1, 9, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    const Answer a = Solve(tb, Fen(c.fen));
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.wdl, c.wdl);
    EXPECT_EQ(a.mateMoves, c.mateMoves);
    EXPECT_EQ(a.checkmate, c.checkmate);
    EXPECT_EQ(a.stalemate, c.stalemate);
  }
}

}  // namespace

// Compact files (one side to move a table, the other answered from its
// moves) give the full files' answers: the side kept read, the side left
// out searched, its captures and promotions leading into compact tables
// too, and a double step valued with the capture en passant it allows.
TEST(CompactTables, AnswerAsTheFullOnes) {
  ScratchFolder scratch;
  fs::create_directories("full");
  fs::create_directories("compact");
  engine::Builder builder;
  builder.onSolved = [](const engine::Table& t, const engine::BuildReport& r) {
    engine::WriteTable(t, r, "full/" + engine::FileName(t.material));
  };
  std::string error;
  const engine::Material kpkp = *engine::Material::Parse("KPKP", error);
  const engine::Material krkp = *engine::Material::Parse("KRKP", error);
  builder.Build(kpkp);
  builder.Build(krkp);
  // Tables of three men kept whole, those of four one side each.
  int keptWhite = 0, keptBlack = 0;
  for (const auto& entry : fs::directory_iterator("full")) {
    const std::string file = entry.path().filename().string();
    const auto m = engine::Material::Parse(file.substr(0, file.size() - 4), error);
    ASSERT_TRUE(m) << file;
    const auto c = engine::CompactTable(entry.path().string(), "compact/" + file, *m, 3, 3, 2, error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->held == engine::kBothSides, m->Men() <= 3) << file;
    EXPECT_LE(c->bytesAfter, c->bytesBefore) << file;
    keptWhite += c->held == 1;
    keptBlack += c->held == 2;
  }
  EXPECT_GT(keptWhite + keptBlack, 4);
  // The engine's own reader refuses them: a build cannot take its exits
  // from a compact file.
  EXPECT_FALSE(engine::ReadTable("compact/KPKP.qtb", kpkp, error));
  EXPECT_NE(error.find("is a compact table"), std::string::npos) << error;

  TableFolder full("full"), compact("compact");
  full.Scan();
  compact.Scan();
  const EngineTable* kpkpFile = compact.Engine("KPKP");
  ASSERT_NE(kpkpFile, nullptr);
  EXPECT_NE(kpkpFile->Holds(0), kpkpFile->Holds(1));
  auto same = [](const Answer& a, const Answer& b) {
    return a.status == b.status && a.wdl == b.wdl && a.dtmPlies == b.dtmPlies && a.checkmate == b.checkmate &&
           a.stalemate == b.stalemate;
  };
  std::uint64_t compared = 0, searched = 0, differ = 0;
  for (const engine::Material& m : {kpkp, krkp})
    ForEveryNth(m, 523, [&](const Position& p, std::uint64_t, int side) {
      const Answer a = Solve(full, p), b = Solve(compact, p);
      ++compared;
      searched += !compact.Engine(m.Name().c_str())->Holds(side);
      if (!same(a, b) && differ++ < 10)
        ADD_FAILURE() << ToFen(p) << ": full " << DescribeAnswer(a, p.whiteToMove) << ", compact "
                      << DescribeAnswer(b, p.whiteToMove);
    });
  EXPECT_GT(searched, 1000u);
  EXPECT_GT(compared, searched + 1000u);
  EXPECT_EQ(differ, 0u) << "of " << compared;
  // Every move of positions with en passant and promotions, and the
  // answers a double step leaves with its square.
  for (const char* fen : {"8/8/8/8/1p6/8/P6k/K7 w", "8/8/8/8/1p6/8/P6k/K7 b", "8/8/8/8/Pp6/8/7k/K7 b",
                          "8/P7/8/8/8/1k6/7p/K7 w", "8/8/8/8/8/1k6/p7/2K1R3 b"}) {
    SCOPED_TRACE(fen);
    const Position p = Fen(fen);
    for (int ep : {-1, Bit("a3")}) {
      EXPECT_TRUE(same(Solve(full, p, ep), Solve(compact, p, ep)));
      // Opened as the command line opens a folder, a table when a position
      // needs it: a side left out needs tables further on.
      TableFolder lazy("compact");
      EXPECT_TRUE(same(Solve(full, p, ep), LoadAndSolve(lazy, p, ep)));
      std::vector<RootMove> lineFull(kMaxLinePlies), lineLazy(kMaxLinePlies);
      const BestLineResult a = BestLine(full, p, ep, lineFull.data(), kMaxLinePlies);
      const BestLineResult b = LoadAndBestLine(lazy, p, ep, lineLazy.data(), kMaxLinePlies);
      EXPECT_EQ(b.status, a.status);
      ASSERT_EQ(a.length, b.length);
      for (int k = 0; k < a.length; ++k) EXPECT_EQ(Uci(lineFull[k].move), Uci(lineLazy[k].move));
      RootMove fromFull[kMaxMoves + 2], fromCompact[kMaxMoves + 2];
      const int n = SolveRootMoves(full, p, ep, fromFull, kMaxMoves + 2);
      ASSERT_EQ(SolveRootMoves(compact, p, ep, fromCompact, kMaxMoves + 2), n);
      for (int k = 0; k < n; ++k) {
        EXPECT_EQ(Uci(fromFull[k].move), Uci(fromCompact[k].move));
        EXPECT_TRUE(same(fromFull[k].after, fromCompact[k].after)) << Uci(fromFull[k].move);
      }
    }
  }
  // A file whose header names no side to move is refused when opened.
  std::string bytes = ReadText("compact/KPKP.qtb");
  bytes[offsetof(engine::FileHeader, sides)] = 0;
  WriteText("compact/KPKP.qtb", bytes);
  TableFolder broken("compact");
  EXPECT_NE(ErrorOf([&] { broken.Scan(); }).find("holds no side to move"), std::string::npos);
}
