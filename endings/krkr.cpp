// KRKR: king and rook against king and rook.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace krkr {

void SetupPass() { SetupOnePiece<PieceKind::Rook, PieceKind::Rook>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Rook, PieceKind::Rook>>().Run(); }

void EndingDriver() {
  DriveEnding("KRKR", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRKR"); }});
}

}  // namespace krkr
