// The word-at-a-time helpers of the retrograde core against the cells they
// stand for.
#include "endings/retro.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "prepares/board.h"
#include "prepares/cells.h"

namespace {

// Every cell code 0..127 at every one of the 64 places of a row: row r holds
// (r + k) mod 128 at place k.
TEST(CellRow, EachTestGivesTheBitsOfTheCellsThatPassIt) {
  for (int r = 0; r < 128; ++r) {
    Cell cells[64];
    for (int k = 0; k < 64; ++k) cells[k] = static_cast<Cell>((r + k) & 127);
    const retro::CellRow row(cells);
    for (Cell value :
         {Cell{0}, Cell{1}, CellMaxDepth, CellCaptured, CellEscape, CellStalemate, CellMated, CellIllegal}) {
      std::uint64_t expected = 0;
      for (int k = 0; k < 64; ++k) expected |= std::uint64_t{cells[k] == value} << k;
      EXPECT_EQ(row.Equal(value), expected) << "row " << r << ", value " << int{value};
    }
    std::uint64_t depths = 0;
    for (int k = 0; k < 64; ++k) depths |= std::uint64_t{IsDepth(cells[k])} << k;
    EXPECT_EQ(row.Depths(), depths) << "row " << r;
  }
}

TEST(KingSteps, OfASetAreTheStepsOfItsMembers) {
  for (Bitboard set : {Bitboard{1}, Bitboard{0x8000000000000000ull}, Bitboard{0x0000001818000000ull},
                       Bitboard{0x8100000000000081ull}, Bitboard{0xFF818181818181FFull}, ~Bitboard{0}}) {
    Bitboard expected = 0;
    for (int sq = 0; sq < 64; ++sq) {
      if (!(set >> sq & 1)) continue;
      for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
          const int f = (sq & 7) + df, r = (sq >> 3) + dr;
          if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8) expected |= Bitboard{1} << (r * 8 + f);
        }
    }
    EXPECT_EQ(KingStepsOf(set), expected) << std::hex << set;
  }
}

}  // namespace
