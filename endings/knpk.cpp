// KNPK: king, knight and pawn against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pieceandpawn.h"
#include "index/writers.h"

namespace knpk {

// The endings the pawn's promotions lead to.
PromotionTable QueenPromotion;  // KQNK, Black to move
PromotionTable RookPromotion;  // KRNK, Black to move
PromotionTable BishopPromotion;  // KBNK, Black to move
PromotionTable KnightPromotion;  // KNNK, Black to move

void SetupPass() {
  SetupPieceAndPawn<Man::Knight>(
      {{QueenPromotion.data(), RookPromotion.data(), BishopPromotion.data(), KnightPromotion.data()}});
}
void RetrogradePasses() { RetrogradeCycle<PieceAndPawnRules<Man::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KNPK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KNPK"); },
                       [] {
                         LoadEarlierTable("KQNK.ftb", kPiecelessFileCells, QueenPromotion);
                         LoadEarlierTable("KRNK.ftb", kPiecelessFileCells, RookPromotion);
                         LoadEarlierTable("KBNK.ftb", kPiecelessFileCells, BishopPromotion);
                         LoadEarlierTable("KNNK.ftb", kPiecelessFileCells, KnightPromotion);
                       },
                       [] {
                         ReleaseTable(QueenPromotion);
                         ReleaseTable(RookPromotion);
                         ReleaseTable(BishopPromotion);
                         ReleaseTable(KnightPromotion);
                       }});
}

}  // namespace knpk
