// KPKQ: king and pawn against king and queen.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pawnpiece.h"
#include "index/writers.h"

namespace kpkq {

using Ending = PawnPieceEnding<PieceKind::Queen>;

void SetupPass() { Ending::SetupPass(); }
void RetrogradePasses() { Ending::RetrogradePasses(); }

void EndingDriver() {
  DriveEnding("KPKQ", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KPKQ"); }, Ending::LoadTables,
                       Ending::ReleaseTables});
}

}  // namespace kpkq
