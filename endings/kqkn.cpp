// KQKN: king and queen against king and knight.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace kqkn {

void SetupPass() { SetupOnePiece<PieceKind::Queen, PieceKind::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Queen, PieceKind::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KQKN", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQKN"); }});
}

}  // namespace kqkn
