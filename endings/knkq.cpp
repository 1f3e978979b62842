// KNKQ: king and knight against king and queen.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace knkq {

void SetupPass() { SetupOnePiece<Man::Knight, Man::Queen>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<Man::Knight, Man::Queen>>().Run(); }

void EndingDriver() {
  DriveEnding("KNKQ", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KNKQ"); }});
}

}  // namespace knkq
