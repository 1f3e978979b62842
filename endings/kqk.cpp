// KQK: king and queen against king.
#include <cstring>

#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/threemen.h"
#include "index/writers.h"

namespace kqk {

void SetupPass() { SetupThreeMen<PieceKind::Queen>(); }

void RetrogradePasses() {
  RetrogradeCycle<ThreeMenRules<PieceKind::Queen>>().Run();
  // Copied once the cycle has finished, because SetupKpk overwrites the shared three-men tables
  // while it reads KqkBtmCopy to score promotions, so KQK has to run before KPK.
  std::memcpy(KqkBtmCopy, three::BtmTable, sizeof KqkBtmCopy);
  std::memcpy(KqkWtmCopy, three::WtmTable, sizeof KqkWtmCopy);
}

void EndingDriver() {
  DriveEnding("KQK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KQK"); }});
}

}  // namespace kqk
