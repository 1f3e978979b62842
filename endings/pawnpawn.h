// Pawn against pawn: KPKP. Index: White king, Black king, White pawn, Black pawn.
#pragma once
#include "endings/common.h"
#include "endings/pawnpiece.h"
#include "endings/piecepawn.h"
#include "endings/retro.h"
#include "index/index.h"

struct PawnPawnRules : FourMenTables<Fold::KingOnFilesAToD>, BlackPawnFourth {
  static constexpr LoopRule kLoop = LoopRule::Full;
  static constexpr bool kLoadedWtmDepths = true;
  static constexpr bool kEcho = false;

  // Squares White's third man may have come from.
  static Bitboard ThirdUnmoves(std::uint32_t i) {
    const auto [wk, bk, wp, bp] = Decode4(i);
    return fast::WhitePawnUnmoves(wp, Bit(wk) | Bit(bk), Bit(bp));
  }
  static constexpr bool kWhiteFourth = false;
  static Bitboard FourthUnmoves(std::uint32_t) { return 0; }
};

// The promotion ranks of earlier tables (LoadPromotionRank).
struct PawnPawnTables {
  const Cell* whiteQueen;   // KQKP, Black to move
  const Cell* whiteRook;    // KRKP, Black to move
  const Cell* blackQueen;   // KPKQ, White to move
  const Cell* blackKnight;  // KPKN, White to move
};

inline void SetupPawnPawn(const PawnPawnTables& tables) {
  using Rules = PawnPawnRules;
  SetupCounts counts;
  ForEachWhitePawnRow<Rules>([&](int wk, int bk, int wp, std::uint32_t row) {
    const auto setCell = [&](int bp) {
      const std::uint32_t i = row | static_cast<std::uint32_t>(bp);
      Cell& w = four::WtmTable[i];
      Cell& b = four::BtmTable[i];
      if (bp == bk || RankOf(bp) == 8) {
        w = b = CellIllegal;
        return;
      }
      const auto kpk = [&] { return OrCaptured(KpkBtmCopy[ThreeIndex(wk, bk, wp)]); };
      if (RankOf(wp) == 8) {  // White has just promoted on wp
        w = CellIllegal;
        if (auto at = PawnIndex(wk, bk, bp, wp))
          b = BestWhitePromotion(tables.whiteQueen[PromotionRankSlot(*at)], tables.whiteRook[PromotionRankSlot(*at)]);
        else
          b = CellIllegal;
        if (b == CellMated) counts.mates += Rules::Weight(i);
        return;
      }
      if (RankOf(bp) == 1) {  // Black has just promoted on bp
        if (bp == wk) {
          b = kpk();
          w = CellIllegal;
        } else {
          b = CellIllegal;
          if (auto at = PawnIndex(wk, bk, wp, bp))
            w = BestBlackPromotion(tables.blackQueen[PromotionRankSlot(*at)],
                                   tables.blackKnight[PromotionRankSlot(*at)]);
          else
            w = CellIllegal;
        }
        return;
      }
      w = b = 0;
      const Bitboard whiteHits = fast::WhitePawnHits[wp];
      const Bitboard blackHits = fast::BlackPawnHits[bp];
      const bool blackInCheck = whiteHits & Bit(bk);
      if (blackInCheck) w = CellIllegal;
      const bool whiteInCheck = blackHits & Bit(wk);
      if (whiteInCheck) b = CellIllegal;
      if (wp == bk && bp == wk) {
        w = b = CellIllegal;
        return;
      }
      if (wp == bk) {  // the Black king has just taken the White pawn
        w = CellCaptured;
        b = CellIllegal;
        return;
      }
      if (bp == wk) {  // the White king has just taken the Black pawn
        w = CellIllegal;
        b = kpk();
        return;
      }
      if (bp == wp) {  // one pawn has just taken the other
        w = CellCaptured;
        b = kpk();
        return;
      }
      bool blackMoves = (fast::King[bk] & ~fast::KingZone[wk] & ~whiteHits & ~Bit(bp)) != 0;
      if (!blackMoves)
        blackMoves = AnySquare(fast::BlackPawnMoves(bp, Bit(wk) | Bit(bk), Bit(wp)),
                               [&](int s) { return s == wp || !blackInCheck; });
      if (!blackMoves) counts.NoBlackMove(b, blackInCheck, Rules::Weight(i));
      if (whiteInCheck) {
        bool whiteMoves = (fast::King[wk] & ~fast::KingZone[bk] & ~blackHits & ~Bit(wp)) != 0;
        if (!whiteMoves)
          whiteMoves = AnySquare(fast::WhitePawnMoves(wp, Bit(wk) | Bit(bk), Bit(bp)),
                                 [&](int s) { return s == bp || !whiteInCheck; });
        ScoreWhiteInCheck(w, whiteMoves);
      }
    };
    if (RankOf(wp) == 8 || wp == bk) {
      for (int bp = 0; bp < 64; ++bp) setCell(bp);
      return;
    }
    // Most squares of the Black pawn leave the checks and the Black king's
    // steps as they are. The others: ranks 1 and 8, the men's squares,
    // the squares it checks the White king from, and the squares of a
    // Black king with at most one step.
    const Bitboard whiteHits = fast::WhitePawnHits[wp];
    SetUpRow(row, whiteHits & Bit(bk),
             Rank1Mask | Rank8Mask | Bit(wk) | Bit(bk) | Bit(wp) | fast::WhitePawnHits[wk] |
                 SquaresLeavingNoStep(fast::King[bk] & ~fast::KingZone[wk] & ~whiteHits),
             setCell);
  });
  FinishSetup(counts);
}
