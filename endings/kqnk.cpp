// KQNK: king, queen and knight against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace kqnk {

void SetupPass() { SetupTwoPieces<Man::Queen, Man::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<Man::Queen, Man::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KQNK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQNK"); }});
}

}  // namespace kqnk
