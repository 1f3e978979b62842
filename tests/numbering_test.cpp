/*
 * Checks the numbers given to king pairs, pawn squares and whole placements, and the board
 * symmetries they rest on. King pairs and square images are checked first, then the folds that
 * keep one placement for each group of symmetric ones, and last the probe offsets built from these
 * parts. Most expected values can be worked out by hand from the square order a1, b1 up to h8,
 * numbered 0 to 63. EnsureTables runs before each test.
 */
#include <gtest/gtest.h>

#include <random>

#include "endings/common.h"
#include "index/index.h"
#include "tests/support.h"

namespace {

class Numbering : public ::testing::Test {
 protected:
  void SetUp() override { EnsureTables(); }
};

TEST_F(Numbering, KingPairNumbers) {
  // The White king must stand in the triangle a1, d1, d4: elsewhere TriangleSlot gives NoIndex,
  // which is no row of the table.
  auto kp = [](const char* wk, const char* bk) { return PiecelessKingPair[TriangleSlot[Bit(wk)]][Bit(bk)]; };
  EXPECT_EQ(kp("a1", "c1"), 1);
  EXPECT_EQ(kp("d4", "h8"), 462);
  // With the White king on the diagonal, the Black king is numbered only on or below it. The pair
  // a1, a3 is reached through its mirror image a1, c1.
  EXPECT_EQ(kp("a1", "a3"), NoIndex);
  // For c2 the numbers start at 238 and skip the king's own square and its neighbours. Ranks 1 to
  // 3 leave five squares each, 238 to 252, so a4 is 253 and e4 is 257.
  EXPECT_EQ(kp("c2", "e4"), 257);
  // First and last numbers per White king square.
  struct {
    const char* wk;
    // A row's length is the count of Black king squares left. For a1 it is the 36 squares on or
    // below the diagonal less a1, b1 and b2, which makes 33; for b1 it is 64 less 6, which makes
    // 58.
    int first, last;
  } rows[] = {{"a1", 1, 33},    {"b1", 34, 91},   {"c1", 92, 149},  {"d1", 150, 207}, {"b2", 208, 237},
              {"c2", 238, 292}, {"d2", 293, 347}, {"c3", 348, 377}, {"d3", 378, 432}, {"d4", 433, 462}};
  for (auto r : rows) {
    // Starting the minimum at NoIndex works only while NoIndex is greater than every pair number.
    int first = NoIndex, last = 0;
    for (int bk = 0; bk < 64; ++bk) {
      int n = PiecelessKingPair[TriangleSlot[Bit(r.wk)]][bk];
      if (n == NoIndex) continue;
      first = std::min(first, n);
      last = std::max(last, n);
    }
    EXPECT_EQ(first, r.first) << r.wk;
    EXPECT_EQ(last, r.last) << r.wk;
  }
  EXPECT_EQ(PawnKingPair[Bit("a1")][Bit("c1")], 1);
  EXPECT_EQ(PawnKingPair[Bit("a1")][Bit("h8")], 60);
  // With pawns the White king may stand on all 64 squares: 4 corners with 60 partners, 24 edge
  // squares with 58 and 36 inner squares with 55 make 3612 pairs.
  EXPECT_EQ(PawnKingPair[Bit("h8")][Bit("f8")], 3612);
  EXPECT_EQ(PawnKingPair[Bit("a1")][Bit("b2")], NoIndex);
  EXPECT_EQ(TriangleSlot[Bit("e4")], NoIndex);
  EXPECT_EQ(PawnSlot[Bit("a2")], 0);
  EXPECT_EQ(PawnSlot[Bit("a7")], 5);
  // Slots run up each file from rank 2 to rank 7, six to a file, so d7 is 3 * 6 + 5 = 23.
  EXPECT_EQ(PawnSlot[Bit("d7")], 23);
  EXPECT_EQ(PawnSlot[Bit("e5")], -2);
  EXPECT_EQ(PawnSlot[Bit("c8")], -1);
}

TEST_F(Numbering, SquareTransforms) {
  EXPECT_EQ(SquareTransform(Bit("e4"), 6), Bit("d4"));
  EXPECT_EQ(SquareTransform(Bit("h8"), 4), Bit("a1"));
  EXPECT_EQ(SquareTransform(Bit("a2"), 1), Bit("b1"));
  EXPECT_EQ(SquareTransform(Bit("e1"), 7), Bit("d1"));
  // Where a1 and h1 go fixes a symmetry completely, so these two corners tell all eight kinds
  // apart.
  const char* images[8][2] = {{"a1", "h1"}, {"a1", "a8"}, {"h1", "h8"}, {"a8", "h8"},
                              {"h8", "a8"}, {"h8", "h1"}, {"a8", "a1"}, {"h1", "a1"}};
  for (int kind = 0; kind < 8; ++kind) {
    EXPECT_EQ(SquareTransform(Bit("a1"), kind), Bit(images[kind][0])) << kind;
    EXPECT_EQ(SquareTransform(Bit("h1"), kind), Bit(images[kind][1])) << kind;
  }
  // SymmetryKind brings every square into the triangle.
  for (int sq = 0; sq < 64; ++sq) EXPECT_NE(TriangleSlot[SquareTransform(sq, SymmetryKind[sq])], NoIndex) << sq;
}

// The eight symmetries on mailbox squares (file * 10 + rank), the way the
// numbering was first written, against the table.
int MailboxImage(int square, int kind) {
  const int f = SquareOf[square] / 10, r = SquareOf[square] % 10;
  // File and rank run from 1 to 8, so 9 - f mirrors the files. For e4, f is 5 and r is 4, and kind
  // 6 gives file 4, rank 4, which is d4.
  const int images[8][2] = {{f, r},         {r, f},         {9 - r, f}, {f, 9 - r},
                            {9 - f, 9 - r}, {9 - r, 9 - f}, {r, 9 - f}, {9 - f, r}};
  return BitOf(images[kind][0] * 10 + images[kind][1]);
}

TEST_F(Numbering, SquareImagesAreTheTransforms) {
  for (int kind = 0; kind < 8; ++kind)
    for (int sq = 0; sq < 64; ++sq) EXPECT_EQ(SquareTransform(sq, kind), MailboxImage(sq, kind)) << kind << " " << sq;
  for (int sq = 0; sq < 64; ++sq) {
    EXPECT_EQ((TriangleMask >> sq & 1) != 0, TriangleSlot[sq] != NoIndex) << sq;
    EXPECT_EQ((DiagonalMask >> sq & 1) != 0, FileOf(sq) == RankOf(sq)) << sq;
    EXPECT_EQ((LowerHalfMask >> sq & 1) != 0, FileOf(sq) >= RankOf(sq)) << sq;
    EXPECT_EQ((FilesAToD >> sq & 1) != 0, FileOf(sq) <= 4) << sq;
  }
}

// The folds the endings are solved in: every placement has an image in the
// fold, the images of one position under the fold's symmetries meet there
// (or in the twin), and the weights count every raw placement once.
template <class Tables>
void CheckFold(const std::vector<int>& kinds) {
  // A weight is the number of raw placements a kept cell stands for. A sum above or below
  // kFourMenCells means that some were counted twice or missed.
  std::uint64_t weights = 0;
  for (std::uint32_t i = 0; i < kFourMenCells; ++i)
    if (Tables::InFold(i)) weights += Tables::Weight(i);
  EXPECT_EQ(weights, kFourMenCells);
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    const std::uint32_t raw = random() % kFourMenCells;
    const std::uint32_t c = Tables::Canonical(raw);
    ASSERT_TRUE(Tables::InFold(c)) << raw;
    // A canonical cell must map to itself, or repeated folding would wander between images.
    EXPECT_EQ(Tables::Canonical(c), c);
    EXPECT_TRUE(Tables::InFold(Tables::Twin(c)));
    for (int kind : kinds) {
      // An image may land on the twin instead, because a White king on the diagonal leaves two
      // mirrored cells in the fold.
      const std::uint32_t image = Tables::Canonical(Tables::Image(raw, kind));
      EXPECT_TRUE(image == c || image == Tables::Twin(c)) << raw << " under " << kind;
    }
  }
}

