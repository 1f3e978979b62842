// KRBK: king, rook and bishop against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace krbk {

void SetupPass() { SetupTwoPieces<PieceKind::Rook, PieceKind::Bishop>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<PieceKind::Rook, PieceKind::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KRBK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRBK"); }});
}

}  // namespace krbk
