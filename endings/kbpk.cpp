// KBPK: king, bishop and pawn against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pieceandpawn.h"
#include "index/writers.h"

namespace kbpk {

// The endings the pawn's promotions lead to.
PromotionTable QueenPromotion;  // KQBK, Black to move
PromotionTable RookPromotion;  // KRBK, Black to move
PromotionTable BishopPromotion;  // KBBK, Black to move
PromotionTable KnightPromotion;  // KBNK, Black to move

void SetupPass() {
  SetupPieceAndPawn<Man::Bishop>(
      {{QueenPromotion.data(), RookPromotion.data(), BishopPromotion.data(), KnightPromotion.data()}});
}
void RetrogradePasses() { RetrogradeCycle<PieceAndPawnRules<Man::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KBPK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBPK"); },
                       [] {
                         LoadEarlierTable("KQBK.ftb", kPiecelessFileCells, QueenPromotion);
                         LoadEarlierTable("KRBK.ftb", kPiecelessFileCells, RookPromotion);
                         LoadEarlierTable("KBBK.ftb", kPiecelessFileCells, BishopPromotion);
                         LoadEarlierTable("KBNK.ftb", kPiecelessFileCells, KnightPromotion);
                       },
                       [] {
                         ReleaseTable(QueenPromotion);
                         ReleaseTable(RookPromotion);
                         ReleaseTable(BishopPromotion);
                         ReleaseTable(KnightPromotion);
                       }});
}

}  // namespace kbpk
