// KBNK: king, bishop and knight against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace kbnk {

void SetupPass() { SetupTwoPieces<PieceKind::Bishop, PieceKind::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<PieceKind::Bishop, PieceKind::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KBNK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBNK"); }});
}

}  // namespace kbnk
