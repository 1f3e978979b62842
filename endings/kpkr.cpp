// KPKR: king and pawn against king and rook.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pawnpiece.h"
#include "index/writers.h"

namespace kpkr {

using Ending = PawnPieceEnding<PieceKind::Rook>;

void SetupPass() { Ending::SetupPass(); }
void RetrogradePasses() { Ending::RetrogradePasses(); }

void EndingDriver() {
  DriveEnding("KPKR", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KPKR"); }, Ending::LoadTables,
                       Ending::ReleaseTables});
}

}  // namespace kpkr
