// KQBK: king, queen and bishop against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace kqbk {

void SetupPass() { SetupTwoPieces<PieceKind::Queen, PieceKind::Bishop>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<PieceKind::Queen, PieceKind::Bishop>>().Run(); }

void EndingDriver() {
  DriveEnding("KQBK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQBK"); }});
}

}  // namespace kqbk
