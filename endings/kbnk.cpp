// KBNK: king, bishop and knight against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace kbnk {

void SetupPass() { SetupTwoPieces<Man::Bishop, Man::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<Man::Bishop, Man::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KBNK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBNK"); }});
}

}  // namespace kbnk
