// KBKQ: king and bishop against king and queen.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace kbkq {

void SetupPass() { SetupOnePiece<Man::Bishop, Man::Queen>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<Man::Bishop, Man::Queen>>().Run(); }

void EndingDriver() {
  DriveEnding("KBKQ", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBKQ"); }});
}

}  // namespace kbkq
