// KRPK: king, rook and pawn against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pieceandpawn.h"
#include "index/writers.h"

namespace krpk {

using Ending = PieceAndPawnEnding<PieceKind::Rook>;

void SetupPass() { Ending::SetupPass(); }
void RetrogradePasses() { Ending::RetrogradePasses(); }

void EndingDriver() {
  // KPPK takes its rook promotions from rank 8 of KRPK.ftb, so this ending must come first, and a
  // new name here needs one there.
  DriveEnding("KRPK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRPK"); }, Ending::LoadTables,
                       Ending::ReleaseTables});
}

}  // namespace krpk
