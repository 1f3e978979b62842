// Helpers shared by the ending families.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "endings/retro.h"
#include "index/catalogue.h"
#include "movegen/fastsets.h"
#include "movegen/pawnsets.h"
#include "prepares/cells.h"
#include "prepares/log.h"
#include "prepares/numbering.h"

struct Men4 {
  int wk, bk, m3, m4;
};
inline Men4 Decode4(std::uint32_t i) {
  return {static_cast<int>(i >> 18), static_cast<int>(i >> 12 & 63), static_cast<int>(i >> 6 & 63),
          static_cast<int>(i & 63)};
}
struct Men3 {
  int wk, bk, m3;
};
inline Men3 Decode3(std::uint32_t i) {
  return {static_cast<int>(i >> 12), static_cast<int>(i >> 6 & 63), static_cast<int>(i & 63)};
}

inline Bitboard Bit(int sq) { return BitMask[sq]; }

// The letter of a piece in ending names: Q R B N.
inline char ManLetter(PieceKind m) { return "QRBN"[static_cast<int>(m)]; }

// The pieces a pawn becomes in the full-chess endings (KQPK ... KPPK), in
// PieceKind order.
inline constexpr PieceKind kPromotionMen[] = {PieceKind::Queen, PieceKind::Rook, PieceKind::Bishop, PieceKind::Knight};

// The Black-to-move tables a White promotion leads to, by the new piece in
// PieceKind order (the two-piece endings for KxPK, their promotion ranks for KPPK).
struct PromotionTables {
  const Cell* byPiece[4];
};

// White to move in check: with no move it is mated (CellCaptured, not won
// for White); a cell that cannot arise stays illegal.
inline void ScoreWhiteInCheck(Cell& w, bool whiteHasAMove) {
  if (!whiteHasAMove && w != CellIllegal) w = CellCaptured;
}

// Whether some member of the set satisfies pred, lowest square first.
template <class Pred>
inline bool AnySquare(Bitboard set, Pred&& pred) {
  while (set) {
    if (pred(BitScan(set))) return true;
    set &= set - 1;
  }
  return false;
}

// A value read from a smaller ending: 0 there is no win here either.
inline Cell OrCaptured(Cell v) { return v == 0 ? CellCaptured : v; }

// Black to move after Black's last man was taken, White's piece on `piece`:
// KQK or KRK from their kept tables; a lone bishop or knight cannot mate.
template <PieceKind White>
inline Cell AfterBlackManTaken(int wk, int bk, int piece) {
  if constexpr (White == PieceKind::Queen) return OrCaptured(KqkBtmCopy[ThreeIndex(wk, bk, piece)]);
  if constexpr (White == PieceKind::Rook) return OrCaptured(KrkBtmCopy[ThreeIndex(wk, bk, piece)]);
  (void)wk, (void)bk, (void)piece;
  return CellCaptured;
}

// Moves of a Black piece from `from`: rays ending before `excluded` and on
// `stop` (included); a knight's eight jumps.
template <PieceKind M>
inline Bitboard BlackPieceMoves(int from, Bitboard excluded, Bitboard stop) {
  if constexpr (M == PieceKind::Knight) {
    (void)excluded;
    (void)stop;
    return fast::Knight[from];
  } else {
    return fast::AttacksExcl<M>(from, excluded, stop);
  }
}

struct SetupCounts {
  std::uint64_t mates = 0;
  std::uint64_t stalemates = 0;

  // Black to move has no legal move in a cell standing for `weight`
  // placements: checkmated in check, else stalemated. A cell that cannot
  // arise stays illegal.
  void NoBlackMove(Cell& b, bool inCheck, std::uint32_t weight) {
    if (b == CellIllegal) return;
    if (inCheck) {
      b = CellMated;
      mates += weight;
    } else {
      b = CellStalemate;
      stalemates += weight;
    }
  }
};

// Both cells of `count` placements from `first` on cannot arise.
inline void BothIllegal(std::uint32_t first, std::uint32_t count) {
  std::memset(four::WtmTable + first, CellIllegal, count);
  std::memset(four::BtmTable + first, CellIllegal, count);
}

// The king pairs of a four-men setup: visit(wk, bk, kings) for each pair of
// the ending's fold whose kings stand apart (`kings`: the index of its first
// cell); every cell of a pair side by side cannot arise.
template <class Rules, class Visit>
inline void ForEachApartKings(Visit&& visit) {
  for (Bitboard set = Rules::kWhiteKingKept; set; set &= set - 1) {
    const int wk = __builtin_ctzll(set);
    for (int bk = 0; bk < 64; ++bk) {
      const std::uint32_t kings = FourIndex(wk, bk, 0, 0);
      if (!fast::Apart(wk, bk)) {
        BothIllegal(kings, kTwoMenPlacements);
        continue;
      }
      visit(wk, bk, kings);
    }
  }
}

