// White pawn against a Black piece: KPKN, KPKB, KPKR, KPKQ.
// Index: White king, Black king, White pawn, Black piece.
#pragma once
#include <string>

#include "endings/common.h"
#include "endings/driving.h"
#include "endings/kpkrules.h"
#include "endings/retro.h"
#include "index/index.h"

template <PieceKind Black>
struct PawnPieceRules : FourMenTables<Fold::KingOnFilesAToD>, BlackPieceFourth<Black> {
  static constexpr LoopRule kLoop = LoopRule::Full;
  static constexpr bool kLoadedWtmDepths = false;
  static constexpr bool kEcho = false;

  // Squares White's third man may have come from.
  static Bitboard ThirdUnmoves(std::uint32_t i) {
    const auto [wk, bk, p, x] = Decode4(i);
    return fast::WhitePawnUnmoves(p, Bit(wk) | Bit(bk), Bit(x));
  }
  static constexpr bool kWhiteFourth = false;
  static Bitboard FourthUnmoves(std::uint32_t) { return 0; }
};

// Queen or rook, whichever is better for White, from two Black-to-move
// tables of the promoted position: a mate at once first, then the lower
// value (a shorter win, a win over a draw).
inline Cell BestWhitePromotion(Cell queen, Cell rook) {
  auto drawn = [](Cell v) { return v == 0 || v == CellStalemate ? CellCaptured : v; };
  queen = drawn(queen);
  rook = drawn(rook);
  if (queen == CellMated || rook == CellMated) return CellMated;
  return queen < rook ? queen : rook;
}

// The same over the four pieces of kPromotionMen, `cellOf(made)` reading
// the Black-to-move cell after the pawn became `made`.
template <class CellOf>
Cell BestOfFourPromotions(CellOf&& cellOf) {
  Cell best = 0;
  bool first = true;
  for (PieceKind made : kPromotionMen) {
    const Cell v = cellOf(made);
    best = first ? BestWhitePromotion(v, v) : BestWhitePromotion(best, v);
    first = false;
  }
  return best;
}

template <PieceKind Black>
void SetupPawnPiece(const Cell* queenTable, const Cell* rookTable) {
  using Rules = PawnPieceRules<Black>;
  SetupCounts counts;
  ForEachWhitePawnRow<Rules>([&](int wk, int bk, int p, std::uint32_t row) {
    if (RankOf(p) == 8) {  // White has just promoted on p
      const auto promoted = PiecelessRow(wk, bk, p);
      for (int x = 0; x < 64; ++x) {
        const std::uint32_t i = row | static_cast<std::uint32_t>(x);
        Cell& b = four::BtmTable[i];
        four::WtmTable[i] = CellIllegal;
        if (x == bk) {
          b = CellIllegal;
        } else if (x == p) {
          const std::uint32_t three = ThreeIndex(wk, bk, p);
          auto drawn = [](Cell v) { return v == 0 || v == CellStalemate ? CellCaptured : v; };
          b = BetterPromotion(drawn(KqkBtmCopy[three]), drawn(KrkBtmCopy[three]));
        } else if (promoted) {
          b = BestWhitePromotion(queenTable[promoted->At(x)], rookTable[promoted->At(x)]);
        } else {
          b = CellIllegal;
        }
        if (b == CellMated) counts.mates += Rules::Weight(i);
      }
      return;
    }
    Cell* const w = four::WtmTable + row;
    Cell* const b = four::BtmTable + row;
    if (p == bk) {  // the Black king has just taken the pawn
      std::memset(w, CellCaptured, 64);
      std::memset(b, CellIllegal, 64);
      w[bk] = w[wk] = CellIllegal;
      return;
    }
    // The row's cells by rule, then the squares of the other men: Black's
    // piece on the Black king is no position; on the White king it has
    // just been taken; on the pawn it has taken it, or the pawn it.
    const Bitboard pawnHits = fast::WhitePawnHits[p];
    const bool blackInCheck = pawnHits & Bit(bk);
    std::memset(w, blackInCheck ? CellIllegal : 0, 64);
    std::memset(b, 0, 64);
    const Bitboard others = Bit(wk) | Bit(bk) | Bit(p);
    // The squares from which Black's piece checks the White king.
    const Bitboard checkingSquares = fast::Attacks<Black>(wk, Bit(bk) | Bit(p)) & ~others;
    for (Bitboard set = checkingSquares; set; set &= set - 1) b[__builtin_ctzll(set)] = CellIllegal;
    // The Black king's steps; its piece may stand on one of them. Unless
    // it has two, some placements of the piece leave it no step.
    const Bitboard kingSteps = fast::King[bk] & ~fast::KingZone[wk] & ~pawnHits;
    for (Bitboard set = SquaresLeavingNoStep(kingSteps) & ~others; set; set &= set - 1) {
      const int x = __builtin_ctzll(set);
      const bool blackMoves = AnySquare(BlackPieceMoves<Black>(x, Bit(wk) | Bit(bk), Bit(p)),
                                        [&](int t) { return t == p || !blackInCheck; });
      if (!blackMoves) counts.NoBlackMove(b[x], blackInCheck, Rules::Weight(row | static_cast<std::uint32_t>(x)));
    }
    for (Bitboard set = checkingSquares; set; set &= set - 1) {
      const int x = __builtin_ctzll(set);
      const Bitboard attackedByBlack = BlackPieceMoves<Black>(x, Bit(bk), Bit(p));
      bool whiteMoves = (fast::King[wk] & ~fast::KingZone[bk] & ~attackedByBlack & ~Bit(p)) != 0;
      if (!whiteMoves)
        whiteMoves = AnySquare(fast::WhitePawnMoves(p, Bit(wk) | Bit(bk), Bit(x)), [&](int t) {
          return t == x || !(fast::Attacks<Black>(x, Bit(wk) | Bit(bk) | Bit(t)) & Bit(wk));
        });
      ScoreWhiteInCheck(w[x], whiteMoves);
    }
    w[bk] = b[bk] = CellIllegal;
    w[wk] = CellIllegal;
    b[wk] = b[p] = OrCaptured(KpkBtmCopy[ThreeIndex(wk, bk, p)]);
    w[p] = CellCaptured;
  });
  FinishSetup(counts);
}

// The module work of a pawn-against-piece ending: the Black-to-move tables
// of the endings White's promotions lead to (KQKx, KRKx) are read before it
// and let go after.
template <PieceKind Black>
struct PawnPieceEnding {
  static inline PromotionTable queen, rook;

  static void SetupPass() { SetupPawnPiece<Black>(queen.data(), rook.data()); }
  static void RetrogradePasses() { RetrogradeCycle<PawnPieceRules<Black>>().Run(); }
  static void LoadTables() {
    LoadEarlierTable(std::string("KQK") + ManLetter(Black) + ".ftb", kPiecelessFileCells, queen);
    LoadEarlierTable(std::string("KRK") + ManLetter(Black) + ".ftb", kPiecelessFileCells, rook);
  }
  static void ReleaseTables() {
    ReleaseTable(queen);
    ReleaseTable(rook);
  }
};
