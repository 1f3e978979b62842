// KQKP: king and queen against king and pawn.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/piecepawn.h"
#include "index/writers.h"

namespace kqkp {

using Ending = PiecePawnEnding<PieceKind::Queen>;

void SetupPass() { Ending::SetupPass(); }
void RetrogradePasses() { Ending::RetrogradePasses(); }

void EndingDriver() {
  DriveEnding("KQKP", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQKP"); }, Ending::LoadTables,
                       Ending::ReleaseTables});
}

}  // namespace kqkp