// The rows of a four-men setup whose third man is White's pawn: visit(wk,
// bk, p, row) for each pawn square of each king pair of the fold (`row`: the
// first of the 64 cells of the fourth man's squares). A pawn on the White
// king or on rank 1 cannot arise.
template <class Rules, class Visit>
inline void ForEachWhitePawnRow(Visit&& visit) {
  ForEachApartKings<Rules>([&](int wk, int bk, std::uint32_t kings) {
    for (int p = 0; p < 64; ++p) {
      const std::uint32_t row = kings | static_cast<std::uint32_t>(p) << 6;
      if (p == wk || RankOf(p) == 1)
        BothIllegal(row, 64);
      else
        visit(wk, bk, p, row);
    }
  });
}

// A row of a four-men setup: the 64 cells of the last man's squares from
// `row`. Every square but those of `own` holds the row's usual cells (White
// to move illegal when Black is in check, else 0; Black to move 0);
// setCell(sq) sets up each square of `own` on its own.
template <class SetCell>
inline void SetUpRow(std::uint32_t row, bool blackInCheck, Bitboard own, SetCell&& setCell) {
  std::memset(four::WtmTable + row, blackInCheck ? CellIllegal : 0, 64);
  std::memset(four::BtmTable + row, 0, 64);
  for (; own; own &= own - 1) setCell(__builtin_ctzll(own));
}

// The squares of Black's last man that may leave the Black king no step,
// `steps` being its steps with that man elsewhere: every square when it has
// none, its one step when it has one.
inline Bitboard SquaresLeavingNoStep(Bitboard steps) {
  if (steps & (steps - 1)) return 0;
  return steps ? steps : ~Bitboard{0};
}

// The setup pass's closing line; the mates drive the first White pass.
inline void FinishSetup(const SetupCounts& counts) {
  LogLine("Mates- " + std::to_string(counts.mates) + " StaleMates- " + std::to_string(counts.stalemates));
  NewBtmCount = static_cast<std::uint32_t>(counts.mates);
}

// The raw tables of an ending and where the men stand in a cell index. The
// moves of one man are read as one word of a bitmap laid out by "everything
// but that man" (ByBlackKing, ByWhiteKing, ByThird): the 64 cells that
// differ only in its square share a word.
// out[j] bit i = in[i] bit j: a 64 x 64 bit matrix transposed.
inline void Transpose64(const std::uint64_t* in, std::uint64_t* out) {
  std::uint64_t m[64];
  for (int i = 0; i < 64; ++i) m[i] = in[i];
  std::uint64_t mask = 0x00000000FFFFFFFFull;
  for (int width = 32; width != 0; width >>= 1, mask ^= mask << width) {
    for (int k = 0; k < 64; k = (k + width + 1) & ~width) {
      const std::uint64_t t = ((m[k] >> width) ^ m[k + width]) & mask;
      m[k] ^= t << width;
      m[k + width] ^= t;
    }
  }
  for (int i = 0; i < 64; ++i) out[i] = m[i];
}

template <Fold F>
struct FourMenTables {
  static constexpr Fold kFold = F;
  static constexpr std::uint32_t kCells = kFourMenCells;
  static Cell* Wtm() { return four::WtmTable; }
  static Cell* Btm() { return four::BtmTable; }
  static int WhiteKing(std::uint32_t i) { return static_cast<int>(i >> 18); }
  static int BlackKing(std::uint32_t i) { return static_cast<int>(i >> 12 & 63); }
  static std::uint32_t WithBlackKing(std::uint32_t i, int bk) {
    return (i & ~(63u << 12)) | static_cast<std::uint32_t>(bk) << 12;
  }
  static std::uint32_t ByBlackKing(std::uint32_t i) { return (i >> 18) << 12 | (i & 4095); }
  // The White king of a word of the ByBlackKing layout.
  static int WhiteKingOfKingWord(std::uint32_t word) { return static_cast<int>(word >> 12); }
  // The cell of a word of the ByBlackKing layout with the Black king on bk.
  static std::uint32_t CellOfKingWord(std::uint32_t word, int bk) {
    return (word >> 12) << 18 | static_cast<std::uint32_t>(bk) << 12 | (word & 4095);
  }
  static std::uint32_t WithWhiteKing(std::uint32_t i, int wk) {
    return (i & ((1u << 18) - 1)) | static_cast<std::uint32_t>(wk) << 18;
  }
  static std::uint32_t ByWhiteKing(std::uint32_t i) { return i & ((1u << 18) - 1); }
  static int Third(std::uint32_t i) { return static_cast<int>(i >> 6 & 63); }
  static std::uint32_t WithThird(std::uint32_t i, int m) {
    return (i & ~(63u << 6)) | static_cast<std::uint32_t>(m) << 6;
  }
  static std::uint32_t ByThird(std::uint32_t i) { return (i >> 12) << 6 | (i & 63); }
  static std::uint32_t WithFourth(std::uint32_t i, int m) { return (i & ~63u) | static_cast<std::uint32_t>(m); }

