// KNKP: king and knight against king and pawn.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/piecepawn.h"
#include "index/writers.h"

namespace knkp {

using Ending = PiecePawnEnding<PieceKind::Knight>;

void SetupPass() { Ending::SetupPass(); }
void RetrogradePasses() { Ending::RetrogradePasses(); }

void EndingDriver() {
  DriveEnding("KNKP", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KNKP"); }, Ending::LoadTables,
                       Ending::ReleaseTables});
}

}  // namespace knkp
