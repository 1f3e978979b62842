// The engine for any material: names read as materials, the numbering, a
// small build against the published longest mates, and its files read back
// and refused when corrupt.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "engine/cellorder.h"
#include "engine/parallel.h"
#include "engine/run.h"
#include "engine/sliders.h"
#include "engine/solver.h"
#include "engine/tablefile.h"
#include "movegen/fastsets.h"
#include "prepares/attacks.h"
#include "prepares/files.h"
#include "prepares/numbering.h"
#include "tests/files.h"
#include "tests/support.h"
#include "tools/tb/modelcheck.h"
#include "tools/tb/stats.h"

namespace {

using namespace engine;

TEST(EngineMaterial, NamesAreReadOrRefusedWithTheReason) {
  struct {
    const char* name;
    const char* stored;  // the material read, "" when refused
    const char* reason;
    bool canonical = false;
  } cases[] = {
      {"KQRKR", "KQRKR", "", true},      {"KRQKR", "KQRKR", "", true},  // pieces in Q R B N order
      {"KRKQ", "KRKQ", "", false},       {"KBNKN", "KBNKN", "", true},  {"KNKBN", "KNKBN", "", false},
      {"KK", "KK", "", true},            {"KXK", "", "unknown piece 'X'"},
      {"KQKQRBN", "", "more than five men"}, {"KKK", "", "exactly two kings"}, {"QK", "", "king first"},
      {"KPK", "KPK", "", true},          {"KPKR", "KPKR", "", false},   {"KPKP", "KPKP", "", true},
      {"KPPKP", "KPPKP", "", true},      {"KPRKR", "KRPKR", "", true},  // pawns after the pieces
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto m = Material::Parse(c.name, error);
    if (!*c.stored) {
      EXPECT_FALSE(m);
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->Name(), c.stored);
    EXPECT_EQ(m->Canonical(), c.canonical);
    EXPECT_EQ(m->Swapped().Swapped().Name(), m->Name());
  }
  // --men: 5 of three men, 30 of four, 110 of five (60 without pawns), in
  // the order of building: fewer men, then fewer pawns.
  EXPECT_EQ(MaterialsUpTo(3).size(), 5u);
  EXPECT_EQ(MaterialsUpTo(4).size(), 35u);
  const auto all = MaterialsUpTo(5);
  EXPECT_EQ(all.size(), 145u);
  int pieceless = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_TRUE(all[i].Canonical()) << all[i].Name();
    pieceless += all[i].Men() == 5 && !all[i].HasPawns();
    if (i == 0) continue;
    const int pawns = __builtin_popcount(all[i].Pawns()), before = __builtin_popcount(all[i - 1].Pawns());
    EXPECT_TRUE(all[i - 1].Men() < all[i].Men() || (all[i - 1].Men() == all[i].Men() && before <= pawns))
        << all[i - 1].Name() << " before " << all[i].Name();
  }
  EXPECT_EQ(pieceless, 60);
  std::string reason;
  EXPECT_EQ(Material::Parse("KRPKR", reason)->Promoted(3, Kind::Queen).Name(), "KQRKR") << "K k R P r: the pawn is man 3";
}

// Every symmetry of the board, and for men alike every order of them, gives
// one number, which decodes to a placement numbered the same. KQRKR has no
// men alike; KRRKQ two rooks; KNNNK three knights.
TEST(EngineNumbering, FoldsEverySymmetryAndEveryOrderOfMenAlike) {
  std::mt19937 rng(7);
  std::string error;
  for (const char* name : {"KQRKR", "KRRKQ", "KNNNK"}) {
    SCOPED_TRACE(name);
    const Material m = *Material::Parse(name, error);
    const std::uint32_t like = LikeMen(m);
    EXPECT_EQ(like != 0, std::string(name) != "KQRKR");
    for (int trial = 0; trial < 20000; ++trial) {
      int sq[5];
      for (int& s : sq) s = static_cast<int>(rng() % 64);
      const std::uint64_t at = IndexOf(sq, 5, like);
      ASSERT_LT(at, IndexCount(5));
      int back[5];
      SquaresOf(at, 5, back);
      EXPECT_EQ(IndexOf(back, 5, like), at) << "a number decodes to a placement of its own";
      for (int kind = 0; kind < 8; ++kind) {
        int image[5];
        for (int i = 0; i < 5; ++i) image[i] = SquareImage[kind][sq[i]];
        EXPECT_EQ(IndexOf(image, 5, like), at) << "symmetry " << kind;
        // Men alike trade squares: KRRKQ's rooks are men 2 and 3, KNNNK's
        // knights men 2, 3 and 4.
        if (like >> 3 & 1) {
          std::swap(image[3], image[4]);
          EXPECT_EQ(IndexOf(image, 5, like), at) << "symmetry " << kind << ", knights swapped";
        }
        if (like >> 2 & 1) {
          std::swap(image[2], image[3]);
          EXPECT_EQ(IndexOf(image, 5, like), at) << "symmetry " << kind << ", men 2 and 3 swapped";
        }
      }
    }
  }
}