  // The White king's squares in the fold (no other man's move leaves it).
  static constexpr Bitboard kWhiteKingKept = F == Fold::KingTriangle      ? TriangleMask
                                             : F == Fold::KingOnFilesAToD ? FilesAToD
                                                                          : ~Bitboard{0};

  static bool InFold(std::uint32_t i) { return kWhiteKingKept >> WhiteKing(i) & 1; }
  // The cell of the fold that stands for the placement i.
  static std::uint32_t Canonical(std::uint32_t i) {
    if constexpr (F == Fold::KingTriangle) return TriangleFoldCell(i, SymmetryKind);
    if constexpr (F == Fold::KingOnFilesAToD) return FileFoldCell(i);
    return i;
  }
  static std::uint32_t Image(std::uint32_t i, int kind) { return FourMenImage(i, kind); }
  // The other cell of the fold for the same position, or i itself.
  static std::uint32_t Twin(std::uint32_t i) {
    if constexpr (F == Fold::KingTriangle)
      if (DiagonalMask >> WhiteKing(i) & 1) return Image(i, 1);
    return i;
  }
  // How many raw placements the cell i of the fold stands for.
  static std::uint32_t Weight(std::uint32_t i) {
    if constexpr (F == Fold::KingTriangle) return DiagonalMask >> WhiteKing(i) & 1 ? 4 : 8;
    if constexpr (F == Fold::KingOnFilesAToD) return (void)i, 2;
    return (void)i, 1;
  }
  // Visits the words (64 cells, the fourth man's squares) holding cells of
  // the fold as ranges [begin, end) of word numbers: kTwoMenPlacements words a White king square.
  template <class Visit>
  static void ForEachFoldRange(Visit&& visit) {
    for (Bitboard set = kWhiteKingKept; set; set &= set - 1) {
      const std::uint32_t wk = static_cast<std::uint32_t>(__builtin_ctzll(set));
      visit(wk << 12, (wk + 1) << 12);
    }
  }

  // The By... layouts of a bitmap in the table's own layout (word i >> 6),
  // for the words of the fold. word(w) reads a word of the source, put(w,
  // value) writes one of the result.
  template <class Word, class Put>
  static void ByBlackKingOf(Word word, Put put) {
    std::uint64_t in[64], out[64];
    for (std::uint32_t wk = 0; wk < 64; ++wk) {
      if (!(kWhiteKingKept >> wk & 1)) continue;
      for (std::uint32_t m3 = 0; m3 < 64; ++m3) {
        for (std::uint32_t bk = 0; bk < 64; ++bk) in[bk] = word(wk << 12 | bk << 6 | m3);
        Transpose64(in, out);
        for (std::uint32_t m4 = 0; m4 < 64; ++m4) put(wk << 12 | m3 << 6 | m4, out[m4]);
      }
    }
  }
  template <class Word, class Put>
  static void ByWhiteKingOf(Word word, Put put) {
    std::uint64_t in[64], out[64];
    for (std::uint32_t bk = 0; bk < 64; ++bk)
      for (std::uint32_t m3 = 0; m3 < 64; ++m3) {
        for (std::uint32_t wk = 0; wk < 64; ++wk) in[wk] = kWhiteKingKept >> wk & 1 ? word(wk << 12 | bk << 6 | m3) : 0;
        Transpose64(in, out);
        for (std::uint32_t m4 = 0; m4 < 64; ++m4) put(bk << 12 | m3 << 6 | m4, out[m4]);
      }
  }
  template <class Word, class Put>
  static void ByThirdOf(Word word, Put put) {
    std::uint64_t in[64], out[64];
    for (std::uint32_t kings = 0; kings < kTwoMenPlacements; ++kings) {
      if (!(kWhiteKingKept >> (kings >> 6) & 1)) continue;
      for (std::uint32_t m3 = 0; m3 < 64; ++m3) in[m3] = word(kings << 6 | m3);
      Transpose64(in, out);
      for (std::uint32_t m4 = 0; m4 < 64; ++m4) put(kings << 6 | m4, out[m4]);
    }
  }
};
struct ThreeMenTables {
  static constexpr Fold kFold = Fold::None;
  static constexpr std::uint32_t kCells = kThreeMenCells;
  static Cell* Wtm() { return three::WtmTable; }
  static Cell* Btm() { return three::BtmTable; }
  static int WhiteKing(std::uint32_t i) { return static_cast<int>(i >> 12); }
  static int BlackKing(std::uint32_t i) { return static_cast<int>(i >> 6 & 63); }
  static std::uint32_t WithBlackKing(std::uint32_t i, int bk) {
    return (i & ~(63u << 6)) | static_cast<std::uint32_t>(bk) << 6;
  }
  static std::uint32_t ByBlackKing(std::uint32_t i) { return (i >> 12) << 6 | (i & 63); }
  static int WhiteKingOfKingWord(std::uint32_t word) { return static_cast<int>(word >> 6); }
  static std::uint32_t CellOfKingWord(std::uint32_t word, int bk) {
    return (word >> 6) << 12 | static_cast<std::uint32_t>(bk) << 6 | (word & 63);
  }
  static std::uint32_t WithWhiteKing(std::uint32_t i, int wk) {
    return (i & 4095) | static_cast<std::uint32_t>(wk) << 12;
  }
  static std::uint32_t ByWhiteKing(std::uint32_t i) { return i & 4095; }
  static int Third(std::uint32_t i) { return static_cast<int>(i & 63); }
  static std::uint32_t WithThird(std::uint32_t i, int m) { return (i & ~63u) | static_cast<std::uint32_t>(m); }
  static std::uint32_t ByThird(std::uint32_t i) { return i >> 6; }

