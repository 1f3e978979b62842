// Walks the positions a full table stores, in file order.
#pragma once
#include <cstdint>

#include "prepares/numbering.h"
#include "probe/tablebase.h"

namespace qtb {

// The men of an ending in the order its layout keys them: the two kings,
// then the third and (if any) fourth man with their colours.
struct EndingMen {
  Piece third, fourth;
  bool thirdWhite, fourthWhite;
  bool hasFourth;
};
EndingMen MenOf(const EndingInfo& ending);

// Calls visit(offset, position) for every offset of the ending's full table
// whose men stand on distinct squares with pawns off ranks 1 and 8. The
// position has White to move; callers set the side. Blocks [firstBlock,
// lastBlock) of the king pairs (pieceless) or pawn slots x pairs (pawns)
// allow the walk to be split; BlockCount tells how many there are.
std::uint32_t BlockCount(const EndingInfo& ending);

template <class Visit>
void WalkStored(const EndingInfo& ending, std::uint32_t firstBlock, std::uint32_t lastBlock, Visit&& visit);

}  // namespace qtb

#include "probe/walk_impl.h"
