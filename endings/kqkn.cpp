// KQKN: king and queen against king and knight.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace kqkn {

void SetupPass() { SetupOnePiece<Man::Queen, Man::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<Man::Queen, Man::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KQKN", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQKN"); }});
}

}  // namespace kqkn
