// KRBK: king, rook and bishop against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace krbk {

void SetupPass() { SetupTwoPieces<Man::Rook, Man::Bishop>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<Man::Rook, Man::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KRBK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRBK"); }});
}

}  // namespace krbk
