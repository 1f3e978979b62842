/*
 * Turns the index's king-pair tables round, so that a pair number gives back its two king squares,
 * and reads an ending's men from its name and layout: what a walk needs before its first block.
 */
#include "probe/walk.h"

#include <string>

namespace qtb {

namespace walk_detail {

const KingPairs& Pairs() {
  static const KingPairs pairs = [] {
    KingPairs k{};
    for (int wk = 0; wk < 64; ++wk)
      for (int bk = 0; bk < 64; ++bk) {
        if (TriangleSlot[wk] != NoIndex) {
          int kp = PiecelessKingPair[TriangleSlot[wk]][bk];
          if (kp != NoIndex) {
            // The table numbers its pairs from 1, so pair 1 fills entry 0, the one block 0 reads.
            k.piecelessWk[kp - 1] = wk;
            k.piecelessBk[kp - 1] = bk;
          }
        }
        int pp = PawnKingPair[wk][bk];
        if (pp != NoIndex) {
          k.pawnWk[pp - 1] = wk;
          k.pawnBk[pp - 1] = bk;
        }
      }
    return k;
  }();
  return pairs;
}

}  // namespace walk_detail

EndingMen MenOf(const EndingInfo& ending) {
  const std::string name = ending.name;
  // Starting at 1 skips White's own king: KQKR gives 2, which leaves Q for White and R for Black.
  const std::size_t second = name.find('K', 1);
  const std::string white = name.substr(1, second - 1), black = name.substr(second + 1);
  EndingMen men{};
  if (ending.layout == Layout::BlackPawn) {
    men = {static_cast<Piece>(white[0]), Piece::Pawn, true, false, true};
  } else if (ending.layout == Layout::WhitePawn && white.size() == 2) {  // KQPK ...: the pawn keyed
    // KQPK yields the pawn as third man and the queen as fourth, whichever letter comes first,
    // because the pawn's square selects the block.
    const char piece = white[0] == 'P' ? white[1] : white[0];
    men = {Piece::Pawn, static_cast<Piece>(piece), true, true, true};
  } else if (white.size() == 2) {
    men = {static_cast<Piece>(white[0]), static_cast<Piece>(white[1]), true, true, true};
  } else if (black.empty()) {
    men = {static_cast<Piece>(white[0]), Piece::King, true, false, false};
  } else {
    men = {static_cast<Piece>(white[0]), static_cast<Piece>(black[0]), true, false, true};
  }
  return men;
}

std::uint32_t BlockCount(const EndingInfo& ending) { return ::BlockCount(ending.layout); }

}  // namespace qtb
