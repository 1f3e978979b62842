// KBBK: king, two bishops against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace kbbk {

void SetupPass() { SetupTwoPieces<PieceKind::Bishop, PieceKind::Bishop>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<PieceKind::Bishop, PieceKind::Bishop>>().Run(); }

void EndingDriver() {
  // The last two callbacks keep their null defaults, so DriveEnding skips both the load phase and
  // the release for this ending.
  DriveEnding("KBBK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBBK"); }});
}

}  // namespace kbbk
