// Two White pieces against the bare king: KBBK (bishops on p3 and p4) and
// KBNK (bishop on p3, knight on p4).
#pragma once
#include "endings/common.h"
#include "endings/retro.h"

template <Man FourthMan>
struct TwoPiecesRules : FourMenTables<Fold::KingTriangle>, NoBlackMan {
  static constexpr LoopRule kLoop = LoopRule::Plain;
  static constexpr bool kLoadedWtmDepths = false;
  static constexpr bool kEcho = false;

  // Squares White's third man may have come from.
  static Bitboard ThirdUnmoves(std::uint32_t i) {
    const auto [wk, bk, p3, p4] = Decode4(i);
    return fast::Attacks<Man::Bishop>(p3, Bit(wk) | Bit(bk) | Bit(p4));
  }
  static constexpr bool kWhiteFourth = true;
  static Bitboard FourthUnmoves(std::uint32_t i) {
    const auto [wk, bk, p3, p4] = Decode4(i);
    return fast::Attacks<FourthMan>(p4, Bit(wk) | Bit(bk) | Bit(p3));
  }
};

template <Man FourthMan>
void SetupTwoPieces() {
  using Rules = TwoPiecesRules<FourthMan>;
  SetupCounts counts;
  for (int wk = 0; wk < 64; ++wk) {
    if (!(Rules::kWhiteKingKept & Bit(wk))) continue;
    for (int bk = 0; bk < 64; ++bk) {
      const std::uint32_t kings = FourIndex(wk, bk, 0, 0);
      if (!fast::Apart(wk, bk)) {
        BothIllegal(kings, 4096);
        continue;
      }
      for (int p3 = 0; p3 < 64; ++p3) {
        // The bishop's rays with the Black king transparent; the fourth man
        // changes them only when it stands on one.
        const Bitboard bishopRays = fast::Attacks<Man::Bishop>(p3, Bit(wk));
        for (int p4 = 0; p4 < 64; ++p4) {
          const std::uint32_t i = FourIndex(wk, bk, p3, p4);
          Cell& w = four::WtmTable[i];
          Cell& b = four::BtmTable[i];
          if (p3 == wk || p4 == wk || p4 == p3) {
            w = b = CellIllegal;
            continue;
          }
          w = b = 0;
          const Bitboard attacked =
              (bishopRays & Bit(p4) ? fast::Attacks<Man::Bishop>(p3, Bit(wk) | Bit(p4)) : bishopRays) |
              fast::Attacks<FourthMan>(p4, Bit(wk) | Bit(p3));
          const bool check = attacked & Bit(bk);
          if (check) w = CellIllegal;
          if (p3 == bk || p4 == bk) {
            // The king took an unguarded piece; a guarded one he cannot have taken.
            if (check) {
              w = b = CellIllegal;
            } else {
              w = CellCaptured;
              b = CellIllegal;
            }
            continue;
          }
          if (!(fast::King[bk] & ~fast::KingZone[wk] & ~attacked)) counts.NoBlackMove(b, check, Rules::Weight(i));
        }
      }
    }
  }
  FinishSetup(counts);
}