TEST_F(Numbering, Folds) {
  CheckFold<FourMenTables<Fold::KingTriangle>>({0, 1, 2, 3, 4, 5, 6, 7});
  // A pawn's direction must survive, so only the identity and the file mirror, kind 7, are allowed
  // here.
  CheckFold<FourMenTables<Fold::KingOnFilesAToD>>({0, 7});
  // b2 is on the long diagonal: the cell and its mirror in it are both kept.
  using Triangle = FourMenTables<Fold::KingTriangle>;
  const std::uint32_t onDiagonal = FourIndex(Bit("b2"), Bit("g3"), Bit("a1"), Bit("c4"));
  EXPECT_EQ(Triangle::Twin(onDiagonal), FourIndex(Bit("b2"), Bit("c7"), Bit("a1"), Bit("d3")));
  // The cell and its twin share the eight images, four each. From c2 there is no twin and the
  // single cell counts all eight.
  EXPECT_EQ(Triangle::Weight(onDiagonal), 4u);
  EXPECT_EQ(Triangle::Weight(FourIndex(Bit("c2"), Bit("g3"), Bit("a1"), Bit("c4"))), 8u);
  // Kind 4 turns the board by half, taking h1 to a8 and e5 to d4. Both kings are then on the
  // diagonal, so a mirror in it would put the third man on h1 instead; the cell with a8 is the one
  // chosen.
  EXPECT_EQ(Triangle::Canonical(FourIndex(Bit("h8"), Bit("a1"), Bit("h1"), Bit("e5"))),
            FourIndex(Bit("a1"), Bit("h8"), Bit("a8"), Bit("d4")));
}

