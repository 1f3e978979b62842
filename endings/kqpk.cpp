// KQPK: king, queen and pawn against king.
#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/pieceandpawn.h"
#include "index/writers.h"

namespace kqpk {

using Ending = PieceAndPawnEnding<PieceKind::Queen>;

void SetupPass() { Ending::SetupPass(); }
void RetrogradePasses() { Ending::RetrogradePasses(); }

void EndingDriver() {
  // KPPK loads KQPK.ftb to score a pawn that becomes a queen, so this ending has to be built
  // before KPPK and keep this name.
  DriveEnding("KQPK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQPK"); }, Ending::LoadTables,
                       Ending::ReleaseTables});
}

}  // namespace kqpk
