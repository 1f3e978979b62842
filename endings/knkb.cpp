// KNKB: king and knight against king and bishop.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace knkb {

void SetupPass() { SetupOnePiece<Man::Knight, Man::Bishop>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<Man::Knight, Man::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KNKB", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KNKB"); }});
}

}  // namespace knkb
