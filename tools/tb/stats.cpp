/*
 * Counts how many positions of an ending White wins at each number of moves to mate, and turns the
 * counts into an SVG chart and an HTML page. CollectStats gets them from a TableFolder, with the
 * colour-swapped ending supplying Black's wins, while CollectEngineStats gets them from one engine
 * file. Both fill the same EndingStats, which StatsChart and StatsOverview only read. The index of
 * side[] tells who is to move, not who wins: wins, atDepth and longest are White's in both
 * entries, and notWon is the rest.
 */
#include "tools/tb/stats.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/run.h"
#include "engine/solver.h"
#include "engine/tablefile.h"
#include "prepares/cells.h"
#include "prepares/text.h"
#include "probe/answer.h"
#include "probe/walk.h"

namespace qtb {

namespace {

// A win with White to move and a pawn on the seventh rank: counted when no
// promotion to a queen and no other move but an underpromotion wins.
void CountUnderpromotionOnly(TableFolder& folder, const Position& p, SideStats& st) {
  bool promotes = false;
  for (const Man& m : p)
    if (m.white && m.piece == Piece::Pawn && RankOf(m.square) == 7) promotes = true;
  if (!promotes) return;
  MoveList list;
  LegalMoves(p, list);
  // Most such wins go through a new queen: one probe tells.
  for (int i = 0; i < list.count; ++i) {
    // Answers after a move are from Black's view, so wdl -1 means White's move wins. A winning
    // queen promotion rules the position out at once and spares the full pass over the moves
    // below.
    if (list.moves[i].promotion != Piece::Queen) continue;
    const Position after = Play(p, list.moves[i]);
    Answer a = Solve(folder, after);
    // Tables are loaded only when a probe asks for them, then the probe is repeated. If it still
    // fails, the position goes on to the full pass.
    if (a.status == Status::MissingTable) {
      LoadTablesFor(folder, after, false);
      a = Solve(folder, after);
    }
    if (a.status == Status::Ok && a.wdl == -1) return;
  }
  LoadTablesFor(folder, p, true);
  // Room enough for the caller's endings: against a bare king, a king has at most 8 moves, a queen
  // 27 and a promoting pawn 4, which is 39.
  RootMove moves[64];
  const int n = SolveRootMoves(folder, p, -1, moves, 64);
  bool wins = false, onlyUnder = true;
  for (int i = 0; i < n; ++i) {
    const Answer& a = moves[i].after;
    if (a.status != Status::Ok || a.wdl != -1) continue;  // the move does not win
    wins = true;
    const Piece made = moves[i].move.promotion;
    // A winning move without promotion disqualifies the position just as a queen does.
    if (made == Piece::None || made == Piece::Queen) onlyUnder = false;
  }
  if (!wins || !onlyUnder) return;
  // The count is tested before it grows, so the example is the first position found.
  if (st.underpromotionOnly++ == 0) st.underpromotionExample = ToFen(p);
}

}  // namespace

EndingStats CollectStats(TableFolder& folder, const EndingInfo& ending) {
  EndingStats s;
  s.ending = ending.name;
  const Cell* tables[2] = {folder.Table(ending, true), folder.Table(ending, false)};
  // A depth cell is used directly as the index, hence one entry for each value up to CellMaxDepth,
  // with 0 kept for mated.
  for (auto& side : s.side) side.atDepth.assign(CellMaxDepth + 1, 0);
  // Black's wins from the colour-swapped twin: Black to move here is White
  // to move there.
  const std::string name = ending.name;
  // The second K starts Black's men. In KQPK it is at index 3, the last character, so Black's king
  // is bare; in KRKP it is at 2 and a pawn follows.
  const auto second = name.find('K', 1);
  const bool bareBlackKing = second + 1 == name.size();
  const EndingInfo* twin = FindEnding(SwappedMaterialName(name));
  const Cell* twinTables[2] = {nullptr, nullptr};
  // Both of the twin's files are required, so the two pointers are set together and testing the
  // first is enough below.
  if (twin && folder.HasFile(*twin, false) && folder.HasFile(*twin, true)) {
    twinTables[0] = folder.Table(*twin, false);
    twinTables[1] = folder.Table(*twin, true);
  }
  for (auto& side : s.side) side.blackKnown = bareBlackKing || twinTables[0];
  // Underpromotions: the tables the moves of these positions lead to.
  const bool promotesToAny = bareBlackKing && name.size() == 4 && name.find('P') != std::string::npos;
  s.side[0].underpromotionsCounted = promotesToAny;
  // One walk serves both sides to move, since the same offset indexes both tables.
  WalkStored(ending, 0, BlockCount(ending), [&](std::uint32_t offset, Position p) {
    for (int side = 0; side < 2; ++side) {
      const Cell c = tables[side][offset];
      if (c == CellIllegal) continue;
      SideStats& st = s.side[side];
      // Only cells White does not win are looked up in the twin. Each Black win is thus also
      // counted in notWon, which keeps the unsigned subtraction for draws from wrapping.
      if (twinTables[side] && !IsDepth(c) && c != CellMated) {
        // The side to move has to be set before the swap, because the same p serves both passes of
        // the loop.
        p.whiteToMove = side == 0;
        const auto at = TableOffset(*twin, SwapColours(p));
        const Cell t = at ? twinTables[side][*at] : CellIllegal;
        if (IsDepth(t) || t == CellMated) ++st.blackWins;
      }
      ++st.positions;
      if (side == 0 && promotesToAny && IsDepth(c)) {
        p.whiteToMove = true;
        CountUnderpromotionOnly(folder, p, st);
      }
      if (c == CellMated) {
        ++st.atDepth[0];
        ++st.wins;
      } else if (IsDepth(c)) {
        ++st.atDepth[c];
        ++st.wins;
        // The strict comparison keeps the first position met at the greatest depth as the example.
        if (c > st.longest) {
          st.longest = c;
          p.whiteToMove = side == 0;
          st.longestExample = ToFen(p);
        }
      } else {
        ++st.notWon;
      }
    }
  });
  for (auto& side : s.side)
    if (side.blackKnown) side.draws = side.notWon - side.blackWins;
  return s;
}

EndingStats CollectEngineStats(const std::string& path, const std::string& name) {
  std::string error;
  // The name is parsed first because reading the file needs the material; a bad name also ends in
  // ProbeError.
  const auto material = engine::Material::Parse(name, error);
  if (!material) throw ProbeError(error);
  const auto table = engine::ReadTable(path, *material, error);
  if (!table) throw ProbeError(error);
  EndingStats s;
  s.ending = name;
  for (int side = 0; side < 2; ++side) {
    SideStats& st = s.side[side];
    st.atDepth.assign(engine::kMaxWin + 1, 0);
    st.blackAtDepth.assign(engine::kMaxWin + 1, 0);
    st.blackKnown = true;
    const bool white = side == 0;
    const auto& cells = table->cells[side];
    for (std::uint64_t index = 0; index < cells.size(); ++index) {
      const engine::Value v = cells[index];
      // The value alone does not exclude a cell: it is skipped only when IsPosition rejects its
      // index too.
      if (v == engine::kNoPosition && !engine::IsPosition(table->material, index, white)) continue;
      ++st.positions;
      // The depth of the win, and whether White is the winner.
      int depth = -1;
      bool whiteWins = false;
      if (engine::IsWin(v)) {
        // Values are relative to the side to move. A win stores its depth as it is, a loss stores
        // it on top of kLost, so kLost itself is depth 0, already mated.
        depth = v, whiteWins = white;
      } else if (engine::IsLoss(v)) {
        depth = v - engine::kLost, whiteWins = !white;
      }
      if (depth < 0) {
        ++st.notWon, ++st.draws;
      } else if (whiteWins) {
        ++st.wins, ++st.atDepth[depth];
        if (depth > st.longest) st.longest = depth, st.longestExample = engine::FenOf(*material, index, white);
      } else {
        // A Black win is also a position White does not win, so notWon stays the sum of blackWins
        // and draws.
        ++st.notWon, ++st.blackWins, ++st.blackAtDepth[depth];
        if (depth > st.blackLongest)
          st.blackLongest = depth, st.blackLongestExample = engine::FenOf(*material, index, white);
      }
    }
  }
  return s;
}

namespace {

// A round step for about `ticks` grid lines up to `top`.
std::uint64_t NiceStep(std::uint64_t top, int ticks) {
  // For a top of 1234 and 5 ticks, raw is 246.8 and power 100, so the step is 500.
  const double raw = static_cast<double>(top) / ticks;
  // The floor of 1 keeps the logarithm defined and the step at least 1; the caller divides by it
  // and loops with it.
  const double power = std::pow(10.0, std::floor(std::log10(std::max(raw, 1.0))));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * power) return static_cast<std::uint64_t>(m * power);
  return static_cast<std::uint64_t>(10 * power);
}

}  // namespace

