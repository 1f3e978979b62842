// KRK: king and rook against king.
#include <cstring>

#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/threemen.h"
#include "index/writers.h"

namespace krk {

void SetupPass() { SetupThreeMen<PieceKind::Rook>(); }

void RetrogradePasses() {
  RetrogradeCycle<ThreeMenRules<PieceKind::Rook>>().Run();
  // SetupPawnPiece also reads KrkBtmCopy, for a pawn that took Black's piece as it promoted, so
  // the finished values must outlive later endings' use of the three-men tables.
  std::memcpy(KrkBtmCopy, three::BtmTable, sizeof KrkBtmCopy);
  std::memcpy(KrkWtmCopy, three::WtmTable, sizeof KrkWtmCopy);
}

void EndingDriver() {
  DriveEnding("KRK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KRK"); }});
}

}  // namespace krk
