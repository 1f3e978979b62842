// KRKP: king and rook against king and pawn.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/piecepawn.h"
#include "index/writers.h"

namespace krkp {

using Ending = PiecePawnEnding<PieceKind::Rook>;

void SetupPass() { Ending::SetupPass(); }
void RetrogradePasses() { Ending::RetrogradePasses(); }

void EndingDriver() {
  DriveEnding("KRKP", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRKP"); }, Ending::LoadTables,
                       Ending::ReleaseTables});
}

}  // namespace krkp
