// KBKP: king and bishop against king and pawn.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/piecepawn.h"
#include "index/writers.h"

namespace kbkp {

PromotionTable QueenPromotionTable;   // KBKQ, White to move
PromotionTable KnightPromotionTable;  // KBKN, White to move

void SetupPass() { SetupPiecePawn<Man::Bishop>(QueenPromotionTable.data(), KnightPromotionTable.data()); }
void RetrogradePasses() { RetrogradeCycle<PiecePawnRules<Man::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KBKP", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBKP"); },
                       [] {
                         LoadEarlierTable("KBKQ.ftw", kPiecelessFileCells, QueenPromotionTable);
                         LoadEarlierTable("KBKN.ftw", kPiecelessFileCells, KnightPromotionTable);
                       },
                       [] {
                         ReleaseTable(QueenPromotionTable);
                         ReleaseTable(KnightPromotionTable);
                       }});
}

}  // namespace kbkp
