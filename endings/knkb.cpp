// KNKB: king and knight against king and bishop.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace knkb {

void SetupPass() { SetupOnePiece<PieceKind::Knight, PieceKind::Bishop>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Knight, PieceKind::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KNKB", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KNKB"); }});
}

}  // namespace knkb
