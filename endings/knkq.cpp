// KNKQ: king and knight against king and queen.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace knkq {

void SetupPass() { SetupOnePiece<PieceKind::Knight, PieceKind::Queen>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Knight, PieceKind::Queen>>().Run(); }

void EndingDriver() {
  DriveEnding("KNKQ", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KNKQ"); }});
}

}  // namespace knkq
