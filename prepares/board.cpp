/*
 * Numbers the squares rank by rank and fills the tables that link both numberings, the masks and
 * the king distances. The mailbox must come first, since the KingsApart loop asks OnBoard.
 */
#include "prepares/board.h"

MailboxEntry MailboxTable[kMailboxHigh - kMailboxLow + 1];
std::int32_t SquareOf[64];
Bitboard BitMask[64];
Bitboard NotMask[64];
std::uint8_t KingsApart[78][78];
const std::int32_t Directions[16] = {-1, +1, -10, +10, -11, +11, -9, +9, +12, -12, +8, -8, +19, -19, +21, -21};

void PrepareBoardTables() {
  for (auto& e : MailboxTable) e = {0, 0};
  int n = 0;
  for (int rank = 1; rank <= 8; ++rank)
    for (int file = 1; file <= 8; ++file) {
      int sq = file * 10 + rank;
      MailboxTable[sq - kMailboxLow] = {1, n};
      SquareOf[n] = sq;
      ++n;
    }
  for (int i = 0; i < 64; ++i) {
    Bitboard set = 0;
    SetBit(set, i);
    BitMask[i] = set;
    NotMask[i] = ~set;
  }
  // Pairs with a number off the board, such as 19 or 20, keep this 1.
  for (auto& row : KingsApart)
    for (auto& v : row) v = 1;
  for (int k = 11; k <= 88; ++k) {
    if (!OnBoard(k)) continue;
    for (int d = 0; d < 8; ++d)
      if (OnBoard(k + Directions[d])) KingsApart[k - 11][k + Directions[d] - 11] = 0;
    KingsApart[k - 11][k - 11] = 0;
  }
}