// With pawns one symmetry is left, the mirror between the a- and h-files;
// pawns stand on ranks 2-7; like pawns trade squares.
TEST(EngineNumbering, WithPawnsFoldsTheMirrorAndMenAlike) {
  std::mt19937 rng(11);
  std::string error;
  for (const char* name : {"KRPKR", "KPPKP", "KPK"}) {
    SCOPED_TRACE(name);
    const Material m = *Material::Parse(name, error);
    const Numbering n(m);
    std::uint64_t expected = 32;
    for (int i = 1; i < m.Men(); ++i) expected *= m.kinds[i] == Kind::Pawn ? 48 : 64;
    EXPECT_EQ(n.count, expected);
    for (int trial = 0; trial < 20000; ++trial) {
      int sq[5];
      for (int i = 0; i < m.Men(); ++i)
        sq[i] = m.kinds[i] == Kind::Pawn ? 8 + static_cast<int>(rng() % 48) : static_cast<int>(rng() % 64);
      const std::uint64_t at = n.Index(sq);
      ASSERT_LT(at, n.count);
      int back[5];
      n.Squares(at, back);
      EXPECT_EQ(n.Index(back), at) << "a number decodes to a placement of its own";
      EXPECT_LT(back[0] & 7, 4) << "the White king on files a-d";
      int image[5];
      for (int i = 0; i < m.Men(); ++i) image[i] = sq[i] ^ 7;
      EXPECT_EQ(n.Index(image), at) << "the mirror";
      if (n.like) {  // KPPKP: White's pawns are men 2 and 3
        std::swap(image[2], image[3]);
        EXPECT_EQ(n.Index(image), at) << "the mirror, pawns swapped";
      }
    }
  }
}

// The numbers along one man's squares, the others still: base plus weight
// times his digit wherever a line is given, and a line given for every
// man but the White king and men alike off the long diagonal.
TEST(EngineNumbering, OneMansSquaresAreALineOfNumbers) {
  std::mt19937 rng(31);
  std::string error;
  for (const char* name : {"KQRKR", "KRRKQ", "KBNKN", "KRPKR", "KPPKP", "KBPK"}) {
    SCOPED_TRACE(name);
    const Material m = *Material::Parse(name, error);
    const Numbering n(m);
    const int men = m.Men();
    int lines = 0, offDiagonal = 0;
    for (int trial = 0; trial < 3000; ++trial) {
      int sq[5];
      for (int i = 0; i < men; ++i)
        sq[i] = m.kinds[i] == Kind::Pawn ? 8 + static_cast<int>(rng() % 48) : static_cast<int>(rng() % 64);
      // Now and then every man on the long diagonal, where the mirror
      // decides by the man's own square.
      if (!n.pawns && trial % 4 == 0)
        for (int i = 0; i < men; ++i) sq[i] = 9 * static_cast<int>(rng() % 8);
      for (int i = 1; i < men; ++i) {
        const Numbering::Line line = n.LineOf(sq, i);
        const bool alike = ((n.like >> i) & 1) || ((n.like >> (i - 1)) & 1);
        int wk = sq[0];
        if (!n.pawns)
          for (int k = 0; k < 8; ++k)
            if (engine::TriangleSlot(SquareImage[k][sq[0]]) >= 0) wk = SquareImage[k][sq[0]];
        const bool kingOff = n.pawns || (wk & 7) != (wk >> 3);
        if (alike) {
          EXPECT_FALSE(line) << "men alike are sorted by their squares";
          continue;
        }
        if (kingOff) {
          EXPECT_TRUE(line) << "man " << i;
          ++offDiagonal;
        }
        if (!line) continue;
        ++lines;
        int moved[5];
        std::copy(sq, sq + men, moved);
        for (int s = m.kinds[i] == Kind::Pawn ? 8 : 0; s < (m.kinds[i] == Kind::Pawn ? 56 : 64); ++s) {
          moved[i] = s;
          ASSERT_EQ(line.base + line.weight * line.Digit(s), n.Index(moved))
              << "man " << i << " on " << s << ", trial " << trial;
        }
      }
    }
    EXPECT_GT(offDiagonal, 0);
    if (!n.pawns) {
      EXPECT_GT(lines, offDiagonal) << "lines on the long diagonal too";
    }
  }
  // A slice (the promoted queen on the last rank): every man but her is
  // a line, her square being her slice's.
  const Material kqpkp = *Material::Parse("KQPKP", error);
  const Numbering whole(kqpkp), slice(kqpkp.Men(), whole.like, whole.pawns, 2, 7);
  std::mt19937_64 pick(13);
  for (int trial = 0; trial < 2000; ++trial) {
    int sq[5];
    slice.Squares(pick() % slice.count, sq);
    EXPECT_FALSE(slice.LineOf(sq, 2)) << "the slice's queen";
    for (int i : {1, 3, 4}) {
      const Numbering::Line line = slice.LineOf(sq, i);
      ASSERT_TRUE(line) << "man " << i;
      int moved[5];
      std::copy(sq, sq + 5, moved);
      for (int s = i == 1 ? 0 : 8; s < (i == 1 ? 64 : 56); ++s) {
        moved[i] = s;
        ASSERT_EQ(line.base + line.weight * line.Digit(s), slice.Index(moved)) << "man " << i << " on " << s;
      }
    }
  }
  // The White king's square changes the symmetry.
  const Material kqrkr = *Material::Parse("KQRKR", error);
  const int sq[5] = {1, 40, 20, 30, 50};
  EXPECT_FALSE(Numbering(kqrkr).LineOf(sq, 0));
}

