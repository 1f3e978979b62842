// Two White pieces against the bare king: KBBK and KBNK, and with
// `quorvane --all` KQQK, KQRK, KQBK, KQNK, KRRK, KRBK, KRNK, KNNK. The third
// man is the piece named first (Q R B N), the fourth the other; two alike
// are stored in both orders.
#pragma once
#include "endings/common.h"
#include "endings/retro.h"

// A lone queen or rook left after the Black king takes the other piece
// still wins: those White-to-move cells hold KQK's or KRK's depths.
constexpr bool LeavesAWin(PieceKind third, PieceKind fourth) {
  return third == PieceKind::Queen || third == PieceKind::Rook || fourth == PieceKind::Queen ||
         fourth == PieceKind::Rook;
}

template <PieceKind ThirdMan, PieceKind FourthMan>
struct TwoPiecesRules : FourMenTables<Fold::KingTriangle>, NoBlackMan {
  static constexpr bool kLoadedWtmDepths = LeavesAWin(ThirdMan, FourthMan);
  static constexpr LoopRule kLoop = kLoadedWtmDepths ? LoopRule::Full : LoopRule::Plain;
  static constexpr bool kEcho = false;

  // Squares White's third man may have come from.
  static Bitboard ThirdUnmoves(std::uint32_t i) {
    const auto [wk, bk, p3, p4] = Decode4(i);
    return fast::Attacks<ThirdMan>(p3, Bit(wk) | Bit(bk) | Bit(p4));
  }
  static constexpr bool kWhiteFourth = true;
  static Bitboard FourthUnmoves(std::uint32_t i) {
    const auto [wk, bk, p3, p4] = Decode4(i);
    return fast::Attacks<FourthMan>(p4, Bit(wk) | Bit(bk) | Bit(p3));
  }
};

// White to move after the Black king took a piece, `piece` the one left:
// KQK's or KRK's depth; a lone bishop or knight cannot win.
template <PieceKind Left>
inline Cell AfterWhitePieceTaken(int wk, int bk, int piece) {
  if constexpr (Left == PieceKind::Queen) return OrCaptured(KqkWtmCopy[ThreeIndex(wk, bk, piece)]);
  if constexpr (Left == PieceKind::Rook) return OrCaptured(KrkWtmCopy[ThreeIndex(wk, bk, piece)]);
  (void)wk, (void)bk, (void)piece;
  return CellCaptured;
}

template <PieceKind ThirdMan, PieceKind FourthMan>
void SetupTwoPieces() {
  using Rules = TwoPiecesRules<ThirdMan, FourthMan>;
  SetupCounts counts;
  ForEachApartKings<Rules>([&](int wk, int bk, std::uint32_t) {
    for (int p3 = 0; p3 < 64; ++p3) {
      // The third man's rays with the Black king transparent; the fourth
      // man changes them only when it stands on one.
      const Bitboard thirdRays = fast::Attacks<ThirdMan>(p3, Bit(wk));
      for (int p4 = 0; p4 < 64; ++p4) {
        const std::uint32_t i = FourIndex(wk, bk, p3, p4);
        Cell& w = four::WtmTable[i];
        Cell& b = four::BtmTable[i];
        if (p3 == wk || p4 == wk || p4 == p3) {
          w = b = CellIllegal;
          continue;
        }
        w = b = 0;
        const Bitboard attacked = (thirdRays & Bit(p4) ? fast::Attacks<ThirdMan>(p3, Bit(wk) | Bit(p4)) : thirdRays) |
                                  fast::Attacks<FourthMan>(p4, Bit(wk) | Bit(p3));
        const bool check = attacked & Bit(bk);
        if (check) w = CellIllegal;
        if (p3 == bk || p4 == bk) {
          // The king took an unguarded piece; a guarded one he cannot have taken.
          if (check) {
            w = b = CellIllegal;
          } else {
            w = p3 == bk ? AfterWhitePieceTaken<FourthMan>(wk, bk, p4) : AfterWhitePieceTaken<ThirdMan>(wk, bk, p3);
            b = CellIllegal;
          }
          continue;
        }
        if (!(fast::King[bk] & ~fast::KingZone[wk] & ~attacked)) counts.NoBlackMove(b, check, Rules::Weight(i));
      }
    }
  });
  FinishSetup(counts);
}
