// KQKP: king and queen against king and pawn.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/piecepawn.h"
#include "index/writers.h"

namespace kqkp {

PromotionTable QueenPromotionTable;   // KQKQ, White to move
PromotionTable KnightPromotionTable;  // KQKN, White to move

void SetupPass() { SetupPiecePawn<Man::Queen>(QueenPromotionTable.data(), KnightPromotionTable.data()); }
void RetrogradePasses() { RetrogradeCycle<PiecePawnRules<Man::Queen>>().Run(); }

void EndingDriver() {
  DriveEnding("KQKP", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQKP"); },
                     [] {
                       LoadEarlierTable("KQKQ.ftw", kPiecelessFileCells, QueenPromotionTable);
                       LoadEarlierTable("KQKN.ftw", kPiecelessFileCells, KnightPromotionTable);
                     },
                     [] {
                       ReleaseTable(QueenPromotionTable);
                       ReleaseTable(KnightPromotionTable);
                     }});
}

}  // namespace kqkp