// The units a pass of Black's un-moves is split into: their runs are every
// number once, and a Black man going to any free square (pawns on ranks
// 2-7) leaves a placement in the unit it was in, the board's symmetries
// and men alike folded (the Black king crossing the long diagonal with the
// White king on it among them).
TEST(EngineNumbering, BlackMovesStayInTheirUnit) {
  std::mt19937 rng(23);
  std::string error;
  for (const char* name : {"KQRKR", "KBNKN", "KRRKQ", "KQQRK", "KQRRK", "KQKRR", "KRPKR", "KPPKP", "KRRKP", "KBNKP",
                           "KQKR", "KRKP", "KPKP", "KQK"}) {
    SCOPED_TRACE(name);
    const Material m = *Material::Parse(name, error);
    const Numbering n(m);
    const BlackMoveSplit split(n, m, 12);
    ASSERT_GT(split.units, 0u);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    for (std::uint64_t u = 0; u < split.units; ++u)
      split.ForEachRun(u, [&](std::uint64_t begin, std::uint64_t end) {
        EXPECT_EQ(begin % 4096, 0u);
        EXPECT_EQ(split.Unit(begin), u);
        EXPECT_EQ(split.Unit(end - 1), u);
        runs.emplace_back(begin, end);
      });
    std::sort(runs.begin(), runs.end());
    std::uint64_t next = 0;
    for (const auto& [begin, end] : runs) {
      ASSERT_EQ(begin, next) << "the runs follow one another";
      next = end;
    }
    EXPECT_EQ(next, n.count);
    for (int trial = 0; trial < 20000; ++trial) {
      int sq[5];
      Bitboard occupied = 0;
      for (int i = 0; i < m.Men(); ++i) {
        do
          sq[i] = m.kinds[i] == Kind::Pawn ? 8 + static_cast<int>(rng() % 48) : static_cast<int>(rng() % 64);
        while (occupied >> sq[i] & 1);
        occupied |= Bitboard{1} << sq[i];
      }
      const std::uint64_t unit = split.Unit(n.Index(sq));
      for (int i = 1; i < m.Men(); ++i) {
        if (m.white[static_cast<std::size_t>(i)]) continue;
        const int from = sq[i];
        for (int to = 0; to < 64; ++to) {
          if (occupied >> to & 1 || (m.kinds[i] == Kind::Pawn && (to < 8 || to >= 56))) continue;
          sq[i] = to;
          ASSERT_EQ(split.Unit(n.Index(sq)), unit) << "man " << i << " from " << from << " to " << to;
        }
        sq[i] = from;
      }
    }
  }
  const Material kpk = *Material::Parse("KPK", error);
  EXPECT_EQ(BlackMoveSplit(Numbering(kpk), kpk, 12).units, 0u) << "a pawn's 48 squares make no whole pages";
}

