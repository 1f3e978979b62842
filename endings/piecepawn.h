// A White piece against a Black pawn: KRKP, KQKP, KBKP, KNKP.
// Index: White king, Black king, White piece, Black pawn.
#pragma once
#include <string>

#include "endings/common.h"
#include "endings/driving.h"
#include "endings/retro.h"
#include "index/index.h"

template <PieceKind White>
struct PiecePawnRules : FourMenTables<Fold::KingOnFilesAToD>, BlackPawnFourth {
  static constexpr LoopRule kLoop = LoopRule::Full;
  static constexpr bool kLoadedWtmDepths = true;
  static constexpr bool kEcho = false;

  // Squares White's third man may have come from.
  static Bitboard ThirdUnmoves(std::uint32_t i) {
    const auto [wk, bk, pc, blackPawn] = Decode4(i);
    return fast::Attacks<White>(pc, Bit(wk) | Bit(bk) | Bit(blackPawn));
  }
  static constexpr bool kWhiteFourth = false;
  static Bitboard FourthUnmoves(std::uint32_t) { return 0; }
};

// Queen or knight, whichever is better for Black, from two White-to-move
// tables of the promoted position: a draw over any win, a longer win over a
// shorter one.
inline Cell BestBlackPromotion(Cell queen, Cell knight) {
  queen = OrCaptured(queen);
  knight = OrCaptured(knight);
  return queen > knight ? queen : knight;
}

template <PieceKind White>
void SetupPiecePawn(const Cell* queenTable, const Cell* knightTable) {
  using Rules = PiecePawnRules<White>;
  SetupCounts counts;
  ForEachApartKings<Rules>([&](int wk, int bk, std::uint32_t kings) {
    for (int pc = 0; pc < 64; ++pc) {
      const std::uint32_t row = kings | static_cast<std::uint32_t>(pc) << 6;
      if (pc == wk) {
        BothIllegal(row, 64);
        continue;
      }
      // The piece's rays with the Black king transparent; the pawn changes
      // them only when it stands on one.
      const Bitboard whiteRays = fast::Attacks<White>(pc, Bit(wk));
      const auto promoted = PiecelessRow(wk, bk, pc);  // Black's promotions on rank 1
      const auto setCell = [&](int blackPawn) {
        const std::uint32_t i = row | static_cast<std::uint32_t>(blackPawn);
        Cell& w = four::WtmTable[i];
        Cell& b = four::BtmTable[i];
        if (blackPawn == bk || RankOf(blackPawn) == 8) {
          w = b = CellIllegal;
          return;
        }
        const auto threeMen = [&] { return AfterBlackManTaken<White>(wk, bk, pc); };
        if (RankOf(blackPawn) == 1) {  // Black has just promoted on blackPawn
          b = blackPawn == pc || blackPawn == wk ? threeMen() : CellIllegal;
          if (promoted)
            w = BestBlackPromotion(queenTable[promoted->At(blackPawn)], knightTable[promoted->At(blackPawn)]);
          else
            w = CellIllegal;
          return;
        }
        w = b = 0;
        const Bitboard attackedByWhite =
            whiteRays & Bit(blackPawn) ? fast::Attacks<White>(pc, Bit(wk) | Bit(blackPawn)) : whiteRays;
        const bool blackInCheck = attackedByWhite & Bit(bk);
        if (blackInCheck) w = CellIllegal;
        const Bitboard pawnHits = fast::BlackPawnHits[blackPawn];
        const bool whiteInCheck = pawnHits & Bit(wk);
        if (whiteInCheck) b = CellIllegal;
        if (pc == bk && blackPawn == wk) {
          w = b = CellIllegal;
          return;
        }
        if (pc == bk) {  // the Black king has just taken the piece
          w = CellCaptured;
          b = CellIllegal;
          return;
        }
        if (blackPawn == wk) {  // the White king has just taken the pawn
          w = CellIllegal;
          b = threeMen();
          return;
        }
        if (blackPawn == pc) {  // the pawn took the piece, or the piece the pawn
          w = CellCaptured;
          b = threeMen();
          return;
        }
        bool blackMoves = (fast::King[bk] & ~fast::KingZone[wk] & ~attackedByWhite & ~Bit(blackPawn)) != 0;
        if (!blackMoves)
          blackMoves = AnySquare(fast::BlackPawnMoves(blackPawn, Bit(wk) | Bit(bk), Bit(pc)), [&](int s) {
            return s == pc || !(fast::Attacks<White>(pc, Bit(wk) | Bit(bk) | Bit(s)) & Bit(bk));
          });
        if (!blackMoves) counts.NoBlackMove(b, blackInCheck, Rules::Weight(i));
        if (whiteInCheck) {
          bool whiteMoves = (fast::King[wk] & ~fast::KingZone[bk] & ~pawnHits & ~Bit(pc)) != 0;
          if (!whiteMoves) whiteMoves = fast::Attacks<White>(pc, Bit(wk) | Bit(bk) | Bit(blackPawn)) & Bit(blackPawn);
          ScoreWhiteInCheck(w, whiteMoves);
        }
      };
      if (pc == bk) {
        for (int blackPawn = 0; blackPawn < 64; ++blackPawn) setCell(blackPawn);
        continue;
      }
      // Most placements of the pawn leave the checks and the Black king's
      // steps as they are: those cells are written a row at a time. The
      // others: ranks 1 and 8, the other men's squares, the squares the pawn
      // checks the White king from, the squares of a Black king with at most
      // one step, and, with the Black king in check, the piece's rays (the
      // pawn may block them). Blocking a ray only takes squares from the
      // piece's attack, so it neither gives check nor takes a step.
      const Bitboard steps = fast::King[bk] & ~fast::KingZone[wk] & ~whiteRays;
      const bool blackInCheck = whiteRays & Bit(bk);
      SetUpRow(row, blackInCheck,
               Rank1Mask | Rank8Mask | Bit(wk) | Bit(bk) | Bit(pc) | (blackInCheck ? whiteRays : 0) |
                   fast::WhitePawnHits[wk] | SquaresLeavingNoStep(steps),
               setCell);
    }
  });
  FinishSetup(counts);
}

// The module work of a piece-against-pawn ending: the White-to-move tables
// of the endings Black's promotions lead to (KxKQ, KxKN) are read before it
// and let go after.
template <PieceKind White>
struct PiecePawnEnding {
  static inline PromotionTable queen, knight;

  static void SetupPass() { SetupPiecePawn<White>(queen.data(), knight.data()); }
  static void RetrogradePasses() { RetrogradeCycle<PiecePawnRules<White>>().Run(); }
  static void LoadTables() {
    LoadEarlierTable(std::string("K") + ManLetter(White) + "KQ.ftw", kPiecelessFileCells, queen);
    LoadEarlierTable(std::string("K") + ManLetter(White) + "KN.ftw", kPiecelessFileCells, knight);
  }
  static void ReleaseTables() {
    ReleaseTable(queen);
    ReleaseTable(knight);
  }
};
