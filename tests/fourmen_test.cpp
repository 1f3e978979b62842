// Setup rules of the four-men endings, checked cell by cell on named
// positions. The whole tables are checked by the model check and the
// Gaviota comparison of the long checks.
#include <gtest/gtest.h>

#include <vector>

#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pawnpawn.h"
#include "endings/pawnpiece.h"
#include "endings/piecepawn.h"
#include "index/index.h"
#include "prepares/cells.h"
#include "tests/support.h"

namespace {

// Squares named in the order of the raw index: White king, Black king,
// third man, fourth man.
std::uint32_t At(const char* wk, const char* bk, const char* m3, const char* m4) {
  return FourIndex(Bit(wk), Bit(bk), Bit(m3), Bit(m4));
}
// Only the cells of an ending's fold are set up; a placement is read from
// its image there, under the fold of the ending set up last.
Fold current = Fold::None;
std::uint32_t InFold(std::uint32_t i) {
  switch (current) {
    case Fold::KingTriangle: return FourMenTables<Fold::KingTriangle>::Canonical(i);
    case Fold::KingOnFilesAToD: return FourMenTables<Fold::KingOnFilesAToD>::Canonical(i);
    case Fold::None: break;
  }
  return i;
}
Cell Wtm(const char* a, const char* b, const char* c, const char* d) { return four::WtmTable[InFold(At(a, b, c, d))]; }
Cell Btm(const char* a, const char* b, const char* c, const char* d) { return four::BtmTable[InFold(At(a, b, c, d))]; }
Cell Three(const Cell* copy, const char* wk, const char* bk, const char* m) {
  return OrCaptured(copy[ThreeIndex(Bit(wk), Bit(bk), Bit(m))]);
}

// One cell of the raw tables after a setup: the side to move, the squares
// in the order of the raw index, the code it must hold and why.
struct CellCase {
  bool whiteToMove;
  const char *wk, *bk, *m3, *m4;
  Cell expected;
  const char* why;
};
void ExpectCells(std::initializer_list<CellCase> cases) {
  for (const CellCase& c : cases)
    EXPECT_EQ(c.whiteToMove ? Wtm(c.wk, c.bk, c.m3, c.m4) : Btm(c.wk, c.bk, c.m3, c.m4), c.expected)
        << (c.whiteToMove ? "White" : "Black") << " to move, " << c.wk << " " << c.bk << " " << c.m3 << " " << c.m4
        << ": " << c.why;
}

// Runs a pass with its log lines kept off the test output.
template <class F>
void Quietly(F&& pass) {
  ::testing::internal::CaptureStdout();
  pass();
  ::testing::internal::GetCapturedStdout();
}

class FourMen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureTables();
    ::testing::internal::CaptureStdout();  // the passes log to the console
    kqk::SetupPass();
    kqk::RetrogradePasses();
    krk::SetupPass();
    krk::RetrogradePasses();
    kpk::SetupPass();
    kpk::RetrogradePasses();
    ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(FourMen, OnePieceASide) {
  current = Fold::KingTriangle;
  Quietly([] { kqkq::SetupPass(); });
  ExpectCells({
      {true, "a1", "b2", "h8", "h7", CellIllegal, "kings side by side"},
      {false, "a1", "b2", "h8", "h7", CellIllegal, ""},
      {true, "a1", "h8", "a1", "d4", CellIllegal, "queen on its own king"},
      {false, "a1", "h8", "d4", "h8", CellIllegal, "Black queen on its own king"},
      {true, "a1", "h8", "h8", "a1", CellIllegal, "each on the other king"},
      {false, "a1", "h8", "h8", "a1", CellIllegal, ""},
      {true, "a1", "h8", "h8", "d4", CellCaptured, "the Black king took the queen"},
      {false, "a1", "h8", "h8", "d4", CellIllegal, ""},
      {false, "a1", "h8", "d4", "a1", Three(KqkBtmCopy, "a1", "h8", "d4"), "the White king took the queen"},
      {true, "a1", "h8", "d4", "a1", CellIllegal, ""},
      {true, "c3", "h8", "e5", "e5", CellCaptured, "a queen took the other"},
      {false, "c3", "h8", "e5", "e5", Three(KqkBtmCopy, "c3", "h8", "e5"), ""},
      {true, "a1", "h8", "h1", "c4", CellIllegal, "White's queen gives check with White to move"},
      {false, "a1", "h8", "c4", "a7", CellIllegal, "Black's queen gives check with Black to move"},
      {true, "a1", "c1", "e2", "b1", CellCaptured, "White is mated"},
      // Both kings in check with White to move cannot arise: it stays illegal
      // rather than count as White mated.
      {true, "a1", "c1", "e1", "b1", CellIllegal, ""},
      {false, "b6", "a8", "b7", "h2", CellMated, "the Black queen cannot help"},
  });

  Quietly([] { krkn::SetupPass(); });
  ExpectCells({
      {true, "a1", "c1", "a2", "b3", CellCaptured, "the rook can neither take nor block the knight"},
      {true, "a1", "c1", "a2", "c2", 0, "the rook takes the knight"},
  });
}

TEST_F(FourMen, TwoBishops) {
  current = Fold::KingTriangle;
  Quietly([] { kbbk::SetupPass(); });
  ExpectCells({
      {true, "h8", "d4", "d4", "b2", CellIllegal, "the other bishop guards d4"},
      {false, "h8", "d4", "d4", "b2", CellIllegal, ""},
      {true, "h8", "d4", "d4", "b1", CellCaptured, "an unguarded bishop taken"},
      {false, "h8", "d4", "d4", "b1", CellIllegal, ""},
      {true, "h8", "a1", "c3", "c3", CellIllegal, "two bishops on one square"},
      {true, "h8", "a1", "h1", "c3", CellIllegal, "a bishop gives check"},
  });
  Quietly([] { kbbk::RetrogradePasses(); });
  std::size_t asymmetric = 0;
  for (int wk = 0; wk < 64; ++wk)
    for (int bk = 0; bk < 64; ++bk)
      for (int x = 0; x < 64; ++x)
        for (int y = 0; y < x; ++y) {
          const std::uint32_t xy = InFold(FourIndex(wk, bk, x, y)), yx = InFold(FourIndex(wk, bk, y, x));
          asymmetric += four::WtmTable[xy] != four::WtmTable[yx];
          asymmetric += four::BtmTable[xy] != four::BtmTable[yx];
        }
  EXPECT_EQ(asymmetric, 0u) << "the two bishops are interchangeable";
}

std::uint32_t Pieceless(const char* wk, const char* bk, const char* m3, const char* m4) {
  auto at = PiecelessIndex(Bit(wk), Bit(bk), Bit(m3), Bit(m4));
  EXPECT_TRUE(at);
  return at.value_or(0);
}

TEST_F(FourMen, WhitePawnAgainstAPiece) {
  std::vector<Cell> queen(kPiecelessFileCells, 0), rook(kPiecelessFileCells, 0);
  struct {
    const char *wk, *bk, *p, *x;
    Cell queen, rook, expected;
  } promotions[] = {
      {"a1", "h3", "b8", "h5", CellStalemate, 9, 9},
      {"a1", "h3", "c8", "h5", CellMated, 20, CellMated},
      {"a1", "h3", "d8", "h5", 14, CellMated, CellMated},
      {"a1", "h3", "e8", "h5", 0, CellStalemate, CellCaptured},
      {"a1", "h3", "f8", "h5", 7, 3, 3},
      {"a1", "h3", "g8", "h5", 7, 0, 7},
  };
  for (auto c : promotions) {
    queen[Pieceless(c.wk, c.bk, c.p, c.x)] = c.queen;
    rook[Pieceless(c.wk, c.bk, c.p, c.x)] = c.rook;
  }
  current = Fold::KingOnFilesAToD;
  Quietly([&] { SetupPawnPiece<PieceKind::Rook>(queen.data(), rook.data()); });
  for (auto c : promotions) {
    EXPECT_EQ(Btm(c.wk, c.bk, c.p, c.x), c.expected) << c.p;
    EXPECT_EQ(Wtm(c.wk, c.bk, c.p, c.x), CellIllegal) << c.p;
  }
  // A promotion that takes the rook is scored from KQK and KRK.
  ExpectCells({
      {true, "a1", "h3", "b8", "b8", CellIllegal, ""},
      {false, "a1", "h3", "b8", "b8",
       BestWhitePromotion(Three(KqkBtmCopy, "a1", "h3", "b8"), Three(KrkBtmCopy, "a1", "h3", "b8")), ""},
      {true, "a1", "h3", "b1", "h5", CellIllegal, "pawn on rank 1"},
      {false, "a1", "h3", "b1", "h5", CellIllegal, ""},
      {false, "a1", "h3", "b4", "h3", CellIllegal, "rook on its own king"},
      {true, "a1", "h3", "a1", "h5", CellIllegal, "pawn on its own king"},
      {true, "a1", "h3", "h3", "e5", CellCaptured, "the Black king took the pawn"},
      {false, "a1", "h3", "h3", "e5", CellIllegal, ""},
      {true, "a1", "h3", "c5", "a1", CellIllegal, "the White king took the rook"},
      {false, "a1", "h3", "c5", "a1", OrCaptured(KpkBtmCopy[ThreeIndex(Bit("a1"), Bit("h3"), Bit("c5"))]), ""},
      {true, "a1", "h3", "c5", "c5", CellCaptured, "a capture on c5"},
      {false, "a1", "h3", "c5", "c5", OrCaptured(KpkBtmCopy[ThreeIndex(Bit("a1"), Bit("h3"), Bit("c5"))]), ""},
      {true, "a1", "c2", "b2", "a8", CellCaptured, "White mated: the pawn can neither take nor block"},
      {false, "a1", "c5", "d4", "a8", CellIllegal, "the rook checks with Black to move"},
      // The rook on a3 checks the White king on d3 along the rank; the pawn can
      // step between.
      {true, "d3", "f4", "b2", "a3", 0, "b2-b3 blocks the check"},
  });

  std::vector<Cell> none(kPiecelessFileCells, 0);
  current = Fold::KingOnFilesAToD;
  Quietly([&] { SetupPawnPiece<PieceKind::Knight>(none.data(), none.data()); });
  ExpectCells({
      {true, "a1", "c1", "a2", "c2", CellCaptured, "the knight checks, the pawn boxes the king in"},
      {true, "a1", "c1", "a2", "b3", 0, "the pawn takes the knight"},
  });
}

TEST_F(FourMen, PieceAgainstABlackPawn) {
  std::vector<Cell> queen(kPiecelessFileCells, 0), knight(kPiecelessFileCells, 0);
  struct {
    const char *wk, *bk, *pc, *pw;
    Cell queen, knight, expected;
  } promotions[] = {
      {"h8", "h6", "d5", "a1", 5, 0, CellCaptured},
      {"h8", "h6", "d5", "b1", 7, 11, 11},
      {"h8", "h6", "d5", "c1", CellCaptured, 3, CellCaptured},
  };
  for (auto c : promotions) {
    queen[Pieceless(c.wk, c.bk, c.pc, c.pw)] = c.queen;
    knight[Pieceless(c.wk, c.bk, c.pc, c.pw)] = c.knight;
  }
  current = Fold::KingOnFilesAToD;
  Quietly([&] { SetupPiecePawn<PieceKind::Rook>(queen.data(), knight.data()); });
  for (auto c : promotions) {
    EXPECT_EQ(Wtm(c.wk, c.bk, c.pc, c.pw), c.expected) << c.pw;
    EXPECT_EQ(Btm(c.wk, c.bk, c.pc, c.pw), CellIllegal) << c.pw;
  }
  ExpectCells({
      {false, "h8", "h6", "d1", "d1", Three(KrkBtmCopy, "h8", "h6", "d1"), "the rook took the new piece"},
      {true, "h8", "h6", "d5", "d8", CellIllegal, "a Black pawn on rank 8"},
      {false, "h8", "h6", "d5", "d8", CellIllegal, ""},
      {true, "d4", "h6", "a1", "e5", 0, "the pawn checks: legal with White to move"},
      {false, "d4", "h6", "a1", "e5", CellIllegal, ""},
      // White takes the pawn into a KRK mate: the capture cell is the mate.
      {false, "c4", "a4", "a7", "a7", CellMated, ""},
      {false, "c4", "a4", "a7", "c4", CellMated, "the king took the pawn, the rook mates"},
      {true, "h1", "e4", "a5", "e5", 0, ""},
      {false, "a1", "h1", "g8", "h2", CellStalemate, "a blocked pawn and a boxed king"},
  });
}

TEST_F(FourMen, PawnAgainstPawn) {
  // The promotion ranks of the earlier tables (LoadPromotionRank).
  std::vector<Cell> whiteQueen(kPawnFileCells / 8, 0), whiteRook(kPawnFileCells / 8, 0);
  std::vector<Cell> blackQueen(kPawnFileCells / 8, 0), blackKnight(kPawnFileCells / 8, 0);
  auto pawnAt = [](const char* wk, const char* bk, const char* pawn, const char* other) {
    auto at = PawnIndex(Bit(wk), Bit(bk), Bit(pawn), Bit(other));
    EXPECT_TRUE(at);
    return PromotionRankSlot(at.value_or(0));
  };
  // White promotes on b8 (Black pawn on g4), Black on g1 (White pawn on b5).
  whiteQueen[pawnAt("a1", "h8", "g4", "b8")] = CellStalemate;
  whiteRook[pawnAt("a1", "h8", "g4", "b8")] = 9;
  whiteQueen[pawnAt("a1", "h8", "g4", "c8")] = 4;
  whiteRook[pawnAt("a1", "h8", "g4", "c8")] = CellMated;
  blackQueen[pawnAt("a3", "h8", "b5", "g1")] = 12;
  blackKnight[pawnAt("a3", "h8", "b5", "g1")] = 20;
  blackQueen[pawnAt("a3", "h8", "b5", "f1")] = 12;
  blackKnight[pawnAt("a3", "h8", "b5", "f1")] = 0;
  current = Fold::KingOnFilesAToD;
  Quietly([&] { SetupPawnPawn({whiteQueen.data(), whiteRook.data(), blackQueen.data(), blackKnight.data()}); });
  ExpectCells({
      {false, "a1", "h8", "b8", "g4", 9, ""},
      {false, "a1", "h8", "c8", "g4", CellMated, ""},
      {true, "a3", "h8", "b5", "g1", 20, ""},
      {true, "a3", "h8", "b5", "f1", CellCaptured, ""},
      {true, "a1", "h8", "b1", "g4", CellIllegal, "White pawn on rank 1"},
      {false, "a1", "h8", "b5", "g8", CellIllegal, "Black pawn on rank 8"},
      {true, "a1", "h8", "b5", "a1", CellIllegal, "the White king took the Black pawn"},
      {false, "a1", "h8", "b5", "a1", OrCaptured(KpkBtmCopy[ThreeIndex(Bit("a1"), Bit("h8"), Bit("b5"))]), ""},
      {false, "g1", "h8", "b5", "g1", OrCaptured(KpkBtmCopy[ThreeIndex(Bit("g1"), Bit("h8"), Bit("b5"))]),
       "the White king took the new Black piece"},
      {true, "g1", "h8", "b5", "g1", CellIllegal, ""},
      // Face to face on one file: Black's king boxed in, no move, no check.
      {false, "f7", "h8", "h6", "h7", CellStalemate, ""},
      // White without a move and not in check stays 0.
      {true, "a8", "c7", "a6", "a7", 0, ""},
  });
}

}  // namespace
