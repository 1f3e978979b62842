// Four men, one piece a side: KQKQ, KQKR, KQKB, KQKN, KRKQ, KRKR, KRKB, KRKN,
// and White's bishop or knight against any piece (KBKQ ... KNKN).
// Index: White king, Black king, White piece, Black piece.
#pragma once
#include "endings/common.h"
#include "endings/retro.h"

template <PieceKind White, PieceKind Black>
struct OnePieceRules : FourMenTables<Fold::KingTriangle>, BlackPieceFourth<Black> {
  static constexpr LoopRule kLoop = LoopRule::Flag;
  static constexpr bool kLoadedWtmDepths = false;
  static constexpr bool kEcho = false;

  // Squares White's third man may have come from.
  static Bitboard ThirdUnmoves(std::uint32_t i) {
    const auto [wk, bk, wp, bp] = Decode4(i);
    return fast::Attacks<White>(wp, Bit(wk) | Bit(bk) | Bit(bp));
  }
  static constexpr bool kWhiteFourth = false;
  static Bitboard FourthUnmoves(std::uint32_t) { return 0; }
};

// Squares Black's piece on bp attacks, rays ending on the first of `stops`.
template <PieceKind Black>
inline Bitboard BlackPieceAttacks(int bp, Bitboard stops) {
  return fast::Attacks<Black>(bp, stops);
}

template <PieceKind White, PieceKind Black>
void SetupOnePiece() {
  using Rules = OnePieceRules<White, Black>;
  SetupCounts counts;
  ForEachApartKings<Rules>([&](int wk, int bk, std::uint32_t kings) {
    const Bitboard kingSteps = fast::King[bk] & ~fast::KingZone[wk];
    for (int wp = 0; wp < 64; ++wp) {
      const std::uint32_t row = kings | static_cast<std::uint32_t>(wp) << 6;
      if (wp == wk) {
        BothIllegal(row, 64);
        continue;
      }
      // White's attack with the Black king transparent; Black's piece only
      // changes it when it stands on one of the rays.
      const Bitboard whiteRays = fast::Attacks<White>(wp, Bit(wk));
      // The squares from which Black's piece checks the White king (rays
      // from the king ending on the Black king or White's piece).
      const Bitboard checkingSquares = BlackPieceAttacks<Black>(wk, Bit(bk) | Bit(wp));
      const auto setCell = [&](int bp) {
        const std::uint32_t i = row | static_cast<std::uint32_t>(bp);
        Cell& w = four::WtmTable[i];
        Cell& b = four::BtmTable[i];
        if (bp == bk) {
          w = b = CellIllegal;
          return;
        }
        w = b = 0;
        const Bitboard attackedByWhite = whiteRays & Bit(bp) ? fast::Attacks<White>(wp, Bit(wk) | Bit(bp)) : whiteRays;
        const bool blackInCheck = attackedByWhite & Bit(bk);
        if (blackInCheck) w = CellIllegal;
        const bool whiteInCheck = checkingSquares & Bit(bp);
        if (whiteInCheck) b = CellIllegal;
        if (wp == bk && bp == wk) {
          w = b = CellIllegal;
          return;
        }
        if (wp == bk) {  // the Black king has just taken White's piece
          w = CellCaptured;
          b = CellIllegal;
          return;
        }
        if (bp == wk) {  // the White king has just taken Black's piece
          b = AfterBlackManTaken<White>(wk, bk, wp);
          w = CellIllegal;
          return;
        }
        if (bp == wp) {  // a piece has just taken the other
          w = CellCaptured;
          b = AfterBlackManTaken<White>(wk, bk, wp);
          return;
        }
        bool blackMoves = (kingSteps & ~attackedByWhite & ~Bit(bp)) != 0;
        if (!blackMoves) {
          const Bitboard pieceMoves = BlackPieceMoves<Black>(bp, Bit(wk) | Bit(bk), Bit(wp));
          // Not in check and not pinned (White's rays do not reach the king
          // even without Black's piece): every move of the piece is legal.
          if (!blackInCheck && !(whiteRays & Bit(bk)))
            blackMoves = pieceMoves != 0;
          else
            blackMoves = AnySquare(pieceMoves, [&](int t) {
              return t == wp || !(fast::Attacks<White>(wp, Bit(wk) | Bit(bk) | Bit(t)) & Bit(bk));
            });
        }
        if (!blackMoves) counts.NoBlackMove(b, blackInCheck, Rules::Weight(i));
        if (whiteInCheck) {
          const Bitboard attackedByBlack = BlackPieceMoves<Black>(bp, Bit(bk), Bit(wp));
          bool whiteMoves = (fast::King[wk] & ~fast::KingZone[bk] & ~attackedByBlack & ~Bit(wp)) != 0;
          if (!whiteMoves)
            whiteMoves = AnySquare(fast::Attacks<White>(wp, Bit(wk) | Bit(bk) | Bit(bp)), [&](int t) {
              return t == bp || !(BlackPieceAttacks<Black>(bp, Bit(wk) | Bit(bk) | Bit(t)) & Bit(wk));
            });
          ScoreWhiteInCheck(w, whiteMoves);
        }
      };
      if (wp == bk) {
        for (int bp = 0; bp < 64; ++bp) setCell(bp);
        continue;
      }
      // Most squares of Black's piece leave the check and the Black king's
      // steps as they are. The others: the men's squares, the checking
      // squares, the squares of a Black king with at most one step, and,
      // with the Black king in check, White's rays (the piece may block
      // them). Blocking a ray only takes squares from White's attack, so
      // it neither gives check nor takes a step.
      const bool blackInCheck = whiteRays & Bit(bk);
      SetUpRow(row, blackInCheck,
               Bit(wk) | Bit(bk) | Bit(wp) | (blackInCheck ? whiteRays : 0) | checkingSquares |
                   SquaresLeavingNoStep(kingSteps & ~whiteRays),
               setCell);
    }
  });
  FinishSetup(counts);
}
