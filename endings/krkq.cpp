// KRKQ: king and rook against king and queen.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/onepiece.h"
#include "index/writers.h"

namespace krkq {

void SetupPass() { SetupOnePiece<PieceKind::Rook, PieceKind::Queen>(); }
void RetrogradePasses() { RetrogradeCycle<OnePieceRules<PieceKind::Rook, PieceKind::Queen>>().Run(); }

void EndingDriver() {
  DriveEnding("KRKQ", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRKQ"); }});
}

}  // namespace krkq
