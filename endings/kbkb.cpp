// KBKB: king and bishop against king and bishop.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace kbkb {

void SetupPass() { SetupOnePiece<PieceKind::Bishop, PieceKind::Bishop>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Bishop, PieceKind::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KBKB", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBKB"); }});
}

}  // namespace kbkb
