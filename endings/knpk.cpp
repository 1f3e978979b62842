// KNPK: king, knight and pawn against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pieceandpawn.h"
#include "index/writers.h"

namespace knpk {

using Ending = PieceAndPawnEnding<PieceKind::Knight>;

// Both passes come from the PieceAndPawnEnding template that KBPK also uses with another piece
// kind, so a change there affects both endings.
void SetupPass() { Ending::SetupPass(); }
void RetrogradePasses() { Ending::RetrogradePasses(); }

void EndingDriver() {
  DriveEnding("KNPK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KNPK"); }, Ending::LoadTables,
                       Ending::ReleaseTables});
}

}  // namespace knpk
