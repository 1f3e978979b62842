// KQRK: king, queen and rook against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace kqrk {

void SetupPass() { SetupTwoPieces<PieceKind::Queen, PieceKind::Rook>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<PieceKind::Queen, PieceKind::Rook>>().Run(); }

void EndingDriver() {
  DriveEnding("KQRK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQRK"); }});
}

}  // namespace kqrk
