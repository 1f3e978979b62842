// KNKP: king and knight against king and pawn.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/piecepawn.h"
#include "index/writers.h"

namespace knkp {

PromotionTable QueenPromotionTable;   // KNKQ, White to move
PromotionTable KnightPromotionTable;  // KNKN, White to move

void SetupPass() { SetupPiecePawn<Man::Knight>(QueenPromotionTable.data(), KnightPromotionTable.data()); }
void RetrogradePasses() { RetrogradeCycle<PiecePawnRules<Man::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KNKP", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KNKP"); },
                       [] {
                         LoadEarlierTable("KNKQ.ftw", kPiecelessFileCells, QueenPromotionTable);
                         LoadEarlierTable("KNKN.ftw", kPiecelessFileCells, KnightPromotionTable);
                       },
                       [] {
                         ReleaseTable(QueenPromotionTable);
                         ReleaseTable(KnightPromotionTable);
                       }});
}

}  // namespace knkp
