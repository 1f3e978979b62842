// KQKQ: king and queen against king and queen.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace kqkq {

void SetupPass() { SetupOnePiece<PieceKind::Queen, PieceKind::Queen>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Queen, PieceKind::Queen>>().Run(); }

void EndingDriver() {
  DriveEnding("KQKQ", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQKQ"); }});
}

}  // namespace kqkq
