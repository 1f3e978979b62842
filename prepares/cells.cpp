#include "prepares/cells.h"

namespace three {
Cell WtmTable[kThreeMenCells];
Cell BtmTable[kThreeMenCells];
}  // namespace three
namespace four {
Cell WtmTable[kFourMenCells];
Cell BtmTable[kFourMenCells];
}  // namespace four

Cell KqkBtmCopy[kThreeMenCells];
Cell KrkBtmCopy[kThreeMenCells];
Cell KpkBtmCopy[kThreeMenCells];
std::uint32_t NewBtmCount = 0;
