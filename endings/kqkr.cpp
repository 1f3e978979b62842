// KQKR: king and queen against king and rook.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace kqkr {

void SetupPass() { SetupOnePiece<PieceKind::Queen, PieceKind::Rook>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Queen, PieceKind::Rook>>().Run(); }

void EndingDriver() {
  DriveEnding("KQKR", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQKR"); }});
}

}  // namespace kqkr
