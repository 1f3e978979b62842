// The catalogue of our endings: names, file layouts and sizes. The writers,
// the probing library and the tools all read it from here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Kings stand in 462 pairs up to the eight symmetries (the White king in the
// triangle a1-d1-d4) and in 3612 pairs up to the left-right mirror (pawn
// files); a pawn has 24 slots (files a-d, ranks 2-7).
constexpr int kPiecelessPairs = 462;
// The placements of two men on the 64 squares (a king pair, or the third
// and fourth man): 4096.
constexpr std::uint32_t kTwoMenPlacements = 64 * 64;
constexpr int kPawnPairs = 3612;
constexpr int kPawnSlots = 24;

constexpr std::uint32_t kThreeMenFileCells = kPiecelessPairs * 64;                  // 29568
constexpr std::uint32_t kPiecelessFileCells = kPiecelessPairs * kTwoMenPlacements;  // 1892352
constexpr std::uint32_t kKpkFileCells = kPawnSlots * kPawnPairs;                    // 86688
constexpr std::uint32_t kPawnBlockCells = kPawnPairs * 64;                          // 231168
constexpr std::uint32_t kPawnFileCells = kPawnSlots * kPawnBlockCells;              // 5548032

// How an ending's full table is laid out (the offsets of PiecelessIndex and
// PawnIndex, three-men tables taking one man fewer).
enum class Layout {
  ThreeMen,   // KQK, KRK: king pair x third man
  FourMen,    // pieceless four men: king pair x third man x fourth man
  Kpk,        // pawn slot x king pair
  WhitePawn,  // keyed by the White pawn: pawn slot x king pair x Black's man
  BlackPawn,  // keyed by the Black pawn: pawn slot x king pair x White's man
};

constexpr std::uint32_t FileCells(Layout layout) {
  switch (layout) {
    case Layout::ThreeMen: return kThreeMenFileCells;
    case Layout::FourMen: return kPiecelessFileCells;
    case Layout::Kpk: return kKpkFileCells;
    case Layout::WhitePawn:
    case Layout::BlackPawn: return kPawnFileCells;
  }
  return 0;
}

// The blocks a walk over a full table is split into: king pairs, or pawn
// slots x king pairs.
constexpr std::uint32_t BlockCount(Layout layout) {
  return layout == Layout::ThreeMen || layout == Layout::FourMen ? kPiecelessPairs : kPawnSlots * kPawnPairs;
}

// The bitbases written beside the full tables.
enum class Bitbases {
  None,    // the three-men endings and KPK
  Whole,   // NAME.BBW, NAME.BBB
  Halves,  // pawn endings: NAMEAB.BBW/BBB (pawn on files a-b), NAMECD.BBW/BBB (c-d)
};

struct EndingInfo {
  const char* name;  // White's men first: "KQKR", "KBNK", "KRKP"
  Layout layout;
  std::uint32_t fileSize;  // bytes of each full table (FTW, FTB)
  Bitbases bitbases;
  bool withAll = false;  // built only by `quorvane --all`
};

inline constexpr EndingInfo kEndings[] = {
    {"KQK", Layout::ThreeMen, kThreeMenFileCells, Bitbases::None},
    {"KRK", Layout::ThreeMen, kThreeMenFileCells, Bitbases::None},
    {"KQKQ", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole},
    {"KQKR", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole},
    {"KQKB", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole},
    {"KQKN", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole},
    {"KRKQ", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole},
    {"KRKR", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole},
    {"KRKB", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole},
    {"KRKN", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole},
    {"KBBK", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole},
    {"KBNK", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole},
    {"KPK", Layout::Kpk, kKpkFileCells, Bitbases::None},
    {"KPKN", Layout::WhitePawn, kPawnFileCells, Bitbases::Halves},
    {"KPKB", Layout::WhitePawn, kPawnFileCells, Bitbases::Halves},
    {"KPKR", Layout::WhitePawn, kPawnFileCells, Bitbases::Halves},
    {"KPKQ", Layout::WhitePawn, kPawnFileCells, Bitbases::Halves},
    {"KRKP", Layout::BlackPawn, kPawnFileCells, Bitbases::Halves},
    {"KQKP", Layout::BlackPawn, kPawnFileCells, Bitbases::Halves},
    {"KPKP", Layout::WhitePawn, kPawnFileCells, Bitbases::Whole},
    // The colour-swapped twins of the materials above with one man a side,
    // built by `quorvane --all`: a White minor piece against a Black man.
    {"KBKQ", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KBKR", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KBKB", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KBKN", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KNKQ", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KNKR", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KNKB", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KNKN", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KBKP", Layout::BlackPawn, kPawnFileCells, Bitbases::Whole, true},
    {"KNKP", Layout::BlackPawn, kPawnFileCells, Bitbases::Whole, true},
    // Two White pieces against the bare king, also built by `quorvane --all`
    // (the piece named first is the third man; two alike are stored in both
    // orders, as in KBBK).
    {"KQQK", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KQRK", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KQBK", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KQNK", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KRRK", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KRBK", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KRNK", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    {"KNNK", Layout::FourMen, kPiecelessFileCells, Bitbases::Whole, true},
    // A piece and a pawn against the bare king (`quorvane --all`): the pawn
    // keyed, the piece the other man.
    {"KQPK", Layout::WhitePawn, kPawnFileCells, Bitbases::Whole, true},
    {"KRPK", Layout::WhitePawn, kPawnFileCells, Bitbases::Whole, true},
    {"KBPK", Layout::WhitePawn, kPawnFileCells, Bitbases::Whole, true},
    {"KNPK", Layout::WhitePawn, kPawnFileCells, Bitbases::Whole, true},
    // Two pawns: one keyed, the other the other man; stored in both orders.
    {"KPPK", Layout::WhitePawn, kPawnFileCells, Bitbases::Whole, true},
};
inline constexpr std::size_t kEndingCount = std::size(kEndings);

// The catalogue entry of an ending by name; nullptr for any other name.
constexpr const EndingInfo* FindEndingNamed(std::string_view name) {
  for (const EndingInfo& e : kEndings)
    if (name == e.name) return &e;
  return nullptr;
}
