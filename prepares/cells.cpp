#include "prepares/cells.h"

#include <sys/mman.h>

namespace three {
Cell WtmTable[kThreeMenCells];
Cell BtmTable[kThreeMenCells];
}  // namespace three
namespace four {
// Aligned to 2 MiB so that the kernel may back them with huge pages: the
// passes jump across the whole table, and fewer pages mean fewer TLB misses.
alignas(1 << 21) Cell WtmTable[kFourMenCells];
alignas(1 << 21) Cell BtmTable[kFourMenCells];
}  // namespace four

alignas(1 << 21) std::uint64_t ScratchWords[kScratchWords];

Cell KqkBtmCopy[kThreeMenCells];
Cell KrkBtmCopy[kThreeMenCells];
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

void PrepareCellTables() {
  AdviseHugePages(four::WtmTable, sizeof four::WtmTable);
  AdviseHugePages(four::BtmTable, sizeof four::BtmTable);
  AdviseHugePages(ScratchWords, sizeof ScratchWords);
}
