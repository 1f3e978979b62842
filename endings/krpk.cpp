// KRPK: king, rook and pawn against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pieceandpawn.h"
#include "index/writers.h"

namespace krpk {

// The endings the pawn's promotions lead to.
PromotionTable QueenPromotion;  // KQRK, Black to move
PromotionTable RookPromotion;  // KRRK, Black to move
PromotionTable BishopPromotion;  // KRBK, Black to move
PromotionTable KnightPromotion;  // KRNK, Black to move

void SetupPass() {
  SetupPieceAndPawn<Man::Rook>(
      {{QueenPromotion.data(), RookPromotion.data(), BishopPromotion.data(), KnightPromotion.data()}});
}
void RetrogradePasses() { RetrogradeCycle<PieceAndPawnRules<Man::Rook>>().Run(); }

void EndingDriver() {
  DriveEnding("KRPK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRPK"); },
                       [] {
                         LoadEarlierTable("KQRK.ftb", kPiecelessFileCells, QueenPromotion);
                         LoadEarlierTable("KRRK.ftb", kPiecelessFileCells, RookPromotion);
                         LoadEarlierTable("KRBK.ftb", kPiecelessFileCells, BishopPromotion);
                         LoadEarlierTable("KRNK.ftb", kPiecelessFileCells, KnightPromotion);
                       },
                       [] {
                         ReleaseTable(QueenPromotion);
                         ReleaseTable(RookPromotion);
                         ReleaseTable(BishopPromotion);
                         ReleaseTable(KnightPromotion);
                       }});
}

}  // namespace krpk
