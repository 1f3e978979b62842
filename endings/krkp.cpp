// KRKP: king and rook against king and pawn.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/piecepawn.h"
#include "index/writers.h"

namespace krkp {

PromotionTable QueenPromotionTable;   // KRKQ, White to move
PromotionTable KnightPromotionTable;  // KRKN, White to move

void SetupPass() { SetupPiecePawn<Man::Rook>(QueenPromotionTable.data(), KnightPromotionTable.data()); }
void RetrogradePasses() { RetrogradeCycle<PiecePawnRules<Man::Rook>>().Run(); }

void EndingDriver() {
  DriveEnding("KRKP", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRKP"); },
                     [] {
                       LoadEarlierTable("KRKQ.ftw", kPiecelessFileCells, QueenPromotionTable);
                       LoadEarlierTable("KRKN.ftw", kPiecelessFileCells, KnightPromotionTable);
                     },
                     [] {
                       ReleaseTable(QueenPromotionTable);
                       ReleaseTable(KnightPromotionTable);
                     }});
}

}  // namespace krkp
