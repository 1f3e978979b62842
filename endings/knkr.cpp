// KNKR: king and knight against king and rook.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace knkr {

void SetupPass() { SetupOnePiece<PieceKind::Knight, PieceKind::Rook>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Knight, PieceKind::Rook>>().Run(); }

void EndingDriver() {
  DriveEnding("KNKR", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KNKR"); }});
}

}  // namespace knkr
