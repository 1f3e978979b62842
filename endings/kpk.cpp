// KPK: king and pawn against king.
#include <cstring>

#include "endings/driving.h"
#include "endings/endings.h"
#include "endings/kpkrules.h"
#include "index/writers.h"

namespace kpk {

void SetupPass() { SetupKpk(); }

void RetrogradePasses() {
  RetrogradeCycle<KpkRules>().Run();
  // The copies must follow Run, so that they hold the finished results. Each sizeof measures the
  // destination, so the source table must be at least that large.
  std::memcpy(KpkBtmCopy, three::BtmTable, sizeof KpkBtmCopy);
  std::memcpy(KpkWtmCopy, three::WtmTable, sizeof KpkWtmCopy);
}

void EndingDriver() {
  DriveEnding("KPK", {SetupPass, RetrogradePasses, [] { WriteEndingFiles("KPK"); }});
}

}  // namespace kpk
