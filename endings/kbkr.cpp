// KBKR: king and bishop against king and rook.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace kbkr {

void SetupPass() { SetupOnePiece<PieceKind::Bishop, PieceKind::Rook>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Bishop, PieceKind::Rook>>().Run(); }

void EndingDriver() {
  DriveEnding("KBKR", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBKR"); }});
}

}  // namespace kbkr
