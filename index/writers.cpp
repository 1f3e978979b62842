/*
 * Copies the raw tables of a solved ending into the folded order that the index functions compute,
 * packs bitbase bits from the same cells, and writes the files. WriteEndingFiles looks the ending
 * up, and its layout picks one path: a visitor walks the king pairs, the cells go into buffers,
 * and WriteTableFile saves them. The raw tables must still hold this ending's cells when it is
 * called.
 */
#include "index/writers.h"

#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "index/index.h"
#include "prepares/cells.h"
#include "prepares/files.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

// Twelve pawn slots, two files of six ranks, times 3612 king pairs times 8 bytes, one bit for each
// square of the last man.
constexpr std::size_t kPawnHalfBits = 12 * kPawnPairs * 8;  // 346752

// Buffers of the four-men writers, reused by every ending: static scratch
// storage, free once the passes of an ending are over.
std::uint8_t* const fourFtw = ScratchBytes();
std::uint8_t* const fourFtb = fourFtw + kPiecelessFileCells;
std::uint8_t* const fourBbw = fourFtb + kPiecelessFileCells;
std::uint8_t* const fourBbb = fourBbw + kPiecelessFileCells / 8;
// Starts at the same address as fourFtw: filling one layout overwrites the other, so a layout must
// be written out before the other is filled.
std::uint8_t* const pawnFtw = ScratchBytes();
std::uint8_t* const pawnFtb = pawnFtw + kPawnFileCells;
std::uint8_t* const pawnBitsW[2] = {pawnFtb + kPawnFileCells, pawnFtb + kPawnFileCells + kPawnHalfBits};
std::uint8_t* const pawnBitsB[2] = {pawnFtb + kPawnFileCells + 2 * kPawnHalfBits,
                                    pawnFtb + kPawnFileCells + 3 * kPawnHalfBits};
static_assert(2 * kPawnFileCells + 4 * kPawnHalfBits <= kScratchWords * 8);

Bytes Part(const std::uint8_t* start, std::size_t size) { return Bytes(start, size); }

// The bitbase bits of eight cells read as one word, the first cell in bit
// 0: set for every cell but 0, CellCaptured, CellStalemate and CellIllegal
// (cells are below 128).
inline std::uint8_t BitbaseByte(std::uint64_t cells) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, low7 = 0x7F7F7F7F7F7F7F7Full;
  // Adding 127 to the low seven bits carries into the high bit unless they are all 0. The sum is
  // at most 254, so nothing spills into the next byte.
  auto zeroBytes = [](std::uint64_t v) { return ~(((v & low7) + low7) | v | low7); };  // high bit of each 0 byte
  // The XOR turns a byte equal to the given code into 0, so the one zero test serves for all four
  // values.
  const std::uint64_t notBit = zeroBytes(cells) | zeroBytes(cells ^ (ones * CellCaptured)) |
                               zeroBytes(cells ^ (ones * CellStalemate)) | zeroBytes(cells ^ (ones * CellIllegal));
  const std::uint64_t bits = ~notBit & 0x8080808080808080ull;
  // The product moves the flag of byte i from bit 8i to bit 56 + i: byte 3 goes from bit 24 to bit
  // 59, which the last shift makes bit 3.
  return static_cast<std::uint8_t>(((bits >> 7) * 0x0102040810204080ull) >> 56);
}
static_assert(CellCaptured == 123 && CellStalemate == 125 && CellIllegal == 127 && CellEscape == 124);

// Copies one row of 64 cells (last man on a1..h8) and packs its bits.
inline void CopyRow(const Cell* wtm, const Cell* btm, std::uint8_t* ftw, std::uint8_t* ftb, std::uint8_t* bbw,
                    std::uint8_t* bbb) {
  std::memcpy(ftw, wtm, 64);
  std::memcpy(ftb, btm, 64);
  for (int byte = 0; byte < 8; ++byte) {
    std::uint64_t w, b;
    // A little-endian load puts the first cell in the low byte, the order BitbaseByte needs.
    std::memcpy(&w, wtm + byte * 8, 8);
    std::memcpy(&b, btm + byte * 8, 8);
    bbw[byte] = BitbaseByte(w);
    bbb[byte] = BitbaseByte(b);
  }
}

