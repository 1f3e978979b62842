// Depth statistics of an ending and their charts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "probe/tablebase.h"

namespace qtb {

struct SideStats {
  std::vector<std::uint64_t> atDepth;  // [0] Black to move mated, [d] mate in d
  std::uint64_t wins = 0, notWon = 0, positions = 0;
  // Where Black's wins are known (the colour-swapped twin's table is in the
  // folder, or Black has a bare king): the positions not won by White split
  // into Black's wins and draws.
  bool blackKnown = false;
  std::uint64_t blackWins = 0, draws = 0;
  // White to move with a pawn that promotes to any piece (a pawn and another
  // man against the bare king): the wins whose every winning move is a
  // promotion to a rook, bishop or knight.
  bool underpromotionsCounted = false;
  std::uint64_t underpromotionOnly = 0;
  std::string underpromotionExample;
  int longest = 0;
  std::string longestExample;  // a FEN
  // From the engine's tables (both sides in one): Black's wins by depth too.
  std::vector<std::uint64_t> blackAtDepth;  // [0] White to move mated, [d] Black mates in d
  int blackLongest = 0;
  std::string blackLongestExample;
};

struct EndingStats {
  std::string ending;
  SideStats side[2];  // White to move, Black to move
};

EndingStats CollectStats(TableFolder& folder, const EndingInfo& ending);
// The same from an engine's table file (NAME.qtb), read whole and checked.
// Throws ProbeError for a file that cannot be read or is corrupt.
EndingStats CollectEngineStats(const std::string& path, const std::string& material);

// An SVG bar chart: depth on the x axis, positions on the y axis, both sides.
std::string StatsChart(const EndingStats& stats);
// An HTML page linking the charts of all endings given.
std::string StatsOverview(const std::vector<EndingStats>& all);

}  // namespace qtb