TEST_F(Numbering, ProbeOffsets) {
  auto pieceless = [](const char* a, const char* b, const char* c, const char* d) {
    return PiecelessIndex(Bit(a), Bit(b), Bit(c), Bit(d));
  };
  auto pawn = [](const char* a, const char* b, const char* c, const char* d) {
    return PawnIndex(Bit(a), Bit(b), Bit(c), Bit(d));
  };
  // The offset is (pair - 1) * 4096 + third * 64 + fourth. The men turn to a1, c1, a8 and h8, so
  // the pair is 1 and the offset is 56 * 64 + 63 = 3647.
  EXPECT_EQ(pieceless("h8", "f8", "h1", "a1"), 3647u);
  EXPECT_EQ(pieceless("a1", "a3", "b1", "h8"), 575u);
  EXPECT_FALSE(pieceless("a1", "b2", "c3", "d4"));
  // White king e4, Black king b7: the block of d4 and g7.
  auto at = pieceless("e4", "b7", "a1", "a1");
  ASSERT_TRUE(at);
  EXPECT_EQ(*at / 4096 + 1, static_cast<std::uint32_t>(PiecelessKingPair[TriangleSlot[Bit("d4")]][Bit("g7")]));
  EXPECT_EQ(pawn("h1", "f1", "h2", "a8"), 63u);
  EXPECT_EQ(pawn("a1", "c1", "a2", "h8"), 63u);
  // The pawn decides the mirror, not the White king: d7 is already on files a to d, so h8 stays.
  // The offset is (23 * 3612 + 3611) * 64 + 7 = 5547975.
  EXPECT_EQ(pawn("h8", "f8", "d7", "h1"), 5547975u);
  for (int file = 0; file < 8; ++file) {
    EXPECT_FALSE(PawnIndex(Bit("a1"), Bit("c1"), file, Bit("h8")));
    EXPECT_FALSE(PawnIndex(Bit("a1"), Bit("c1"), 56 + file, Bit("h8")));
  }
}

