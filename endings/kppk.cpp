// KPPK: king and two pawns against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopawns.h"
#include "index/writers.h"

namespace kppk {

// The promotion ranks of the endings a pawn's promotion leads to.
PromotionTable QueenPromotion;   // KQPK, Black to move
PromotionTable RookPromotion;    // KRPK
PromotionTable BishopPromotion;  // KBPK
PromotionTable KnightPromotion;  // KNPK

void SetupPass() {
  SetupTwoPawns({{QueenPromotion.data(), RookPromotion.data(), BishopPromotion.data(), KnightPromotion.data()}});
}
void RetrogradePasses() { RetrogradeCycle<TwoPawnsRules>().Run(); }

void EndingDriver() {
  DriveEnding("KPPK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KPPK"); },
                       [] {
                         LoadPromotionRank("KQPK.ftb", 8, QueenPromotion);
                         LoadPromotionRank("KRPK.ftb", 8, RookPromotion);
                         LoadPromotionRank("KBPK.ftb", 8, BishopPromotion);
                         LoadPromotionRank("KNPK.ftb", 8, KnightPromotion);
                       },
                       [] {
                         ReleaseTable(QueenPromotion);
                         ReleaseTable(RookPromotion);
                         ReleaseTable(BishopPromotion);
                         ReleaseTable(KnightPromotion);
                       }});
}

}  // namespace kppk
