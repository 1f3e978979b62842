// Two White pawns against the bare king: KPPK (built by `quorvane --all`).
// Index: White king, Black king, the two pawns, stored in both orders. The
// pawns block each other; either may promote, to any piece, into KQPK,
// KRPK, KBPK or KNPK (their promotion ranks read back from the files).
#pragma once
#include "endings/common.h"
#include "endings/driving.h"
#include "endings/pawnpiece.h"
#include "endings/retro.h"
#include "index/index.h"

struct TwoPawnsRules : FourMenTables<Fold::KingOnFilesAToD>, NoBlackMan {
  static constexpr LoopRule kLoop = LoopRule::Full;
  static constexpr bool kLoadedWtmDepths = true;  // KPK after the Black king takes a pawn
  static constexpr bool kEcho = false;

  static Bitboard ThirdUnmoves(std::uint32_t i) {
    const auto [wk, bk, p, q] = Decode4(i);
    return fast::WhitePawnUnmoves(p, Bit(wk) | Bit(bk) | Bit(q), 0);
  }
  static constexpr bool kWhiteFourth = true;
  static Bitboard FourthUnmoves(std::uint32_t i) {
    const auto [wk, bk, p, q] = Decode4(i);
    return fast::WhitePawnUnmoves(q, Bit(wk) | Bit(bk) | Bit(p), 0);
  }
};

// Black to move after a pawn promoted on `made` beside the pawn on `pawn`:
// the best of the four pieces.
// `tables`: the promotion ranks of KQPK, KRPK, KBPK, KNPK (LoadPromotionRank).
inline Cell BestPromotionBesidePawn(const PromotionTables& tables, int wk, int bk, int pawn, int made) {
  const auto at = PawnIndex(wk, bk, pawn, made);
  if (!at) return CellIllegal;
  return BestOfFourPromotions(
      [&](PieceKind piece) { return tables.byPiece[static_cast<int>(piece)][PromotionRankSlot(*at)]; });
}

inline void SetupTwoPawns(const PromotionTables& tables) {
  using Rules = TwoPawnsRules;
  SetupCounts counts;
  ForEachWhitePawnRow<Rules>([&](int wk, int bk, int p, std::uint32_t row) {
    for (int q = 0; q < 64; ++q) {
      const std::uint32_t i = row | static_cast<std::uint32_t>(q);
      Cell& w = four::WtmTable[i];
      Cell& b = four::BtmTable[i];
      if (q == wk || q == p || RankOf(q) == 1 || (RankOf(p) == 8 && RankOf(q) == 8)) {
        w = b = CellIllegal;
        continue;
      }
      if (RankOf(p) == 8 || RankOf(q) == 8) {  // White has just promoted one of them
        w = CellIllegal;
        const int made = RankOf(p) == 8 ? p : q, pawn = made == p ? q : p;
        b = pawn == bk ? CellIllegal : BestPromotionBesidePawn(tables, wk, bk, pawn, made);
        if (b == CellMated) counts.mates += Rules::Weight(i);
        continue;
      }
      w = b = 0;
      const Bitboard attacked = fast::WhitePawnHits[p] | fast::WhitePawnHits[q];
      const bool check = attacked & Bit(bk);
      if (check) w = CellIllegal;
      if (p == bk || q == bk) {
        // The king took an unguarded pawn (a guarded one gives check here: illegal).
        b = CellIllegal;
        if (!check) w = OrCaptured(KpkWtmCopy[ThreeIndex(wk, bk, p == bk ? q : p)]);
        continue;
      }
      if (!(fast::King[bk] & ~fast::KingZone[wk] & ~attacked)) counts.NoBlackMove(b, check, Rules::Weight(i));
    }
  });
  FinishSetup(counts);
}
