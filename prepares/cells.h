// Cell codes and the raw tables the generators fill: one byte per placement
// of the men on the 64 squares and side to move.
#pragma once
#include <cstddef>
#include <cstdint>

using Cell = std::uint8_t;

// 0: not (yet) won for White; 1..122: White mates in that many moves.
constexpr Cell CellMaxDepth = 122;
constexpr Cell CellCaptured = 123;   // not won: a capture left White unable to win
constexpr Cell CellEscape = 124;     // inside a Black pass only
constexpr Cell CellStalemate = 125;  // Black to move is stalemated
constexpr Cell CellMated = 126;      // Black to move is checkmated
constexpr Cell CellIllegal = 127;    // the placement cannot arise

inline constexpr bool IsDepth(Cell c) { return c >= 1 && c <= CellMaxDepth; }
// The bitbase bit of a cell: a depth, 124 or 126.
inline constexpr bool BitbaseBit(Cell c) {
  return !(c == 0 || c == CellCaptured || c == CellStalemate || c == CellIllegal);
}

constexpr std::size_t kThreeMenCells = 64 * 64 * 64;
constexpr std::size_t kFourMenCells = 64 * 64 * 64 * 64;

// Index of a placement, men as BitIndex squares: wk, bk, third, (fourth).
constexpr std::uint32_t ThreeIndex(int wk, int bk, int m3) {
  return static_cast<std::uint32_t>(wk << 12 | bk << 6 | m3);
}
constexpr std::uint32_t FourIndex(int wk, int bk, int m3, int m4) {
  return static_cast<std::uint32_t>(wk << 18 | bk << 12 | m3 << 6 | m4);
}

namespace three {
extern Cell WtmTable[kThreeMenCells];
extern Cell BtmTable[kThreeMenCells];
}  // namespace three
namespace four {
extern Cell WtmTable[kFourMenCells];
extern Cell BtmTable[kFourMenCells];
}  // namespace four

// The kept Black-to-move results of KQK, KRK and KPK (three-men layout).
extern Cell KqkBtmCopy[kThreeMenCells];
extern Cell KrkBtmCopy[kThreeMenCells];
// The White-to-move results of KQK and KRK, for the two-piece endings where
// the Black king takes one of White's pieces.
extern Cell KqkWtmCopy[kThreeMenCells];
extern Cell KrkWtmCopy[kThreeMenCells];
extern Cell KpkWtmCopy[kThreeMenCells];  // and of KPK, where a piece beside a pawn is taken
extern Cell KpkBtmCopy[kThreeMenCells];

// Static scratch storage shared in time: while an ending is solved the
// retrograde passes keep their bitmaps here; afterwards the writers assemble
// the files here. 16 MiB, aligned for huge pages.
constexpr std::size_t kScratchWords = (std::size_t{16} << 20) / 8;
extern std::uint64_t ScratchWords[kScratchWords];
inline std::uint8_t* ScratchBytes() { return reinterpret_cast<std::uint8_t*>(ScratchWords); }

// Asks the kernel to back a 2 MiB-aligned area with huge pages.
void AdviseHugePages(void* start, std::size_t bytes);
// Called by PrepareTables before the raw tables are first touched.
void PrepareCellTables();

// Drives the retrograde loop: mates after the setup, new Black depths after
// each Black pass.
extern std::uint32_t NewBtmCount;
