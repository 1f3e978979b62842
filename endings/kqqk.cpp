// KQQK: king and two queens against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace kqqk {

void SetupPass() { SetupTwoPieces<PieceKind::Queen, PieceKind::Queen>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<PieceKind::Queen, PieceKind::Queen>>().Run(); }

void EndingDriver() {
  DriveEnding("KQQK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQQK"); }});
}

}  // namespace kqqk
