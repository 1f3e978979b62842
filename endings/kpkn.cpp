// KPKN: king and pawn against king and knight.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pawnpiece.h"
#include "index/writers.h"

namespace kpkn {

using Ending = PawnPieceEnding<PieceKind::Knight>;

void SetupPass() { Ending::SetupPass(); }
void RetrogradePasses() { Ending::RetrogradePasses(); }

void EndingDriver() {
  DriveEnding("KPKN", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KPKN"); }, Ending::LoadTables,
                       Ending::ReleaseTables});
}

}  // namespace kpkn
