// KNKN: king and knight against king and knight.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace knkn {

void SetupPass() { SetupOnePiece<PieceKind::Knight, PieceKind::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Knight, PieceKind::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KNKN", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KNKN"); }});
}

}  // namespace knkn
