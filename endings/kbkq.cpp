// KBKQ: king and bishop against king and queen.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace kbkq {

void SetupPass() { SetupOnePiece<PieceKind::Bishop, PieceKind::Queen>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Bishop, PieceKind::Queen>>().Run(); }

void EndingDriver() {
  DriveEnding("KBKQ", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBKQ"); }});
}

}  // namespace kbkq
