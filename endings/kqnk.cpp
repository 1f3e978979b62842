// KQNK: king, queen and knight against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/twopieces.h"
#include "index/writers.h"

namespace kqnk {

void SetupPass() { SetupTwoPieces<PieceKind::Queen, PieceKind::Knight>(); }
void RetrogradePasses() { RetrogradeCycle<TwoPiecesRules<PieceKind::Queen, PieceKind::Knight>>().Run(); }

void EndingDriver() {
  DriveEnding("KQNK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQNK"); }});
}

}  // namespace kqnk
