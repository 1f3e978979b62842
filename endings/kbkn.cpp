// KBKN: king and bishop against king and knight.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace kbkn {

void SetupPass() { SetupOnePiece<PieceKind::Bishop, PieceKind::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Bishop, PieceKind::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KBKN", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBKN"); }});
}

}  // namespace kbkn
