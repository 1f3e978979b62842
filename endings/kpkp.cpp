// KPKP: king and pawn against king and pawn.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pawnpawn.h"
#include "index/writers.h"

namespace kpkp {

PromotionTable WhiteQueenPromotionTable;   // KQKP, Black to move
PromotionTable WhiteRookPromotionTable;    // KRKP, Black to move
PromotionTable BlackQueenPromotionTable;   // KPKQ, White to move
PromotionTable BlackKnightPromotionTable;  // KPKN, White to move

void SetupPass() {
  SetupPawnPawn({WhiteQueenPromotionTable.data(), WhiteRookPromotionTable.data(),
                 BlackQueenPromotionTable.data(), BlackKnightPromotionTable.data()});
}
void RetrogradePasses() { RetrogradeCycle<PawnPawnRules>().Run(); }

void EndingDriver() {
  DriveEnding("KPKP", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KPKP"); },
                       [] {
                         LoadEarlierTable("KQKP.ftb", kPawnFileCells, WhiteQueenPromotionTable);
                         LoadEarlierTable("KRKP.ftb", kPawnFileCells, WhiteRookPromotionTable);
                         LoadEarlierTable("KPKQ.ftw", kPawnFileCells, BlackQueenPromotionTable);
                         LoadEarlierTable("KPKN.ftw", kPawnFileCells, BlackKnightPromotionTable);
                       },
                       [] {
                         ReleaseTable(WhiteQueenPromotionTable);
                         ReleaseTable(WhiteRookPromotionTable);
                         ReleaseTable(BlackQueenPromotionTable);
                         ReleaseTable(BlackKnightPromotionTable);
                       }});
}

}  // namespace kpkp