  static constexpr Bitboard kWhiteKingKept = ~Bitboard{0};
  static std::uint32_t Canonical(std::uint32_t i) { return i; }
  static std::uint32_t Twin(std::uint32_t i) { return i; }
  static std::uint32_t Weight(std::uint32_t) { return 1; }
  static std::uint32_t WithFourth(std::uint32_t i, int) { return i; }
  template <class Visit>
  static void ForEachFoldRange(Visit&& visit) {
    visit(0u, kCells / 64);
  }

  template <class Word, class Put>
  static void ByBlackKingOf(Word word, Put put) {
    std::uint64_t in[64], out[64];
    for (std::uint32_t wk = 0; wk < 64; ++wk) {
      for (std::uint32_t bk = 0; bk < 64; ++bk) in[bk] = word(wk << 6 | bk);
      Transpose64(in, out);
      for (std::uint32_t m = 0; m < 64; ++m) put(wk << 6 | m, out[m]);
    }
  }
  template <class Word, class Put>
  static void ByWhiteKingOf(Word word, Put put) {
    std::uint64_t in[64], out[64];
    for (std::uint32_t bk = 0; bk < 64; ++bk) {
      for (std::uint32_t wk = 0; wk < 64; ++wk) in[wk] = word(wk << 6 | bk);
      Transpose64(in, out);
      for (std::uint32_t m = 0; m < 64; ++m) put(bk << 6 | m, out[m]);
    }
  }
  template <class Word, class Put>
  static void ByThirdOf(Word word, Put put) {
    for (std::uint32_t w = 0; w < kTwoMenPlacements; ++w) put(w, word(w));
  }
};

// Black's men besides the king, for the rules types: the fourth man's moves
// and un-moves (the same squares for a piece; forward and back for a pawn).
struct NoBlackMan {
  static constexpr bool kHasBlackMan = false;
  static Bitboard BlackManMoves(std::uint32_t) { return 0; }
  static Bitboard BlackManUnmoves(std::uint32_t) { return 0; }
};

template <PieceKind Black>
struct BlackPieceFourth {
  static constexpr bool kHasBlackMan = true;
  static Bitboard BlackManMoves(std::uint32_t i) {
    const auto [wk, bk, m3, m4] = Decode4(i);
    return BlackPieceMoves<Black>(m4, Bit(wk) | Bit(bk), Bit(m3));
  }
  static Bitboard BlackManUnmoves(std::uint32_t i) { return BlackManMoves(i); }
};

struct BlackPawnFourth {
  static constexpr bool kHasBlackMan = true;
  static Bitboard BlackManMoves(std::uint32_t i) {
    const auto [wk, bk, m3, m4] = Decode4(i);
    return fast::BlackPawnMoves(m4, Bit(wk) | Bit(bk), Bit(m3));
  }
  static Bitboard BlackManUnmoves(std::uint32_t i) {
    const auto [wk, bk, m3, m4] = Decode4(i);
    return fast::BlackPawnUnmoves(m4, Bit(wk) | Bit(bk), Bit(m3));
  }
};
