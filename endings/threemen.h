// King and queen or king and rook against the bare king (KQK, KRK).
#pragma once
#include "endings/common.h"
#include "endings/retro.h"

template <PieceKind Piece>
struct ThreeMenRules : ThreeMenTables, NoBlackMan {
  static constexpr LoopRule kLoop = LoopRule::Plain;
  static constexpr bool kLoadedWtmDepths = false;
  static constexpr bool kEcho = false;

  // Squares White's third man may have come from.
  static Bitboard ThirdUnmoves(std::uint32_t i) {
    const auto [wk, bk, pc] = Decode3(i);
    return fast::Attacks<Piece>(pc, Bit(wk) | Bit(bk));
  }
  static constexpr bool kWhiteFourth = false;
  static Bitboard FourthUnmoves(std::uint32_t) { return 0; }
};

template <PieceKind Piece>
void SetupThreeMen() {
  SetupCounts counts;
  for (int wk = 0; wk < 64; ++wk)
    for (int bk = 0; bk < 64; ++bk)
      for (int pc = 0; pc < 64; ++pc) {
        const std::uint32_t i = ThreeIndex(wk, bk, pc);
        Cell& w = three::WtmTable[i];
        Cell& b = three::BtmTable[i];
        if (!fast::Apart(wk, bk) || pc == wk) {
          w = b = CellIllegal;
          continue;
        }
        w = b = 0;
        // The Black king is transparent: the square behind him is attacked.
        const Bitboard attacked = fast::Attacks<Piece>(pc, Bit(wk));
        const bool check = attacked & Bit(bk);
        if (check) w = CellIllegal;
        if (pc == bk) {
          w = CellCaptured;
          b = CellIllegal;
          continue;
        }
        if (!(fast::King[bk] & ~fast::KingZone[wk] & ~attacked)) counts.NoBlackMove(b, check, 1);
      }
  FinishSetup(counts);
}
