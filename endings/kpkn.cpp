// KPKN: king and pawn against king and knight.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pawnpiece.h"
#include "index/writers.h"

namespace kpkn {

PromotionTable QueenPromotionTable;  // KQKN, Black to move
PromotionTable RookPromotionTable;   // KRKN, Black to move

void SetupPass() { SetupPawnPiece<Man::Knight>(QueenPromotionTable.data(), RookPromotionTable.data()); }
void RetrogradePasses() { RetrogradeCycle<PawnPieceRules<Man::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KPKN", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KPKN"); },
                     [] {
                       LoadEarlierTable("KQKN.ftb", kPiecelessFileCells, QueenPromotionTable);
                       LoadEarlierTable("KRKN.ftb", kPiecelessFileCells, RookPromotionTable);
                     },
                     [] {
                       ReleaseTable(QueenPromotionTable);
                       ReleaseTable(RookPromotionTable);
                     }});
}

}  // namespace kpkn
