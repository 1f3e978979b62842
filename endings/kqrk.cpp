// KQRK: king, queen and rook against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace kqrk {

void SetupPass() { SetupTwoPieces<Man::Queen, Man::Rook>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<Man::Queen, Man::Rook>>().Run(); }

void EndingDriver() {
  DriveEnding("KQRK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQRK"); }});
}

}  // namespace kqrk
