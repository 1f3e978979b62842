#include "prepares/cells.h"

#include <sys/mman.h>

namespace three {
Cell WtmTable[kThreeMenCells];
Cell BtmTable[kThreeMenCells];
}  // namespace three
namespace four {
alignas(1 << 21) Cell WtmTable[kFourMenCells];
alignas(1 << 21) Cell BtmTable[kFourMenCells];
}  // namespace four

alignas(1 << 21) std::uint64_t ScratchWords[kScratchWords];

Cell KqkBtmCopy[kThreeMenCells];
Cell KrkBtmCopy[kThreeMenCells];
Cell KqkWtmCopy[kThreeMenCells];
Cell KrkWtmCopy[kThreeMenCells];
Cell KpkWtmCopy[kThreeMenCells];
Cell KpkBtmCopy[kThreeMenCells];
std::uint32_t NewBtmCount = 0;

void AdviseHugePages(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  ::madvise(start, bytes, MADV_HUGEPAGE);  // a hint; without it the tables work the same
#else
  (void)start;
  (void)bytes;
#endif
}

// The bitmaps of the passes in the scratch storage are read and written at
// random: huge pages spare TLB misses there. The raw tables are not
// advised: the cells solved (the White king on the triangle or on files
// a-d) fill only every other 1 MiB of them, and a huge page would make the
// rest resident too.
void PrepareCellTables() { AdviseHugePages(ScratchWords, sizeof ScratchWords); }
