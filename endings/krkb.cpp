// KRKB: king and rook against king and bishop.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace krkb {

void SetupPass() { SetupOnePiece<Man::Rook, Man::Bishop>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<Man::Rook, Man::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KRKB", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRKB"); }});
}

}  // namespace krkb
