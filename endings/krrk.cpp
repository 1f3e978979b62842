// KRRK: king and two rooks against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace krrk {

void SetupPass() { SetupTwoPieces<Man::Rook, Man::Rook>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<Man::Rook, Man::Rook>>().Run(); }

void EndingDriver() {
  DriveEnding("KRRK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRRK"); }});
}

}  // namespace krrk
