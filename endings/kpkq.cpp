// KPKQ: king and pawn against king and queen.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pawnpiece.h"
#include "index/writers.h"

namespace kpkq {

PromotionTable QueenPromotionTable;  // KQKQ, Black to move
PromotionTable RookPromotionTable;   // KRKQ, Black to move

void SetupPass() { SetupPawnPiece<Man::Queen>(QueenPromotionTable.data(), RookPromotionTable.data()); }
void RetrogradePasses() { RetrogradeCycle<PawnPieceRules<Man::Queen>>().Run(); }

void EndingDriver() {
  DriveEnding("KPKQ", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KPKQ"); },
                     [] {
                       LoadEarlierTable("KQKQ.ftb", kPiecelessFileCells, QueenPromotionTable);
                       LoadEarlierTable("KRKQ.ftb", kPiecelessFileCells, RookPromotionTable);
                     },
                     [] {
                       ReleaseTable(QueenPromotionTable);
                       ReleaseTable(RookPromotionTable);
                     }});
}

}  // namespace kpkq
