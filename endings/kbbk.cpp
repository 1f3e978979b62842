// KBBK: king, two bishops against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace kbbk {

void SetupPass() { SetupTwoPieces<Man::Bishop, Man::Bishop>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<Man::Bishop, Man::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KBBK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBBK"); }});
}

}  // namespace kbbk
