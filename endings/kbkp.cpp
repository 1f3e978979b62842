// KBKP: king and bishop against king and pawn.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/piecepawn.h"
#include "index/writers.h"

namespace kbkp {

using Ending = PiecePawnEnding<PieceKind::Bishop>;

void SetupPass() { Ending::SetupPass(); }
void RetrogradePasses() { Ending::RetrogradePasses(); }

void EndingDriver() {
  DriveEnding("KBKP", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBKP"); }, Ending::LoadTables,
                       Ending::ReleaseTables});
}

}  // namespace kbkp
