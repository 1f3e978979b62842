// KQKB: king and queen against king and bishop.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace kqkb {

void SetupPass() { SetupOnePiece<PieceKind::Queen, PieceKind::Bishop>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Queen, PieceKind::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KQKB", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQKB"); }});
}

}  // namespace kqkb
