// KRKR: king and rook against king and rook.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace krkr {

void SetupPass() { SetupOnePiece<Man::Rook, Man::Rook>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<Man::Rook, Man::Rook>>().Run(); }

void EndingDriver() {
  DriveEnding("KRKR", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRKR"); }});
}

}  // namespace krkr
