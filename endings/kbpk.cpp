// KBPK: king, bishop and pawn against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pieceandpawn.h"
#include "index/writers.h"

namespace kbpk {

using Ending = PieceAndPawnEnding<PieceKind::Bishop>;

void SetupPass() { Ending::SetupPass(); }
void RetrogradePasses() { Ending::RetrogradePasses(); }

void EndingDriver() {
  // LoadTables runs before SetupPass, and ReleaseTables only after the writer has returned, so
  // whatever is loaded stays available through both passes and the writing.
  DriveEnding("KBPK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KBPK"); }, Ending::LoadTables,
                       Ending::ReleaseTables});
}

}  // namespace kbpk
