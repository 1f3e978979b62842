// A White piece and a White pawn against the bare king: KQPK, KRPK, KBPK,
// KNPK (built by `quorvane --all`). Index: White king, Black king, White
// pawn, White piece. As in chess the pawn promotes to any of the four
// pieces: each leads into a two-piece ending, read back from its file.
#pragma once
#include <string>

#include "endings/common.h"
#include "endings/driving.h"
#include "endings/kpkrules.h"
#include "endings/pawnpiece.h"
#include "endings/retro.h"
#include "endings/twopieces.h"
#include "index/index.h"

template <PieceKind Piece>
struct PieceAndPawnRules : FourMenTables<Fold::KingOnFilesAToD>, NoBlackMan {
  static constexpr LoopRule kLoop = LoopRule::Full;
  static constexpr bool kLoadedWtmDepths = true;  // KPK (and KQK, KRK) after the Black king takes
  static constexpr bool kEcho = false;

  // Squares White's third man (the pawn) may have come from.
  static Bitboard ThirdUnmoves(std::uint32_t i) {
    const auto [wk, bk, p, x] = Decode4(i);
    return fast::WhitePawnUnmoves(p, Bit(wk) | Bit(bk) | Bit(x), 0);
  }
  static constexpr bool kWhiteFourth = true;
  static Bitboard FourthUnmoves(std::uint32_t i) {
    const auto [wk, bk, p, x] = Decode4(i);
    return fast::Attacks<Piece>(x, Bit(wk) | Bit(bk) | Bit(p));
  }
};

// The offset in a two-piece file of the piece `made` on `at` beside `other`
// on `beside`: the piece named first (Q R B N) is the third man.
inline std::optional<std::uint32_t> TwoPieceOffset(int wk, int bk, PieceKind made, int at, PieceKind other,
                                                   int beside) {
  return made <= other ? PiecelessIndex(wk, bk, at, beside) : PiecelessIndex(wk, bk, beside, at);
}

template <PieceKind Piece>
void SetupPieceAndPawn(const PromotionTables& promotions) {
  using Rules = PieceAndPawnRules<Piece>;
  SetupCounts counts;
  ForEachWhitePawnRow<Rules>([&](int wk, int bk, int p, std::uint32_t row) {
    const Bitboard pawnHits = fast::WhitePawnHits[p];
    for (int x = 0; x < 64; ++x) {
      const std::uint32_t i = row | static_cast<std::uint32_t>(x);
      Cell& w = four::WtmTable[i];
      Cell& b = four::BtmTable[i];
      if (x == wk || x == p) {
        w = b = CellIllegal;
        continue;
      }
      if (RankOf(p) == 8) {  // White has just promoted on p: the best of the four pieces
        w = CellIllegal;
        b = CellIllegal;
        if (x != bk) {
          b = BestOfFourPromotions([&](PieceKind made) {
            const auto at = TwoPieceOffset(wk, bk, made, p, Piece, x);
            return at ? promotions.byPiece[static_cast<int>(made)][*at] : CellIllegal;
          });
        }
        if (b == CellMated) counts.mates += Rules::Weight(i);
        continue;
      }
      w = b = 0;
      // White's attacks with the Black king transparent; the pawn stops the piece.
      const Bitboard attacked = pawnHits | fast::Attacks<Piece>(x, Bit(wk) | Bit(p));
      const bool check = attacked & Bit(bk);
      if (check) w = CellIllegal;
      if (p == bk || x == bk) {
        // The king took an unguarded man (a guarded one gives check here: illegal).
        b = CellIllegal;
        if (!check)
          w = p == bk ? AfterWhitePieceTaken<Piece>(wk, bk, x) : OrCaptured(KpkWtmCopy[ThreeIndex(wk, bk, p)]);
        continue;
      }
      if (!(fast::King[bk] & ~fast::KingZone[wk] & ~attacked)) counts.NoBlackMove(b, check, Rules::Weight(i));
    }
  });
  FinishSetup(counts);
}

// The two-piece ending of a piece beside another, the piece named first
// (Q R B N): TwoPieceEndingName(PieceKind::Bishop, PieceKind::Queen) = "KQBK".
inline std::string TwoPieceEndingName(PieceKind a, PieceKind b) {
  return std::string("K") + ManLetter(a <= b ? a : b) + ManLetter(a <= b ? b : a) + "K";
}

// The module work of a piece-and-pawn ending: the Black-to-move tables of
// the two-piece endings its pawn's promotions lead to are read before it
// and let go after.
template <PieceKind Piece>
struct PieceAndPawnEnding {
  static inline PromotionTable promoted[4];  // by the new piece, PieceKind order

  static void SetupPass() {
    SetupPieceAndPawn<Piece>({{promoted[0].data(), promoted[1].data(), promoted[2].data(), promoted[3].data()}});
  }
  static void RetrogradePasses() { RetrogradeCycle<PieceAndPawnRules<Piece>>().Run(); }
  static void LoadTables() {
    for (int made = 0; made < 4; ++made)
      LoadEarlierTable(TwoPieceEndingName(static_cast<PieceKind>(made), Piece) + ".ftb", kPiecelessFileCells,
                       promoted[made]);
  }
  static void ReleaseTables() {
    for (PromotionTable& table : promoted) ReleaseTable(table);
  }
};
