// KRKB: king and rook against king and bishop.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace krkb {

void SetupPass() { SetupOnePiece<PieceKind::Rook, PieceKind::Bishop>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Rook, PieceKind::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KRKB", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRKB"); }});
}

}  // namespace krkb