// The value 1000000 is a real offset of both layouts: "no such position"
// must not be confused with it.
TEST_F(Numbering, NoPositionIsDistinctFromEveryOffset) {
  auto at = PiecelessIndex(Bit("c2"), Bit("f2"), Bit("b2"), Bit("a1"));
  ASSERT_TRUE(at);
  // The kings c2 and f2 are pair 245, so this is 244 * 4096 + 9 * 64 + 0.
  EXPECT_EQ(*at, 1000000u);
  for (int kind = 1; kind < 8; ++kind) {
    auto image = PiecelessIndex(SquareTransform(Bit("c2"), kind), SquareTransform(Bit("f2"), kind),
                                SquareTransform(Bit("b2"), kind), SquareTransform(Bit("a1"), kind));
    ASSERT_TRUE(image) << kind;
    EXPECT_EQ(*image, 1000000u) << kind;
  }
  auto pawn = PawnIndex(Bit("e3"), Bit("b7"), Bit("a6"), Bit("a1"));
  auto mirrored = PawnIndex(Bit("d3"), Bit("g7"), Bit("h6"), Bit("h1"));
  ASSERT_TRUE(pawn);
  ASSERT_TRUE(mirrored);
  // Slot 4 for a6 and king pair 1178 give (4 * 3612 + 1177) * 64 + 0.
  EXPECT_EQ(*pawn, 1000000u);
  EXPECT_EQ(*mirrored, 1000000u);
}

TEST_F(Numbering, PiecelessIndexIsInvariantUnderSymmetry) {
  // With both kings on one long diagonal, the mirror in it leaves them in place but moves the
  // other men. Two images of one position can then have different offsets, so such pairs are left
  // out of the comparison.
  auto onLongDiagonal = [](int a, int b) {
    int fa = a % 8, ra = a / 8, fb = b % 8, rb = b / 8;
    return (fa == ra && fb == rb) || (fa + ra == 7 && fb + rb == 7);
  };
  const int men[][2] = {{0, 63}, {9, 9}, {17, 46}, {36, 27}, {7, 56}, {12, 50}, {63, 1}, {28, 35}};
  for (int wk = 0; wk < 64; ++wk)
    for (int bk = 0; bk < 64; ++bk) {
      const bool apart = KingsApartAt(SquareOf[wk], SquareOf[bk]);
      for (auto m : men) {
        auto at = PiecelessIndex(wk, bk, m[0], m[1]);
        // Only the kings decide whether there is an offset: even two men on one square, as in {9,
        // 9}, get one.
        ASSERT_EQ(at.has_value(), apart);
        if (!apart) continue;
        ASSERT_LT(*at, kPiecelessFileCells);
        if (onLongDiagonal(wk, bk)) continue;
        for (int kind = 1; kind < 8; ++kind) {
          auto image = PiecelessIndex(SquareTransform(wk, kind), SquareTransform(bk, kind), SquareTransform(m[0], kind),
                                      SquareTransform(m[1], kind));
          ASSERT_EQ(image, at) << wk << " " << bk << " kind " << kind;
        }
      }
    }
}

TEST_F(Numbering, PawnIndexIsInvariantUnderTheFileMirror) {
  for (int wk = 0; wk < 64; ++wk)
    for (int bk = 0; bk < 64; ++bk) {
      if (!KingsApartAt(SquareOf[wk], SquareOf[bk])) continue;
      // The squares run from a2 up to rank 7, and steps of 3 reach each file twice in 16 squares.
      for (int pawn = 8; pawn < 56; pawn += 3) {
        for (int other : {0, 21, 47, 63}) {
          auto at = PawnIndex(wk, bk, pawn, other);
          ASSERT_TRUE(at);
          ASSERT_LT(*at, kPawnFileCells);
          // No pair of kings is left out here, because the file mirror leaves no square in place.
          auto image = PawnIndex(SquareTransform(wk, 7), SquareTransform(bk, 7), SquareTransform(pawn, 7),
                                 SquareTransform(other, 7));
          ASSERT_EQ(image, at);
        }
      }
    }
}

}  // namespace
