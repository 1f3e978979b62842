// KRKN: king and rook against king and knight.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace krkn {

void SetupPass() { SetupOnePiece<PieceKind::Rook, PieceKind::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Rook, PieceKind::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KRKN", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRKN"); }});
}

}  // namespace krkn
