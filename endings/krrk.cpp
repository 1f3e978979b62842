// KRRK: king and two rooks against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace krrk {

void SetupPass() { SetupTwoPieces<PieceKind::Rook, PieceKind::Rook>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<PieceKind::Rook, PieceKind::Rook>>().Run(); }

void EndingDriver() {
  DriveEnding("KRRK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRRK"); }});
}

}  // namespace krrk
