// Board geometry: the two square numberings, bitboards and the small
// tables every generator reads. Filled once by PrepareTables().
#pragma once
#include <cstdint>

using Bitboard = std::uint64_t;

// MailboxSquare: file * 10 + rank, a1 = 11, h1 = 81, h8 = 88.
// BitIndex: (rank - 1) * 8 + (file - 1), a1 = 0, h1 = 7, h8 = 63.

struct MailboxEntry {
  std::int32_t onBoard;   // 1 for the 64 board squares, 0 elsewhere
  std::int32_t bitIndex;  // BitIndex of the square, 0 off the board
};

constexpr int kMailboxLow = -21;
constexpr int kMailboxHigh = 109;

// Mailbox entries for MailboxSquare -21 .. 109; use Mailbox(sq) to index.
extern MailboxEntry MailboxTable[kMailboxHigh - kMailboxLow + 1];
// SquareOf[i]: the MailboxSquare of BitIndex i, e.g. SquareOf[7] = 81 (h1).
extern std::int32_t SquareOf[64];
// BitMask[i]: the set {i}; NotMask[i]: its complement.
extern Bitboard BitMask[64];
extern Bitboard NotMask[64];
// KingsApart[a - 11][b - 11]: 0 when a and b are the same board square or a
// king step apart, 1 otherwise. Use KingsApartAt(a, b).
extern std::uint8_t KingsApart[78][78];
// Rook steps, bishop steps, knight jumps; kings and queens use 0..7.
extern const std::int32_t Directions[16];

inline const MailboxEntry& Mailbox(int sq) { return MailboxTable[sq - kMailboxLow]; }
inline bool OnBoard(int sq) { return Mailbox(sq).onBoard != 0; }
inline int BitOf(int sq) { return Mailbox(sq).bitIndex; }
inline bool KingsApartAt(int a, int b) { return KingsApart[a - 11][b - 11] != 0; }

// Index of the lowest member of a non-empty set: BitScan({a1, h8}) = 0.
inline int BitScan(Bitboard set) {
  auto low = static_cast<std::uint32_t>(set);
  if (low != 0) return __builtin_ctz(low);
  return 32 + __builtin_ctz(static_cast<std::uint32_t>(set >> 32));
}
inline void SetBit(Bitboard& set, int i) { set |= Bitboard{1} << i; }

// File and rank (1..8) of a BitIndex square.
constexpr int FileOf(int i) { return (i & 7) + 1; }
constexpr int RankOf(int i) { return (i >> 3) + 1; }
constexpr int SquareAt(int file, int rank) { return (rank - 1) * 8 + (file - 1); }
inline constexpr Bitboard Rank1Mask = 0x00000000000000FFull;
inline constexpr Bitboard Rank8Mask = 0xFF00000000000000ull;

// Walks a set lowest square first: ForEachSquare(set, [](int sq) {...}).
template <class F>
inline void ForEachSquare(Bitboard set, F&& visit) {
  while (set) {
    int i = BitScan(set);
    visit(i);
    set &= set - 1;
  }
}

// The board tables alone (the probing library needs no more, with the
// numbering tables).
void PrepareBoardTables();
// Everything the generator reads: the board, the numbering, the attack sets
// and the raw cell tables.
void PrepareTables();
