// KPKB: king and pawn against king and bishop.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pawnpiece.h"
#include "index/writers.h"

namespace kpkb {

using Ending = PawnPieceEnding<PieceKind::Bishop>;

void SetupPass() { Ending::SetupPass(); }
void RetrogradePasses() { Ending::RetrogradePasses(); }

void EndingDriver() {
  DriveEnding("KPKB", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KPKB"); }, Ending::LoadTables,
                       Ending::ReleaseTables});
}

}  // namespace kpkb