template <class Visit>
void ForEachPiecelessPair(Visit&& visit) {
  for (int wk = 0; wk < 64; ++wk) {
    if (TriangleSlot[wk] == NoIndex) continue;
    for (int bk = 0; bk < 64; ++bk) {
      std::int32_t kp = PiecelessKingPair[TriangleSlot[wk]][bk];
      // Stored pair numbers start at 1; visitors get them from 0, as block numbers.
      if (kp != NoIndex) visit(wk, bk, kp - 1);
    }
  }
}

// Visits every stored pawn position: king pair, pawn slot and square.
template <class Visit>
void ForEachPawnPlacement(Visit&& visit) {
  for (int wk = 0; wk < 64; ++wk)
    for (int bk = 0; bk < 64; ++bk) {
      std::int32_t pp = PawnKingPair[wk][bk];
      if (pp == NoIndex) continue;
      // Slots run up each file in turn: a2 = 0, a7 = 5, b2 = 6, c2 = 12, d7 = 23. They must match
      // PawnSlot, through which PawnIndex finds the cells.
      int s = 0;
      for (int file = 1; file <= 4; ++file)
        for (int rank = 2; rank <= 7; ++rank, ++s) visit(wk, bk, pp - 1, s, SquareAt(file, rank));
    }
}

void WriteThreeMenFiles(const std::string& name, bool withBitbases) {
  constexpr std::size_t cells = kThreeMenFileCells;
  std::vector<std::uint8_t> ftw(cells), ftb(cells), bbw(cells / 8), bbb(cells / 8);
  ForEachPiecelessPair([&](int wk, int bk, int block) {
    std::uint32_t raw = ThreeIndex(wk, bk, 0);
    CopyRow(three::WtmTable + raw, three::BtmTable + raw, &ftw[block * 64], &ftb[block * 64], &bbw[block * 8],
            &bbb[block * 8]);
  });
  WriteTableFile(name + ".FTW", {Bytes(ftw)});
  WriteTableFile(name + ".FTB", {Bytes(ftb)});
  if (withBitbases) {
    WriteTableFile(name + ".BBW", {Bytes(bbw)});
    WriteTableFile(name + ".BBB", {Bytes(bbb)});
  }
}

void WriteFourMenFiles(const std::string& name, bool withBitbases) {
  ForEachPiecelessPair([&](int wk, int bk, int block) {
    for (int m3 = 0; m3 < 64; ++m3) {
      std::uint32_t raw = FourIndex(wk, bk, m3, 0);
      // The same sum as the base in PiecelessRow: block 0 with m3 on a2 (8) starts at 512. The
      // bitbases hold one bit per cell, hence at / 8.
      std::size_t at = static_cast<std::size_t>(block) * kTwoMenPlacements + m3 * 64;
      CopyRow(four::WtmTable + raw, four::BtmTable + raw, fourFtw + at, fourFtb + at, fourBbw + at / 8,
              fourBbb + at / 8);
    }
  });
  WriteTableFile(name + ".FTW", {Part(fourFtw, kPiecelessFileCells)});
  WriteTableFile(name + ".FTB", {Part(fourFtb, kPiecelessFileCells)});
  if (withBitbases) {
    WriteTableFile(name + ".BBW", {Part(fourBbw, kPiecelessFileCells / 8)});
    WriteTableFile(name + ".BBB", {Part(fourBbb, kPiecelessFileCells / 8)});
  }
}

void WriteKpkFiles(const std::string& name) {
  constexpr std::size_t cells = kKpkFileCells;
  std::vector<std::uint8_t> ftw(cells), ftb(cells);
  ForEachPawnPlacement([&](int wk, int bk, int pair, int slot, int pawn) {
    std::uint32_t raw = ThreeIndex(wk, bk, pawn);
    // One cell per placement, slot first: a pawn on c2 with pair 0 lands at 12 * 3612 = 43344.
    // Cells are read at their own squares, without the mirroring of FoldPawnTables.
    ftw[slot * kPawnPairs + pair] = three::WtmTable[raw];
    ftb[slot * kPawnPairs + pair] = three::BtmTable[raw];
  });
  WriteTableFile(name + ".FTW", {Bytes(ftw)});
  WriteTableFile(name + ".FTB", {Bytes(ftb)});
}

