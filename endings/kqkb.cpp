// KQKB: king and queen against king and bishop.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace kqkb {

void SetupPass() { SetupOnePiece<Man::Queen, Man::Bishop>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<Man::Queen, Man::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KQKB", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQKB"); }});
}

}  // namespace kqkb
