// KNNK: king and two knights against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace knnk {

void SetupPass() { SetupTwoPieces<PieceKind::Knight, PieceKind::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<PieceKind::Knight, PieceKind::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KNNK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KNNK"); }});
}

}  // namespace knnk
