// KPKR: king and pawn against king and rook.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pawnpiece.h"
#include "index/writers.h"

namespace kpkr {

PromotionTable QueenPromotionTable;  // KQKR, Black to move
PromotionTable RookPromotionTable;   // KRKR, Black to move

void SetupPass() { SetupPawnPiece<Man::Rook>(QueenPromotionTable.data(), RookPromotionTable.data()); }
void RetrogradePasses() { RetrogradeCycle<PawnPieceRules<Man::Rook>>().Run(); }

void EndingDriver() {
  DriveEnding("KPKR", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KPKR"); },
                     [] {
                       LoadEarlierTable("KQKR.ftb", kPiecelessFileCells, QueenPromotionTable);
                       LoadEarlierTable("KRKR.ftb", kPiecelessFileCells, RookPromotionTable);
                     },
                     [] {
                       ReleaseTable(QueenPromotionTable);
                       ReleaseTable(RookPromotionTable);
                     }});
}

}  // namespace kpkr