std::string StatsChart(const EndingStats& s) {
  // Starting both maxima at 1 keeps the scale above zero when nothing is won.
  int maxDepth = 1;
  std::uint64_t maxCount = 1;
  for (const auto& side : s.side) {
    maxDepth = std::max(maxDepth, side.longest);
    for (auto c : side.atDepth) maxCount = std::max(maxCount, c);
  }
  const std::uint64_t step = NiceStep(maxCount, 5);
  // Rounded up to a whole number of steps, so that the highest grid line is the top of the plot:
  // 1234 with step 500 gives 1500.
  const std::uint64_t top = (maxCount + step - 1) / step * step;
  const double width = 860, height = 420, left = 90, right = 20, topMargin = 50, bottom = 60;
  const double plotW = width - left - right, plotH = height - topMargin - bottom;
  // One slot more than maxDepth, as depth 0 has its own.
  const double slot = plotW / (maxDepth + 1);
  // SVG's y grows downwards, so 0 maps to 360, the bottom of the plot, and top maps to 50.
  auto y = [&](std::uint64_t v) {
    return topMargin + plotH - plotH * static_cast<double>(v) / static_cast<double>(top);
  };
  std::ostringstream svg;
  svg.setf(std::ios::fixed);
  svg.precision(1);
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg << "<text x=\"" << width / 2 << "\" y=\"24\" text-anchor=\"middle\" font-size=\"16\" font-weight=\"bold\">"
      << s.ending << ": positions by moves to mate</text>\n";
  for (std::uint64_t v = 0; v <= top; v += step) {
    svg << "<line x1=\"" << left << "\" x2=\"" << width - right << "\" y1=\"" << y(v) << "\" y2=\"" << y(v)
        << "\" stroke=\"#ddd\"/>\n";
    svg << "<text x=\"" << left - 6 << "\" y=\"" << y(v) + 4 << "\" text-anchor=\"end\">" << GroupedDigits(v) << "</text>\n";
  }
  const char* colours[2] = {"#3b6fb6", "#e08a2c"};
  for (int d = 0; d <= maxDepth; ++d) {
    const double x = left + d * slot;
    for (int side = 0; side < 2; ++side) {
      // maxDepth is the larger of both sides, so each atDepth must reach that far even if its own
      // longest is smaller. The collectors ensure this by sizing both for the full range.
      const std::uint64_t c = s.side[side].atDepth[d];
      if (!c) continue;
      // Two bars of 0.4 slot and a margin of 0.1 at either end fill the slot.
      const double bar = slot * 0.4;
      svg << "<rect x=\"" << x + slot * 0.1 + side * bar << "\" y=\"" << y(c) << "\" width=\"" << bar << "\" height=\""
          << topMargin + plotH - y(c) << "\" fill=\"" << colours[side] << "\"><title>" << (side ? "Black" : "White")
          << " to move, " << (d ? "mate in " + std::to_string(d) : "mated") << ": " << GroupedDigits(c) << "</title></rect>\n";
    }
    // Labels thin out as slots narrow: with a maxDepth of 28 every second depth is labelled, above
    // 40 every fifth.
    const int labelEvery = maxDepth > 40 ? 5 : maxDepth > 20 ? 2 : 1;
    if (d % labelEvery == 0)
      svg << "<text x=\"" << x + slot / 2 << "\" y=\"" << topMargin + plotH + 16 << "\" text-anchor=\"middle\">" << d
          << "</text>\n";
  }
  svg << "<line x1=\"" << left << "\" x2=\"" << width - right << "\" y1=\"" << topMargin + plotH << "\" y2=\""
      << topMargin + plotH << "\" stroke=\"black\"/>\n";
  svg << "<line x1=\"" << left << "\" x2=\"" << left << "\" y1=\"" << topMargin << "\" y2=\"" << topMargin + plotH
      << "\" stroke=\"black\"/>\n";
  svg << "<text x=\"" << left + plotW / 2 << "\" y=\"" << height - 18
      << "\" text-anchor=\"middle\">moves to mate (0: Black to move is mated)</text>\n";
  svg << "<text transform=\"translate(18 " << topMargin + plotH / 2
      << ") rotate(-90)\" text-anchor=\"middle\">positions</text>\n";
  // The legend is drawn last, so it lies over any bars in that corner.
  for (int side = 0; side < 2; ++side) {
    const double lx = width - right - 190, ly = topMargin + 8 + side * 18;
    svg << "<rect x=\"" << lx << "\" y=\"" << ly - 10 << "\" width=\"12\" height=\"12\" fill=\"" << colours[side]
        << "\"/>\n";
    svg << "<text x=\"" << lx + 18 << "\" y=\"" << ly << "\">" << (side ? "Black" : "White") << " to move ("
        << GroupedDigits(s.side[side].wins) << " won)</text>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

std::string StatsOverview(const std::vector<EndingStats>& all) {
  std::ostringstream html;
  html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quorvane depth statistics</title>\n"
       << "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
       << "td,th{border:1px solid #ccc;padding:4px 8px;text-align:right}th{background:#eee}</style></head><body>\n"
       << "<h1>Depth statistics</h1>\n<table><tr><th>ending</th><th>side to move</th><th>positions</th>"
       << "<th>won</th><th>not won</th><th>longest mate</th><th>chart</th></tr>\n";
  for (const EndingStats& s : all)
    for (int side = 0; side < 2; ++side) {
      const SideStats& st = s.side[side];
      // Won and not won are White's results in the Black row too. The link is relative, so each
      // chart must be saved beside the page as the ending's name plus .svg.
      html << "<tr><td>" << s.ending << "</td><td>" << (side ? "Black" : "White") << "</td><td>" << GroupedDigits(st.positions)
           << "</td><td>" << GroupedDigits(st.wins) << "</td><td>" << GroupedDigits(st.notWon) << "</td><td>" << st.longest
           << "</td><td><a href=\"" << s.ending << ".svg\">" << s.ending << ".svg</a></td></tr>\n";
    }
  html << "</table>\n";
  for (const EndingStats& s : all) html << "<h2>" << s.ending << "</h2>\n<img src=\"" << s.ending << ".svg\">\n";
  html << "</body></html>\n";
  return html.str();
}

}  // namespace qtb