// A slice of a numbering with pawns: the placements with one piece on one
// rank, numbered as the whole numbering is with that digit the file alone.
TEST(EngineNumbering, ASliceHoldsOnePieceOnOneRank) {
  std::string error;
  struct {
    const char* name;
    int man, rank;
  } cases[] = {{"KQKP", 2, 7}, {"KRPKQ", 4, 0}, {"KQPKP", 2, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Material m = *Material::Parse(c.name, error);
    const Numbering whole(m), part(m.Men(), whole.like, whole.pawns, c.man, c.rank);
    EXPECT_EQ(part.count * 8, whole.count);
    std::mt19937_64 rng(5);
    for (int trial = 0; trial < 20000; ++trial) {
      const std::uint64_t q = rng() % part.count;
      int sq[5];
      part.Squares(q, sq);
      EXPECT_EQ(sq[c.man] / 8, c.rank);
      EXPECT_EQ(part.Index(sq), q);
      int back[5];
      whole.Squares(whole.Index(sq), back);
      EXPECT_EQ(std::vector<int>(back, back + m.Men()), std::vector<int>(sq, sq + m.Men()));
      int image[5];  // the mirror keeps the rank
      for (int i = 0; i < m.Men(); ++i) image[i] = sq[i] ^ 7;
      EXPECT_EQ(part.Index(image), q);
    }
  }
}

// A file keeps a side's cells in an order of the number's digits: every
// order is a one-to-one map of the numbers, and the runs a reader scatters
// a block by walk the same cells as the map, from any first cell.
TEST(EngineCellOrder, EveryOrderMapsEachNumberOnceAndItsRunsWalkIt) {
  std::string error;
  for (const char* name : {"KQK", "KRKP", "KPKP"}) {
    SCOPED_TRACE(name);
    const Numbering numbering(*Material::Parse(name, error));
    std::uint8_t places[kMaxNumberedMen] = {0, 1, 2, 3, 4};
    EXPECT_TRUE(CellOrder(numbering).Identity());
    std::mt19937_64 rng(11);
    do {
      const CellOrder order(numbering, places);
      std::vector<bool> seen(numbering.count);
      for (std::uint64_t i = 0; i < numbering.count; ++i) {
        const std::uint64_t at = order.FileIndex(i);
        ASSERT_LT(at, numbering.count);
        ASSERT_FALSE(seen[at]);
        seen[at] = true;
        ASSERT_EQ(order.Number(at), i);
      }
      for (int trial = 0; trial < 50; ++trial) {
        const std::uint64_t first = rng() % numbering.count,
                            n = std::min<std::uint64_t>(1 + rng() % 9000, numbering.count - first);
        std::uint64_t walked = 0;
        order.ForEachRun(first, n,
                         [&](std::uint64_t at, std::uint64_t number, std::uint64_t stride, std::uint64_t count) {
                           ASSERT_EQ(at, walked);
                           for (std::uint64_t k = 0; k < count; ++k)
                             ASSERT_EQ(order.Number(first + at + k), number + k * stride);
                           walked += count;
                         });
        EXPECT_EQ(walked, n);
        // Whether the stretch holds a cell with man 2 on a given rank.
        const int rank = static_cast<int>(rng() % 8);
        bool any = false;
        for (std::uint64_t o = first; o < first + n && !any; ++o) {
          int sq[kMaxNumberedMen];
          numbering.Squares(order.Number(o), sq);
          any = numbering.Pawn(2) ? (sq[2] - 8) / 8 == rank : sq[2] / 8 == rank;
        }
        EXPECT_EQ(order.AnyDigitIn(first, n, 2, 8 * rank, 8 * rank + 8), any);
      }
    } while (std::next_permutation(places + 1, places + numbering.men));
  }
}

// A stretch gathered at once holds the cells that the runs would give, and
// scattered at once puts each back on its number, in every order that has
// one, and only such orders (the numbering's last digit third fastest) do.
TEST(EngineCellOrder, AStretchGatheredOrScatteredAtOnceIsItsRuns) {
  std::string error;
  for (const char* name : {"KQK", "KQKR", "KRKP", "KPKP"}) {
    SCOPED_TRACE(name);
    const Numbering numbering(*Material::Parse(name, error));
    const int men = numbering.men;
    std::vector<Value> cells(numbering.count);
    for (std::uint64_t i = 0; i < numbering.count; ++i) cells[i] = static_cast<Value>((i * 2654435761u) >> 11);
    std::uint8_t places[kMaxNumberedMen] = {0, 1, 2, 3, 4};
    int gathered = 0, planes = 0;
    // The file's cells [first, first + n) gathered, and scattered into a
    // table of other cells: their numbers take them, every other number
    // keeps its own.
    auto check = [&](const CellOrder& order, std::uint64_t n, auto&& gather, auto&& scatter) {
      std::vector<Value> into(n);
      for (const std::uint64_t first : {std::uint64_t{0}, numbering.count - n, numbering.count / n / 2 * n}) {
        gather(first, into.data());
        for (std::uint64_t f = 0; f < n; ++f) ASSERT_EQ(into[f], cells[order.Number(first + f)]) << first + f;
        std::vector<Value> back(numbering.count);
        for (std::uint64_t i = 0; i < back.size(); ++i) back[i] = static_cast<Value>(~cells[i]);
        for (std::uint64_t f = 0; f < n; ++f) into[f] = static_cast<Value>(f * 7 + 1);
        scatter(into.data(), first, back.data());
        std::vector<bool> inStretch(numbering.count);
        for (std::uint64_t f = 0; f < n; ++f) {
          ASSERT_EQ(back[order.Number(first + f)], into[f]) << first + f;
          inStretch[order.Number(first + f)] = true;
        }
        for (std::uint64_t i = 0; i < back.size(); ++i)
          if (!inStretch[i]) {
            ASSERT_EQ(back[i], static_cast<Value>(~cells[i])) << i;
          }
      }
    };
    do {
      const CellOrder order(numbering, places);
      const std::uint64_t cycle = order.Cycle(kBlockCells);
      ASSERT_EQ(cycle != 0, places[men - 3] == men - 1);
      if (cycle) {
        ++gathered;
        ASSERT_EQ(cycle % kBlockCells, 0u);
        ASSERT_EQ(numbering.count % cycle, 0u);
        check(
            order, cycle, [&](std::uint64_t first, Value* into) { order.GatherCycle(cells.data(), first, into); },
            [&](const Value* from, std::uint64_t first, Value* to) { order.ScatterCycle(from, first, to); });
      }
      // A block one square of the two fastest digits, the numbering's last
      // the slower of them.
      const bool plane = places[men - 2] == men - 1 && !numbering.Pawn(men - 1) && places[men - 1] != 0 &&
                         !numbering.Pawn(places[men - 1]);
      ASSERT_EQ(order.Plane(kBlockCells), plane);
      if (plane) {
        ++planes;
        check(
            order, kBlockCells, [&](std::uint64_t first, Value* into) { order.GatherPlane(cells.data(), first, into); },
            [&](const Value* from, std::uint64_t first, Value* to) { order.ScatterPlane(from, first, to); });
      }
    } while (std::next_permutation(places, places + men));
    EXPECT_GT(gathered, 0);
    EXPECT_EQ(planes > 0, std::string(name) == "KQK" || std::string(name) == "KQKR");
  }
}

// The kept workers serve one split of work at a time: splits from two
// threads at once, splits of more and fewer slots in a row, a split inside
// a job and one in a forked child (whose parent's workers do not exist
// there) each cover their range exactly once.
TEST(EngineParallel, EverySplitCoversItsRangeOnceWhoeverAsks) {
  constexpr std::uint64_t kCount = 1 << 20;
  auto sum = [](int threads) {
    std::atomic<std::uint64_t> total{0};
    ParallelFor(
        kCount, threads,
        [&](int, std::uint64_t begin, std::uint64_t end) {
          std::uint64_t s = 0;
          for (std::uint64_t i = begin; i < end; ++i) s += i;
          total += s;
        },
        1 << 12);
    return total.load();
  };
  const std::uint64_t expected = kCount * (kCount - 1) / 2;
  ASSERT_EQ(sum(4), expected);
  // Splits of more and fewer slots one after another: workers left out of
  // one, or asleep through several, join the next they are counted in.
  for (int i = 0; i < 200; ++i) {
    const int threads = 2 + (i * 7) % 6;
    ASSERT_EQ(sum(threads), expected) << threads << " threads, split " << i;
    if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::uint64_t fromOther[50] = {}, fromHere[50] = {};
  std::thread other([&] {
    for (auto& s : fromOther) s = sum(3);
  });
  for (auto& s : fromHere) s = sum(4);
  other.join();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(fromOther[i], expected);
    EXPECT_EQ(fromHere[i], expected);
  }
  std::atomic<std::uint64_t> nested{0};
  ParallelFor(
      4, 4, [&](int, std::uint64_t begin, std::uint64_t end) { nested += (end - begin) * sum(2); }, 1);
  EXPECT_EQ(nested.load(), 4 * expected);
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(20);  // a split waiting for the parent's workers would hang here
    ::_exit(sum(4) == expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A row of 48 numbers (the last man a pawn) may begin or end inside a word
// whose other numbers are another worker's: setting the row's bits writes
// only the words that get one. The word that must stay unwritten lies on a
// page made read-only, so a store there, even of the word as it was, stops
// the test.
TEST(EngineBits, ARowWritesOnlyTheWordsItSetsBitsIn) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* at = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(at, MAP_FAILED);
  auto* words = static_cast<std::uint64_t*>(at);
  char* pages[2] = {static_cast<char*>(at), static_cast<char*>(at) + page};
  const std::uint64_t last = page / 8 - 1;  // the first page's last word
  const std::uint64_t row = (std::uint64_t{1} << 48) - 1;
  struct Case {
    std::uint64_t first, bits;
    int untouched;  // the page that must not be written, or -1
    std::uint64_t low, high;  // words[last] and words[last + 1] after
  };
  const Case cases[] = {
      // From bit 40 of the last word: cells 24 on are in the next word.
      {last * 64 + 40, row & ~((std::uint64_t{1} << 24) - 1), 0, 0, row >> 24},
      {last * 64 + 40, (std::uint64_t{1} << 24) - 1, 1, ((std::uint64_t{1} << 24) - 1) << 40, 0},
      {last * 64 + 40, row, -1, ((std::uint64_t{1} << 24) - 1) << 40, row >> 24},
      {last * 64 + 40, 0, 0, 0, 0},
      // A row that begins a word stays in it.
      {(last + 1) * 64, row, 0, 0, row},
      {last * 64 + 16, row, 1, row << 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from bit " << c.first - last * 64 << " of the last word, bits " << std::hex
                                    << c.bits);
    std::memset(at, 0, 2 * page);
    if (c.untouched >= 0) {
      ASSERT_EQ(::mprotect(pages[c.untouched], page, PROT_READ), 0);
    }
    OrRowBits(words, c.first, c.bits);
    ASSERT_EQ(::mprotect(at, 2 * page, PROT_READ | PROT_WRITE), 0);
    EXPECT_EQ(words[last], c.low);
    EXPECT_EQ(words[last + 1], c.high);
  }
  // Bits are added to those a word holds.
  words[last] = 1;
  OrRowBits(words, last * 64 + 40, row);
  EXPECT_EQ(words[last], (((std::uint64_t{1} << 24) - 1) << 40) | 1);
  ::munmap(at, 2 * page);
}

// The sliders' reach by table against the ray walks, for every square and
// every placement of men on its rook's, and its bishop's, lines.
TEST(EngineSliders, ReachIsTheRaysForEveryPlacementOnTheLines) {
  PrepareTables();
  for (int sq = 0; sq < 64; ++sq) {
    SCOPED_TRACE(sq);
    const Bitboard lines[2] = {fast::Attacks<PieceKind::Rook>(sq, 0), fast::Attacks<PieceKind::Bishop>(sq, 0)};
    for (int kind = 0; kind < 2; ++kind) {
      // Every subset of the lines' squares, with the slider's own square
      // and some squares off its lines occupied or not.
      const Bitboard mask = lines[kind];
      Bitboard men = 0;
      do {
        for (const Bitboard elsewhere : {Bitboard{0}, Bitboard{1} << sq, ~mask}) {
          const Bitboard occupied = men | elsewhere;
          if (kind == 0) {
            ASSERT_EQ(RookReach(sq, occupied), fast::Attacks<PieceKind::Rook>(sq, occupied)) << std::hex << occupied;
          } else {
            ASSERT_EQ(BishopReach(sq, occupied), fast::Attacks<PieceKind::Bishop>(sq, occupied)) << std::hex << occupied;
          }
          ASSERT_EQ(QueenReach(sq, occupied), fast::Attacks<PieceKind::Queen>(sq, occupied)) << std::hex << occupied;
        }
        men = (men - mask) & mask;  // the next subset
      } while (men);
    }
  }
}

// Small builds against the published figures: the longest mates of KQK and
// KRK, both sides in one table, and the file read back.
TEST(EngineBuild, KnownLongestMatesAndTheFileReadBack) {
  ScratchFolder folder;
  Builder builder;
  std::string error;
  struct {
    const char* name;
    int longestWhite, longestBlack;
  } cases[] = {{"KQK", 10, 0}, {"KRK", 16, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Material m = *Material::Parse(c.name, error);
    const Table& t = builder.Build(m);
    const BuildReport& r = builder.Reports().back();
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.longest[0], c.longestWhite);
    EXPECT_EQ(r.longest[1], c.longestBlack);
    WriteTable(t, r, FileName(m));
    const auto back = ReadTable(FileName(m), m, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->cells[0], t.cells[0]);
    EXPECT_EQ(back->cells[1], t.cells[1]);
  }
  // Ka1 Qb2 against Kf5: White mates in 10; with Black to move and the
  // colours swapped (KKQ read through KQK) the same.
  const Material kqk = *Material::Parse("KQK", error), kkq = *Material::Parse("KKQ", error);
  const int white[3] = {0, 37, 9}, swapped[3] = {37, 0, 9};
  EXPECT_EQ(builder.ValueOf(kqk, white, true), 10);
  EXPECT_EQ(builder.ValueOf(kkq, swapped, false), 10);
  // Kb6 Qb7 against Ka8, Black to move: checkmated.
  const int mate[3] = {41, 56, 49};
  EXPECT_EQ(builder.ValueOf(kqk, mate, false), kLost);
  // White to move with Black's king in check: no position.
  EXPECT_EQ(builder.ValueOf(kqk, mate, true), kNoPosition);
  EXPECT_FALSE(IsPosition(kqk, Numbering(kqk).Index(mate), true));
  EXPECT_TRUE(IsPosition(kqk, Numbering(kqk).Index(mate), false));
}

// The numbers of no position, many of them decided a whole row of the last
// man at a time, are exactly those IsPosition refuses (it sees each number
// on its own): two men, the kings side by side, men on one square, the
// long diagonal, pawns.
TEST(EngineBuild, EveryNumberOfAPositionIsCounted) {
  Builder builder;
  std::string error;
  for (const char* name : {"KK", "KQK", "KPK", "KRKN"}) {
    SCOPED_TRACE(name);
    const Material m = *Material::Parse(name, error);
    builder.Build(m);
    std::uint64_t positions = 0;
    for (std::uint64_t index = 0; index < Numbering(m).count; ++index)
      positions += IsPosition(m, index, true) + IsPosition(m, index, false);
    EXPECT_EQ(builder.Reports().back().positions, positions);
  }
}

TEST(EngineFile, CorruptShortOrForeignFilesAreRefused) {
  ScratchFolder folder;
  Builder builder;
  std::string error;
  const Material kqk = *Material::Parse("KQK", error), krk = *Material::Parse("KRK", error);
  const Table& built = builder.Build(kqk);
  WriteTable(built, builder.Reports().back(), "KQK.qtb");
  const std::string good = ReadText("KQK.qtb");
  std::string noMagic = good, changed = good, badOrder = good;
  noMagic[0] = 'X';
  badOrder[offsetof(FileHeader, order) + 8 + 1] = 0;  // Black to move's order: 0 0 2
  for (std::size_t i = good.size() - 40; i < good.size(); ++i) changed[i] = '\x55';
  struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"short", good.substr(0, 100), "too short"},
      {"no magic", noMagic, "not a Quorvane table"},
      {"a cell changed", changed, "corrupt"},
      {"cut short in its blocks", good.substr(0, good.size() - 10), "corrupt"},
      {"an order of cells that is none", badOrder, "order of cells"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText("bad.qtb", c.bytes);
    EXPECT_FALSE(ReadTable("bad.qtb", kqk, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // Each block carries zstd's checksum of its cells, verified as it is
  // decoded; the whole table's checksum of the header is compared when
  // asked for (the model check asks).
  std::string wrongSum = good;
  FileHeader h{};
  std::memcpy(&h, wrongSum.data(), sizeof h);
  h.checksum ^= 1;
  std::memcpy(wrongSum.data(), &h, sizeof h);
  WriteText("bad.qtb", wrongSum);
  EXPECT_TRUE(ReadTable("bad.qtb", kqk, error)) << error;
  EXPECT_FALSE(ReadTable("bad.qtb", kqk, error, 1, WholeChecksum::Always));
  EXPECT_NE(error.find("its checksum does not match its cells"), std::string::npos) << error;
  // The checksum is FNV-1a of the cells, White's then Black's: eight at a
  // time as little-endian words since version 5, one at a time before.
  auto fnv = [&](bool words) {
    std::uint64_t sum = 1469598103934665603ull;
    for (int side = 0; side < 2; ++side) {
      const auto& cells = built.cells[side];
      std::size_t i = 0;
      for (; words && i + 8 <= cells.size(); i += 8) {
        std::uint64_t word = 0;
        for (int b = 7; b >= 0; --b) word = word << 8 | cells[i + static_cast<std::size_t>(b)];
        sum = (sum ^ word) * 1099511628211ull;
      }
      for (; i < cells.size(); ++i) sum = (sum ^ cells[i]) * 1099511628211ull;
    }
    return sum;
  };
  std::memcpy(&h, good.data(), sizeof h);
  EXPECT_EQ(h.version, 5u);
  EXPECT_EQ(h.checksum, fnv(true));
  for (const bool words : {false, true}) {
    SCOPED_TRACE(words ? "version 4, words" : "version 4, bytes");
    std::string older = good;
    h.version = 4;
    h.checksum = fnv(words);
    std::memcpy(older.data(), &h, sizeof h);
    WriteText("old.qtb", older);
    EXPECT_EQ(ReadTable("old.qtb", kqk, error, 1, WholeChecksum::Always).has_value(), !words) << error;
  }
  EXPECT_FALSE(ReadTable("KQK.qtb", krk, error)) << "the file of another material";
  EXPECT_NE(error.find("another material"), std::string::npos) << error;
}

// A table read in part: one side, or the slice of a piece on one rank,
// holds the cells of the table read whole and cut so (only the blocks the
// part needs are decoded).
TEST(EngineFile, PartsReadAreThePartsOfTheWhole) {
  ScratchFolder folder;
  std::string error;
  // A slice's man: KQKP's queen, and KPKQ's (a Black piece last, whose
  // 64 squares let an order turn over planes of 64 x 64).
  struct {
    const char* name;
    int man;
    // The writer's orders of the cells besides its own: the number's own,
    // and orders with the slice man fastest, in the middle and slowest,
    // taking the reader's every way (runs, stretches of three digits,
    // planes).
    std::vector<std::array<std::array<std::uint8_t, kMaxNumberedMen>, 2>> orders;
  } cases[] = {{"KQKP", 2, {{{{0, 1, 2, 3}, {0, 1, 2, 3}}}, {{{0, 3, 1, 2}, {0, 2, 3, 1}}}, {{{2, 3, 0, 1}, {1, 3, 2, 0}}}}},
               {"KPKQ", 3, {{{{0, 2, 3, 1}, {3, 0, 2, 1}}}, {{{1, 3, 0, 2}, {0, 3, 2, 1}}}}}};
  for (const auto& c : cases) {
    const Material m = *Material::Parse(c.name, error);
    const std::string path = std::string(c.name) + ".qtb";
    // Cells that differ from their neighbours (a built table is mostly
    // draws and numbers of no position), so that a stretch out of place
    // shows.
    Table made;
    made.material = m;
    for (int side = 0; side < 2; ++side) {
      Cells(Numbering(m).count).swap(made.cells[side]);
      for (std::uint64_t i = 0; i < made.cells[side].size(); ++i)
        made.cells[side][i] = static_cast<Value>((i * 2654435761u + static_cast<std::uint64_t>(side)) >> 11);
    }
    for (int o = -1; o < static_cast<int>(c.orders.size()); ++o) {
      SCOPED_TRACE(std::string(c.name) + " order " + std::to_string(o));
      std::uint8_t given[2][kMaxNumberedMen] = {};
      if (o >= 0)
        for (int side = 0; side < 2; ++side)
          std::copy(c.orders[o][side].begin(), c.orders[o][side].end(), given[side]);
      WriteTable(made, BuildReport{}, path, 2, o < 0 ? nullptr : given);
      const auto whole = ReadTable(path, m, error);
      ASSERT_TRUE(whole) << error;
      EXPECT_TRUE(whole->cells[0] == made.cells[0] && whole->cells[1] == made.cells[1]);
      for (const bool white : {true, false})
        for (const int rank : {0, 7, 3}) {
          for (const int man : {-1, c.man}) {
            SCOPED_TRACE(std::to_string(white) + " " + std::to_string(rank) + " " + std::to_string(man));
            TablePart part;
            part.side[white ? 1 : 0] = false;
            part.sliceMan = man;
            part.sliceRank = rank;
            Table expected = *whole;
            Cells().swap(expected.cells[white ? 1 : 0]);
            if (man >= 0) CutToSlice(expected, man, rank, 1);
            const auto read = ReadTable(path, m, error, 3, WholeChecksum::WhenBlocksLackTheirs, &part);
            ASSERT_TRUE(read) << error;
            EXPECT_EQ(read->sliceMan, man);
            EXPECT_TRUE(read->cells[0] == expected.cells[0] && read->cells[1] == expected.cells[1]);
            if (man >= 0) {
              // Spot checks against the numbering: the slice's cell q is the
              // whole table's cell of the same placement.
              const Numbering all(m), slice(4, all.like, all.pawns, man, rank);
              const Cells& kept = read->cells[white ? 0 : 1];
              for (std::uint64_t q = 0; q < slice.count; q += 997) {
                int sq[kMaxMen];
                slice.Squares(q, sq);
                ASSERT_EQ(kept[q], made.cells[white ? 0 : 1][all.Index(sq)]) << q;
              }
              EXPECT_EQ(read->cells[white ? 0 : 1].size(), whole->cells[0].size() / 8);
            }
          }
        }
    }
  }
}

// An order of the cells given that is no permutation of the digits is
// refused before anything is written, and what the writer had made is let
// go (the sanitizers' leak check sees the compression contexts).
TEST(EngineFile, AnOrderThatIsNoneIsRefused) {
  ScratchFolder folder;
  Builder builder;
  std::string error;
  const Table& kqk = builder.Build(*Material::Parse("KQK", error));
  const std::uint8_t orders[][2][kMaxNumberedMen] = {{{0, 1, 1}, {0, 1, 2}}, {{0, 1, 2}, {2, 1, 3}}};
  for (const auto& order : orders)
    for (const int threads : {1, 3}) {
      try {
        WriteTable(kqk, builder.Reports().back(), "KQK.qtb", threads, order);
        ADD_FAILURE() << "written";
      } catch (const TableFileError& e) {
        EXPECT_NE(std::string(e.what()).find("no order of the digits"), std::string::npos) << e.what();
      }
      EXPECT_FALSE(std::filesystem::exists("KQK.qtb"));
      EXPECT_FALSE(std::filesystem::exists("KQK.qtb.part"));
    }
}

// The writer is done with the table once it says so, before the file is
// written: a table overwritten and let go then is still written as it was
// (and a read of it after that is a use after free for the sanitizers).
TEST(EngineFile, TheTableMayGoOnceItsCellsAreRead) {
  ScratchFolder folder;
  Builder builder;
  std::string error;
  const Material m = *Material::Parse("KRKN", error);
  const Table& built = builder.Build(m);
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    auto held = std::make_unique<Table>(built);
    int told = 0;
    WriteTable(*held, builder.Reports().back(), "KRKN.qtb", threads, nullptr, [&] {
      ++told;
      EXPECT_FALSE(std::filesystem::exists("KRKN.qtb"));
      EXPECT_FALSE(std::filesystem::exists("KRKN.qtb.part"));
      for (Cells& side : held->cells) std::fill(side.begin(), side.end(), Value{77});
      held.reset();
    });
    EXPECT_EQ(told, 1);
    const auto read = ReadTable("KRKN.qtb", m, error, 1, WholeChecksum::Always);
    ASSERT_TRUE(read) << error;
    EXPECT_TRUE(read->cells[0] == built.cells[0] && read->cells[1] == built.cells[1]);
    std::filesystem::remove("KRKN.qtb");
  }
}

// The statistics of an engine's file: KBNK's published longest mate (33
// moves), Black never winning, and counts that add up to the build's.
TEST(EngineFile, StatisticsFromTheFile) {
  ScratchFolder folder;
  Builder builder;
  std::string error;
  const Material kbnk = *Material::Parse("KBNK", error);
  const Table& built = builder.Build(kbnk);
  const BuildReport& r = builder.Reports().back();
  WriteTable(built, r, "KBNK.qtb");
  const qtb::EndingStats s = qtb::CollectEngineStats("KBNK.qtb", "KBNK");
  EXPECT_EQ(s.side[0].longest, 33);
  EXPECT_EQ(s.side[0].longestExample, FenOf(kbnk, r.longestAt[0], true));
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    const qtb::SideStats& st = s.side[side];
    EXPECT_EQ(st.blackWins, 0u);
    EXPECT_EQ(st.wins, side == 0 ? r.wins[0] : r.losses[1]);
    EXPECT_EQ(st.draws, r.draws[side]);
    std::uint64_t byDepth = 0;
    for (auto n : st.atDepth) byDepth += n;
    EXPECT_EQ(byDepth, st.wins);
  }
  EXPECT_EQ(s.side[0].positions + s.side[1].positions, r.positions);
  EXPECT_THROW(qtb::CollectEngineStats("absent.qtb", "KBNK"), qtb::ProbeError);
}

// The model check of an engine's file: KRK and KQK as built agree with
// their successors one move deep; a value changed in the file (rewritten
// whole, so that its checksum holds) is found, with the position.
TEST(EngineFile, ModelCheckFindsAChangedValue) {
  ScratchFolder folder;
  Builder builder;
  std::string error;
  for (const char* name : {"KRK", "KQK"}) {
    const Material m = *Material::Parse(name, error);
    const Table& t = builder.Build(m);
    WriteTable(t, builder.Reports().back(), FileName(m));
  }
  qtb::TableFolder tables(".");
  for (const char* name : {"KRK", "KQK"}) {
    const qtb::ModelReport r = qtb::ModelCheckEngine(tables, std::string(name) + ".qtb", name, 2);
    EXPECT_EQ(r.checked, 2 * IndexCount(3)) << name;
    EXPECT_EQ(r.wrong, 0u) << name << ": " << (r.examples.empty() ? "" : r.examples[0]);
  }
  const Material kqk = *Material::Parse("KQK", error);
  Table changed = builder.TableOf(kqk);
  const std::uint64_t at = builder.Reports().back().longestAt[0];
  ASSERT_EQ(changed.cells[0][at], 10);
  changed.cells[0][at] = 9;
  WriteTable(changed, builder.Reports().back(), "KQK.qtb");
  qtb::TableFolder again(".");
  const qtb::ModelReport r = qtb::ModelCheckEngine(again, "KQK.qtb", "KQK", 2);
  EXPECT_GE(r.wrong, 1u);
  const std::string expected = FenOf(kqk, at, true) + ": ours mate in 9, expected mate in 10";
  EXPECT_NE(std::find(r.examples.begin(), r.examples.end(), expected), r.examples.end()) << expected;
}

}  // namespace
