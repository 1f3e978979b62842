// KBKN: king and bishop against king and knight.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace kbkn {

void SetupPass() { SetupOnePiece<Man::Bishop, Man::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<Man::Bishop, Man::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KBKN", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBKN"); }});
}

}  // namespace kbkn
