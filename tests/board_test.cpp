/*
 * Pins the square numbering, king contact and bit operations to values worked by hand, then checks
 * the numbering over the whole board; the fixture calls EnsureTables before each test's lookups.
 */
#include "prepares/board.h"

#include <gtest/gtest.h>

#include "tests/support.h"

namespace {

class Board : public ::testing::Test {
 protected:
  void SetUp() override { EnsureTables(); }
};

TEST_F(Board, MailboxTableMarksTheBoardAndItsBorder) {
  for (int off : {0, 9, 10, 19, 90, 99, -21, 109, 20, 89}) EXPECT_EQ(Mailbox(off).onBoard, 0) << off;
  // A mailbox number is ten times the file plus the rank, both from 1, while bits count along the
  // ranks from a1: 54 is e4, so 4 + 3 * 8 = 28.
  struct {
    int mailbox, bit;
  } cases[] = {{11, 0}, {81, 7}, {18, 56}, {88, 63}, {54, 28}};
  for (auto c : cases) {
    EXPECT_EQ(Mailbox(c.mailbox).onBoard, 1);
    EXPECT_EQ(Mailbox(c.mailbox).bitIndex, c.bit);
  }
  int onBoard = 0;
  // The total catches border cells marked by mistake that the samples above miss.
  for (int sq = kMailboxLow; sq <= kMailboxHigh; ++sq) onBoard += Mailbox(sq).onBoard;
  EXPECT_EQ(onBoard, 64);
  EXPECT_EQ(SquareOf[0], 11);
  EXPECT_EQ(SquareOf[7], 81);
  EXPECT_EQ(SquareOf[63], 88);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(BitOf(SquareOf[i]), i);
    EXPECT_EQ(BitMask[i], Bitboard{1} << i);
    EXPECT_EQ(NotMask[i], ~BitMask[i]);
  }
}

TEST_F(Board, KingsApart) {
  EXPECT_FALSE(KingsApartAt(11, 11));
  EXPECT_FALSE(KingsApartAt(11, 22));
  EXPECT_TRUE(KingsApartAt(11, 31));
  EXPECT_TRUE(KingsApartAt(11, 18));
  // Row of a8: only a8, a7, b7 and b8 touch it; 19 and 29 are off the board.
  std::string touching;
  // b also passes through border numbers such as 19 and 20, which must not count as touching.
  for (int b = 11; b <= 88; ++b)
    if (!KingsApartAt(18, b)) touching += std::to_string(b) + " ";
  EXPECT_EQ(touching, "17 18 27 28 ");
  for (int a = 11; a <= 88; ++a)
    for (int b = 11; b <= 88; ++b) EXPECT_EQ(KingsApartAt(a, b), KingsApartAt(b, a));
}

TEST_F(Board, BitScanAndEnumeration) {
  EXPECT_EQ(BitScan(Set("a1 h8")), 0);
  EXPECT_EQ(BitScan(Set("h8")), 63);
  EXPECT_EQ(BitScan(Set("a5")), 32);
  std::vector<int> order;
  // Squares come lowest bit first, whatever order the text names them in.
  ForEachSquare(Set("h1 a1 c3"), [&](int i) { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<int>{0, 7, 18}));
  Bitboard set = 0;
  SetBit(set, 63);
  SetBit(set, 0);
  EXPECT_EQ(set, Set("a1 h8"));
}

}  // namespace
