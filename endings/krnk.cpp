// KRNK: king, rook and knight against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace krnk {

void SetupPass() { SetupTwoPieces<PieceKind::Rook, PieceKind::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<PieceKind::Rook, PieceKind::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KRNK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRNK"); }});
}

}  // namespace krnk
