// KPKP: king and pawn against king and pawn.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pawnpawn.h"
#include "index/writers.h"

namespace kpkp {

// The cells of the new piece's rank only.
PromotionTable WhiteQueenPromotionTable;   // KQKP, Black to move, queen on rank 8
PromotionTable WhiteRookPromotionTable;    // KRKP, Black to move, rook on rank 8
PromotionTable BlackQueenPromotionTable;   // KPKQ, White to move, queen on rank 1
PromotionTable BlackKnightPromotionTable;  // KPKN, White to move, knight on rank 1

void SetupPass() {
  SetupPawnPawn({WhiteQueenPromotionTable.data(), WhiteRookPromotionTable.data(), BlackQueenPromotionTable.data(),
                 BlackKnightPromotionTable.data()});
}
void RetrogradePasses() { RetrogradeCycle<PawnPawnRules>().Run(); }

void EndingDriver() {
  DriveEnding("KPKP", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KPKP"); },
                       [] {
                         LoadPromotionRank("KQKP.ftb", 8, WhiteQueenPromotionTable);
                         LoadPromotionRank("KRKP.ftb", 8, WhiteRookPromotionTable);
                         LoadPromotionRank("KPKQ.ftw", 1, BlackQueenPromotionTable);
                         LoadPromotionRank("KPKN.ftw", 1, BlackKnightPromotionTable);
                       },
                       [] {
                         ReleaseTable(WhiteQueenPromotionTable);
                         ReleaseTable(WhiteRookPromotionTable);
                         ReleaseTable(BlackQueenPromotionTable);
                         ReleaseTable(BlackKnightPromotionTable);
                       }});
}

}  // namespace kpkp
