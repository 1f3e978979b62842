/*
 * Probes the Gaviota depth-to-mate tables and compares them with our own, position by position.
 * OpenGaviota has to succeed first, because the probing library keeps its paths and cache for the
 * whole process. GaviotaCell turns a position into the library's lists and its reply into a cell
 * that knows only White's wins, and CompareWithGaviota sorts the differences by kind.
 * CompareEngineWithGaviota probes directly instead, since engine values also tell Black's wins.
 */
#include "tools/tb/gaviota.h"

#include <gtb-probe.h>

#include "engine/tableformat.h"
#include "prepares/cells.h"
#include "probe/walk.h"

namespace qtb {

namespace {

unsigned char GaviotaPiece(Piece p) {
  switch (p) {
    case Piece::Pawn: return tb_PAWN;
    case Piece::Knight: return tb_KNIGHT;
    case Piece::Bishop: return tb_BISHOP;
    case Piece::Rook: return tb_ROOK;
    case Piece::Queen: return tb_QUEEN;
    case Piece::King: return tb_KING;
    case Piece::None: break;
  }
  return tb_NOPIECE;
}

bool Won(Cell c) { return IsDepth(c) || c == CellMated; }

}  // namespace

bool OpenGaviota(const std::string& folder, std::string& error) {
  static bool opened = false;
  if (opened) return true;
  const char** paths = tbpaths_init();
  paths = tbpaths_add(paths, folder.c_str());
  tb_init(0, tb_CP4, paths);
  tbcache_init(64 * 1024 * 1024, 96);
  // The library can initialize without finding one table, so an empty folder is caught by the
  // availability.
  if (!tb_is_initialized() || tb_availability() == 0) {
    error = "the Gaviota tables in \"" + folder + "\" could not be opened";
    return false;
  }
  opened = true;
  return true;
}

std::optional<Cell> GaviotaCell(const Position& position) {
  // Room for four men of one colour and the closing entry.
  unsigned ws[5], bs[5];
  unsigned char wp[5], bp[5];
  int nw = 0, nb = 0;
  // The king first in each list.
  for (int kingPass = 1; kingPass >= 0; --kingPass)
    for (const Man& m : position) {
      if ((m.piece == Piece::King) != (kingPass == 1)) continue;
      if (m.white) {
        ws[nw] = static_cast<unsigned>(m.square);
        wp[nw++] = GaviotaPiece(m.piece);
      } else {
        bs[nb] = static_cast<unsigned>(m.square);
        bp[nb++] = GaviotaPiece(m.piece);
      }
    }
  // The library takes no counts: each list ends at these markers.
  ws[nw] = bs[nb] = tb_NOSQUARE;
  wp[nw] = bp[nb] = tb_NOPIECE;
  unsigned info = 0, plies = 0;
  const unsigned stm = position.whiteToMove ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE;
  if (!tb_probe_hard(stm, tb_NOSQUARE, tb_NOCASTLE, ws, bs, wp, bp, &info, &plies)) return std::nullopt;
  if (info == tb_FORBID) return CellIllegal;
  // A draw and a win for Black both become 0.
  if (info != tb_WMATE) return 0;
  // Plies become White's moves: with White to move 5 plies are mate in 3, with Black to move 4
  // plies are mate in 2.
  if (position.whiteToMove) return static_cast<Cell>((plies + 1) / 2);
  return plies == 0 ? CellMated : static_cast<Cell>(plies / 2);
}

GaviotaComparison CompareWithGaviota(TableFolder& folder, const EndingInfo& ending) {
  GaviotaComparison result;
  const Cell* tables[2] = {folder.TableUnchecked(ending, true, result.side[0].outOfRange),
                           folder.TableUnchecked(ending, false, result.side[1].outOfRange)};
  WalkStored(ending, 0, BlockCount(ending), [&](std::uint32_t offset, Position p) {
    for (int side = 0; side < 2; ++side) {
      p.whiteToMove = side == 0;
      const Cell ours = tables[side][offset];
      const std::optional<Cell> probed = GaviotaCell(p);
      const Cell theirs = probed.value_or(CellIllegal);
      SideComparison& s = result.side[side];
      const bool ourIllegal = ours == CellIllegal, theirIllegal = theirs == CellIllegal;
      std::string kind;
      // A failed probe counts here even where our cell is illegal too; the CellIllegal put in its
      // place only serves the printed example.
      if (!probed || ourIllegal != theirIllegal) {
        ++s.illegalVsLegal;
        kind = "illegal vs legal";
      } else if (ourIllegal) {
        ++s.agree;
      } else if (Won(ours) != Won(theirs)) {
        ++s.wonVsNotWon;
        kind = "won vs not won";
      } else if (Won(ours) && ours != theirs) {
        ++s.depthDiffers;
        kind = "depth differs";
      } else {
        // Codes that are not wins agree with each other, so our CellStalemate matches Gaviota's 0.
        ++s.agree;
      }
      if (!kind.empty() && s.examples.size() < 5)
        s.examples.push_back(ToFen(p) + "  " + kind + ": ours " + std::to_string(ours) + ", Gaviota " +
                             std::to_string(theirs));
    }
  });
  return result;
}

OracleComparison CompareEngineWithGaviota(const engine::Table& t, int threads) {
  const engine::Material& m = t.material;
  return CompareWithOracle(
      t, threads, "Gaviota", [](engine::Value v) { return static_cast<int>(v); },
      [&](const int* sq, bool whiteToMove, bool swap) {
        unsigned squares[2][6], count[2] = {0, 0};
        unsigned char pieces[2][6];
        // Indexed by engine::Kind, so the order must follow that enumeration.
        static constexpr unsigned char kPiece[] = {tb_KING, tb_QUEEN, tb_ROOK, tb_BISHOP, tb_KNIGHT, tb_PAWN};
        for (int i = 0; i < m.Men(); ++i) {  // the kings come first
          const int side = m.white[i] != swap ? 0 : 1;
          // A swap exchanges the colours and mirrors the ranks, so that pawns still advance the
          // right way: square 12 becomes 52.
          squares[side][count[side]] = static_cast<unsigned>(swap ? sq[i] ^ 56 : sq[i]);
          pieces[side][count[side]++] = kPiece[static_cast<int>(m.kinds[i])];
        }
        for (int side = 0; side < 2; ++side) {
          squares[side][count[side]] = tb_NOSQUARE;
          pieces[side][count[side]] = tb_NOPIECE;
        }
        const bool white = whiteToMove != swap;
        unsigned info = 0, plies = 0;
        if (!tb_probe_hard(white ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE, tb_NOSQUARE, tb_NOCASTLE, squares[0],
                           squares[1], pieces[0], pieces[1], &info, &plies))
          return kNotProbed;
        if (info == tb_FORBID) return -2;  // no position: never ours
        if (info == tb_DRAW) return static_cast<int>(engine::kDraw);
        const bool moverMates = (info == tb_WMATE) == white;
        // The mover mating in 5 plies gives 3; the mover mated in 4 plies gives kLost + 2, and in
        // 0 plies kLost itself.
        return static_cast<int>(moverMates ? (plies + 1) / 2 : engine::kLost + plies / 2);
      },
      0);
}

}  // namespace qtb
