// The layout of NAME.qtb (docs/formats.md), shared by the engine's writer
// and the probing library's reader.
#pragma once
#include <cstdint>

namespace engine {

// The value of a position for the side to move, one byte:
//   0         a draw (while solving: not decided yet), or a number that
//             stands for no position (IsPosition tells)
//   1..127    the side to move mates in that many of its moves
//   128 + n   the side to move is mated in n moves of the other side
//             (128: it is checkmated; 255: mated in 127, as in KPPKP)
using Value = std::uint8_t;
inline constexpr Value kDraw = 0;
inline constexpr Value kNoPosition = 0;
inline constexpr Value kMaxWin = 127;
inline constexpr Value kLost = 128;
// The deepest loss a cell holds: mated in 127 moves (255).
inline constexpr int kMaxLoss = 255 - kLost;
inline constexpr bool IsWin(Value v) { return v >= 1 && v <= kMaxWin; }
inline constexpr bool IsLoss(Value v) { return v >= kLost; }

// What a move is worth to the side that makes it, from the value of the
// position it leads to for the other side (a loss in 127 there would be a
// win in 128, past what a cell holds: the callers' tables have none).
inline constexpr Value MoverValue(Value after) {
  if (IsLoss(after)) return static_cast<Value>(after - kLost + 1);
  if (IsWin(after)) return static_cast<Value>(kLost + after);
  return kDraw;
}

// The better of two values for the side to move: the quicker win, a draw,
// the longer loss.
inline constexpr Value Better(Value a, Value b) {
  auto score = [](Value v) { return IsWin(v) ? 1000 - v : IsLoss(v) ? -1000 + (v - kLost) : 0; };
  return score(a) >= score(b) ? a : b;
}

inline constexpr char kFileMagic[8] = {'Q', 'O', 'R', 'V', 'T', 'B', '\r', '\n'};
// 5: the checksum of the cells taken eight at a time; 4: each side's
// cells in an order of the number's digits the header gives; 3: blocks of any power of two the header gives (written with 4,096;
// first with 16,384; 2 and 1 had blocks of 65,536); 2: a number of no position holds 0 (1 held 255, which left no
// room for a loss in 127; its files are read with 255 as no position).
inline constexpr std::uint32_t kFormatVersion = 5;
// 6: a compact file, holding one side to move (the header's `sides`); the
// other side's values are its moves' (quorvane-tb compact). Full files stay
// version 5.
inline constexpr std::uint32_t kOneSideVersion = 6;
// The positions of a block as written: small enough that a probe decodes
// its block in a few microseconds (16,384 took 12-30, for 5% less on disk).
inline constexpr std::uint32_t kBlockCells = 1 << 12;
// Readers take blocks of any power of two from kSmallestBlockCells to
// kLargestBlockCells positions (older files have 65,536).
inline constexpr std::uint32_t kSmallestBlockCells = 1 << 10;
inline constexpr std::uint32_t kLargestBlockCells = 1 << 16;
inline constexpr bool ReadableVersion(std::uint32_t v) { return v >= 1 && v <= kOneSideVersion; }
inline constexpr bool ReadableBlockCells(std::uint32_t n) {
  return n >= kSmallestBlockCells && n <= kLargestBlockCells && (n & (n - 1)) == 0;
}
// The numbering of the cells (engine/numbering.h): 2 since men alike are
// numbered on ascending squares (1 numbered every order of them).
inline constexpr std::uint32_t kNumbering = 2;

// The header, little-endian, 128 bytes.
struct FileHeader {
  char magic[8];
  std::uint32_t version;
  std::uint32_t men;
  char material[8];          // "KQRKR", NUL-padded
  std::uint32_t numbering;   // kNumbering: the White king in a1-d1-d4, the diagonal folded, men alike once
  std::uint32_t blockCells;  // positions a block
  std::uint64_t positions;   // numbers a side (10 x 64^(men-1))
  std::uint64_t blocks;      // blocks a side
  std::uint64_t wins[2], losses[2], draws[2];  // by the side to move
  std::uint64_t checksum;                      // FNV-1a of the cells, White's then Black's (engine/tablefile.cpp)
  // Since version 4: each side's order of the number's digits in the file,
  // slowest first (engine/cellorder.h); 0 1 2 ... before.
  std::uint8_t order[2][8];
  // Since version 6: the sides to move the file holds, bit 0 White's, bit 1
  // Black's (0 before: both).
  std::uint8_t sides;
  std::uint8_t reserved[7];
};
static_assert(sizeof(FileHeader) == 128, "the header is 128 bytes");

inline constexpr std::uint8_t kBothSides = 3;
// The sides to move a file holds (bit 0 White's, bit 1 Black's); 0 for a
// header that names none or more than both.
inline constexpr std::uint8_t HeldSides(const FileHeader& h) {
  if (h.version < kOneSideVersion) return kBothSides;
  return h.sides >= 1 && h.sides <= kBothSides ? h.sides : 0;
}
inline constexpr std::uint64_t HeldSideCount(const FileHeader& h) {
  const std::uint8_t held = HeldSides(h);
  return (held & 1) + (held >> 1 & 1);
}
// Where side s's blocks begin among the file's: White's first when held.
inline constexpr std::uint64_t FirstBlockOf(const FileHeader& h, int side) {
  return side == 1 && (HeldSides(h) & 1) ? h.blocks : 0;
}

// After the header: the offsets (uint64, from the file's start) of the
// compressed blocks of each side held, White to move's then Black's, and
// of their end.
inline std::uint64_t BlockIndexEnd(const FileHeader& h) {
  return sizeof h + (HeldSideCount(h) * h.blocks + 1) * sizeof(std::uint64_t);
}

}  // namespace engine
