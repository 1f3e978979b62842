// KQPK: king, queen and pawn against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pieceandpawn.h"
#include "index/writers.h"

namespace kqpk {

// The endings the pawn's promotions lead to.
PromotionTable QueenPromotion;  // KQQK, Black to move
PromotionTable RookPromotion;  // KQRK, Black to move
PromotionTable BishopPromotion;  // KQBK, Black to move
PromotionTable KnightPromotion;  // KQNK, Black to move

void SetupPass() {
  SetupPieceAndPawn<Man::Queen>(
      {{QueenPromotion.data(), RookPromotion.data(), BishopPromotion.data(), KnightPromotion.data()}});
}
void RetrogradePasses() { RetrogradeCycle<PieceAndPawnRules<Man::Queen>>().Run(); }

void EndingDriver() {
  DriveEnding("KQPK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQPK"); },
                       [] {
                         LoadEarlierTable("KQQK.ftb", kPiecelessFileCells, QueenPromotion);
                         LoadEarlierTable("KQRK.ftb", kPiecelessFileCells, RookPromotion);
                         LoadEarlierTable("KQBK.ftb", kPiecelessFileCells, BishopPromotion);
                         LoadEarlierTable("KQNK.ftb", kPiecelessFileCells, KnightPromotion);
                       },
                       [] {
                         ReleaseTable(QueenPromotion);
                         ReleaseTable(RookPromotion);
                         ReleaseTable(BishopPromotion);
                         ReleaseTable(KnightPromotion);
                       }});
}

}  // namespace kqpk
