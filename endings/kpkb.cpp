// KPKB: king and pawn against king and bishop.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pawnpiece.h"
#include "index/writers.h"

namespace kpkb {

PromotionTable QueenPromotionTable;  // KQKB, Black to move
PromotionTable RookPromotionTable;   // KRKB, Black to move

void SetupPass() { SetupPawnPiece<Man::Bishop>(QueenPromotionTable.data(), RookPromotionTable.data()); }
void RetrogradePasses() { RetrogradeCycle<PawnPieceRules<Man::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KPKB", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KPKB"); },
                     [] {
                       LoadEarlierTable("KQKB.ftb", kPiecelessFileCells, QueenPromotionTable);
                       LoadEarlierTable("KRKB.ftb", kPiecelessFileCells, RookPromotionTable);
                     },
                     [] {
                       ReleaseTable(QueenPromotionTable);
                       ReleaseTable(RookPromotionTable);
                     }});
}

}  // namespace kpkb