// Folds the four-men raw tables of a pawn ending; the pawn is the third man
// (White pawn) or the fourth (Black pawn). The generator solved the cells
// with the White king on files a-d; those with the king on files e-h are
// their mirror images, every man's file reversed (square ^ 7).
void FoldPawnTables(bool pawnIsThird) {
  std::uint8_t row[2][64];
  ForEachPawnPlacement([&](int wk, int bk, int pair, int slot, int pawn) {
    // The XOR with 7 keeps the rank: e1 (4) becomes d1 (3). All four men must take the same one.
    const int mirror = FileOf(wk) <= 4 ? 0 : 7;
    const Cell* wtm = row[0];
    const Cell* btm = row[1];
    if (pawnIsThird) {
      // The last man's row is contiguous; mirrored, each rank's eight cells
      // are read in reverse.
      const std::uint32_t raw = FourIndex(wk ^ mirror, bk ^ mirror, pawn ^ mirror, 0);
      if (!mirror) {
        wtm = four::WtmTable + raw;
        btm = four::BtmTable + raw;
      } else {
        for (int rank = 0; rank < 64; rank += 8) {
          std::uint64_t w, b;
          std::memcpy(&w, four::WtmTable + raw + rank, 8);
          std::memcpy(&b, four::BtmTable + raw + rank, 8);
          // Reversing the bytes swaps file a with h, b with g and so on, a whole rank at once.
          w = __builtin_bswap64(w);
          b = __builtin_bswap64(b);
          std::memcpy(row[0] + rank, &w, 8);
          std::memcpy(row[1] + rank, &b, 8);
        }
      }
    } else {
      // The pawn is the last index here, so neighbouring squares of the other man lie 64 cells
      // apart and the row is gathered cell by cell.
      const std::uint32_t raw = FourIndex(wk ^ mirror, bk ^ mirror, 0, pawn ^ mirror);
      for (int o = 0; o < 64; ++o) {
        const std::uint32_t at = raw + (static_cast<std::uint32_t>(o ^ mirror) << 6);
        row[0][o] = four::WtmTable[at];
        row[1][o] = four::BtmTable[at];
      }
    }
    std::size_t at = static_cast<std::size_t>(slot) * kPawnBlockCells + pair * 64;
    // Each half counts its slots from 0 again. The last row, slot 23 and pair 3611, starts at 11 *
    // 28896 + 28888 = 346744, and its 8 bytes end exactly at kPawnHalfBits.
    std::size_t bits = static_cast<std::size_t>(slot % 12) * (kPawnPairs * 8) + pair * 8;
    int half = slot < 12 ? 0 : 1;
    CopyRow(wtm, btm, pawnFtw + at, pawnFtb + at, pawnBitsW[half] + bits, pawnBitsB[half] + bits);
  });
}

void WritePawnFiles(const std::string& name, bool withBitbases, bool singleBitbase) {
  WriteTableFile(name + ".FTW", {Part(pawnFtw, kPawnFileCells)});
  WriteTableFile(name + ".FTB", {Part(pawnFtb, kPawnFileCells)});
  if (!withBitbases) return;
  if (singleBitbase) {
    WriteTableFile(name + ".BBW", {Part(pawnBitsW[0], kPawnHalfBits), Part(pawnBitsW[1], kPawnHalfBits)});
    WriteTableFile(name + ".BBB", {Part(pawnBitsB[0], kPawnHalfBits), Part(pawnBitsB[1], kPawnHalfBits)});
  } else {
    WriteTableFile(name + "AB.BBW", {Part(pawnBitsW[0], kPawnHalfBits)});
    WriteTableFile(name + "AB.BBB", {Part(pawnBitsB[0], kPawnHalfBits)});
    WriteTableFile(name + "CD.BBW", {Part(pawnBitsW[1], kPawnHalfBits)});
    WriteTableFile(name + "CD.BBB", {Part(pawnBitsB[1], kPawnHalfBits)});
  }
}

}  // namespace

void WriteEndingFiles(const std::string& name) {
  const EndingInfo* ending = FindEndingNamed(name);
  if (!ending) throw std::logic_error("no catalogue entry for the ending " + name);
  const bool bitbases = ending->bitbases != Bitbases::None;
  switch (ending->layout) {
    case Layout::ThreeMen: return WriteThreeMenFiles(name, bitbases);
    case Layout::FourMen: return WriteFourMenFiles(name, bitbases);
    // This layout gets no bitbases, whatever its catalogue entry says.
    case Layout::Kpk: return WriteKpkFiles(name);
    case Layout::WhitePawn:
    case Layout::BlackPawn:
      FoldPawnTables(ending->layout == Layout::WhitePawn);
      // Any value other than None and Whole gives the split AB and CD files.
      return WritePawnFiles(name, bitbases, ending->bitbases == Bitbases::Whole);
  }
}
