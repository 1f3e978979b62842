// King and pawn against king (KPK): promotions scored from KQK and KRK.
#pragma once
#include "endings/common.h"
#include "endings/retro.h"

struct KpkRules : ThreeMenTables, NoBlackMan {
  static constexpr LoopRule kLoop = LoopRule::Plain;
  static constexpr bool kLoadedWtmDepths = false;
  static constexpr bool kEcho = true;

  // Squares White's third man may have come from.
  static Bitboard ThirdUnmoves(std::uint32_t i) {
    const auto [wk, bk, p] = Decode3(i);
    return fast::WhitePawnUnmoves(p, Bit(wk) | Bit(bk), 0);
  }
  static constexpr bool kWhiteFourth = false;
  static Bitboard FourthUnmoves(std::uint32_t) { return 0; }
};

// The better of a new queen and a new rook for White: the lower byte, but a
// queen that mates at once always.
inline Cell BetterPromotion(Cell queen, Cell rook) { return queen < rook || queen == CellMated ? queen : rook; }

inline void SetupKpk() {
  SetupCounts counts;
  for (int wk = 0; wk < 64; ++wk)
    for (int bk = 0; bk < 64; ++bk)
      for (int p = 0; p < 64; ++p) {
        const std::uint32_t i = ThreeIndex(wk, bk, p);
        Cell& w = three::WtmTable[i];
        Cell& b = three::BtmTable[i];
        if (!fast::Apart(wk, bk) || p == wk || RankOf(p) == 1) {
          w = b = CellIllegal;
          continue;
        }
        if (RankOf(p) == 8) {  // White has just promoted on p
          w = CellIllegal;
          b = BetterPromotion(KqkBtmCopy[i], KrkBtmCopy[i]);
          if (b == CellMated) ++counts.mates;
          if (b == 0) b = CellCaptured;
          continue;
        }
        w = b = 0;
        const Bitboard guarded = fast::WhitePawnHits[p];
        const bool check = guarded & Bit(bk);
        if (check) w = CellIllegal;
        if (p == bk) {
          w = CellCaptured;
          b = CellIllegal;
          continue;
        }
        if (!(fast::King[bk] & ~fast::KingZone[wk] & ~guarded)) counts.NoBlackMove(b, check, 1);
      }
  FinishSetup(counts);
}
