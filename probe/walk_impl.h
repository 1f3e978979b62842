/*
 * Visits a table's positions by running its numbering backwards: a block number gives the king
 * squares, and in pawn layouts the keyed pawn's square too, then inner loops place the men left.
 * Each offset is computed from the squares themselves, so a skipped placement leaves a gap and
 * later offsets do not shift. Apart from the shared king lists, the walk's state is local to the
 * call.
 */
#pragma once
// Template part of walk.h.
#include "index/catalogue.h"
#include "prepares/board.h"

namespace qtb {

namespace walk_detail {

// King squares of each pieceless block and of each pawn king pair, in order.
struct KingPairs {
  int piecelessWk[kPiecelessPairs], piecelessBk[kPiecelessPairs];
  int pawnWk[kPawnPairs], pawnBk[kPawnPairs];
};
const KingPairs& Pairs();

inline bool PawnOffEdge(Piece piece, int sq) { return piece != Piece::Pawn || (sq >= 8 && sq < 56); }

}  // namespace walk_detail

// lastBlock must not exceed BlockCount, since blocks index the king lists unchecked. One Position
// is reused for all calls, so a visitor that keeps it must copy it.
template <class Visit>
void WalkStored(const EndingInfo& ending, std::uint32_t firstBlock, std::uint32_t lastBlock, Visit&& visit) {
  using namespace walk_detail;
  const KingPairs& pairs = Pairs();
  const EndingMen men = MenOf(ending);
  Position p;
  p.count = men.hasFourth ? 4 : 3;
  p.whiteToMove = true;
  auto placeKings = [&](int wk, int bk) {
    p.men[0] = {Piece::King, true, wk};
    p.men[1] = {Piece::King, false, bk};
  };
  const bool pawnLayout = ending.layout != Layout::ThreeMen && ending.layout != Layout::FourMen;
  for (std::uint32_t block = firstBlock; block < lastBlock; ++block) {
    if (!pawnLayout) {
      const int wk = pairs.piecelessWk[block], bk = pairs.piecelessBk[block];
      placeKings(wk, bk);
      for (int m3 = 0; m3 < 64; ++m3) {
        if (m3 == wk || m3 == bk) continue;
        p.men[2] = {men.third, men.thirdWhite, m3};
        if (!men.hasFourth) {
          visit(block * 64 + m3, p);
          continue;
        }
        for (int m4 = 0; m4 < 64; ++m4) {
          if (m4 == wk || m4 == bk || m4 == m3) continue;
          p.men[3] = {men.fourth, men.fourthWhite, m4};
          visit(block * kTwoMenPlacements + m3 * 64 + m4, p);
        }
      }
    } else {
      // A block is one pawn slot and one king pair.
      const std::uint32_t slot = block / kPawnPairs, pair = block % kPawnPairs;
      // Slots run up one file before the next: slot 8 gives file 1 and row 3, so square 25, which
      // is b4.
      const int pawn = static_cast<int>(slot / 6) + static_cast<int>(slot % 6 + 1) * 8;
      const int wk = pairs.pawnWk[pair], bk = pairs.pawnBk[pair];
      if (pawn == wk || pawn == bk) continue;
      placeKings(wk, bk);
      const bool blackPawnKeyed = ending.layout == Layout::BlackPawn;
      if (ending.layout == Layout::Kpk) {
        p.men[2] = {Piece::Pawn, true, pawn};
        // With no fourth man a block is a single cell, and this offset equals block.
        visit(slot * kPawnPairs + pair, p);
        continue;
      }
      for (int o = 0; o < 64; ++o) {
        if (o == wk || o == bk || o == pawn) continue;
        if (blackPawnKeyed) {
          p.men[2] = {men.third, true, o};
          p.men[3] = {Piece::Pawn, false, pawn};
        } else {
          p.men[2] = {Piece::Pawn, true, pawn};
          p.men[3] = {men.fourth, men.fourthWhite, o};
          // The fourth man can be a pawn too, and o covers the whole board, so its edge ranks are
          // dropped here.
          if (!PawnOffEdge(men.fourth, o)) continue;
        }
        visit(slot * kPawnBlockCells + pair * 64 + o, p);
      }
    }
  }
}

}  // namespace qtb
