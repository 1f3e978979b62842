// KNKN: king and knight against king and knight.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace knkn {

void SetupPass() { SetupOnePiece<Man::Knight, Man::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<Man::Knight, Man::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KNKN", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KNKN"); }});
}

}  // namespace knkn
