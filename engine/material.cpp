/*
 * Converts between a material's name and two parallel lists, the kind and the colour of each man.
 * Parse checks a name and puts the men in their fixed order. Promoted and Swapped can upset that
 * order, so they build a new name and parse it again, while Without edits a copy of the lists
 * directly, since removing a man leaves the rest in order.
 */
#include "engine/material.h"

#include <algorithm>
#include <string_view>

namespace engine {

// The letters stand in the order of Kind's values, and the string Parse searches must match them.
char Letter(Kind kind) { return "KQRBNP"[static_cast<int>(kind)]; }

std::string Material::Name() const {
  std::string side[2];
  for (int i = 0; i < Men(); ++i) side[white[i] ? 0 : 1] += Letter(kinds[i]);
  return side[0] + side[1];
}

Material Material::Without(int i) const {
  Material m = *this;
  m.kinds.erase(m.kinds.begin() + i);
  m.white.erase(m.white.begin() + i);
  return m;
}

Material Material::Promoted(int i, Kind kind) const {
  std::string error;
  std::string side[2];
  for (int j = 0; j < Men(); ++j) side[white[j] ? 0 : 1] += Letter(j == i ? kind : kinds[j]);
  // With `i` a pawn the name stays valid, so the result is dereferenced unchecked. KRPKR with a
  // queen gives "KRQKR", which Parse sorts to K k Q R r.
  return *Parse(side[0] + side[1], error);
}

bool Material::HasPawns() const { return Pawns() != 0; }

std::uint32_t Material::Pawns() const {
  std::uint32_t pawns = 0;
  for (int i = 0; i < Men(); ++i)
    if (kinds[i] == Kind::Pawn) pawns |= 1u << i;
  return pawns;
}

Material Material::Swapped() const {
  std::string error;
  const std::string name = Name();
  // The search starts at 1 to pass White's king: KQKRR splits at 2 into "KRR" and "KQ".
  const auto second = name.find('K', 1);
  return *Parse(name.substr(second) + name.substr(0, second), error);
}

namespace {

// A side's pieces as a string that sorts stronger first: "QR" before "R".
std::string Strength(const Material& m, bool white) {
  std::string s;
  for (int i = 2; i < m.Men(); ++i)
    if (m.white[i] == white) s += static_cast<char>('0' + static_cast<int>(m.kinds[i]));
  return s;
}

}  // namespace

bool Material::Canonical() const {
  // KQKR compares "1" with "2" and is canonical, KRKQ is not; equal sides such as KQKQ are.
  const std::string w = Strength(*this, true), b = Strength(*this, false);
  if (w.size() != b.size()) return w.size() > b.size();
  return w <= b;  // more men first, then the stronger ones (Q=1 < R=2 ... P=5)
}

std::optional<Material> Material::Parse(const std::string& name, std::string& error) {
  if (name.size() < 2 || name[0] != 'K') {
    error = "a material names White's king first, e.g. KQRKR";
    return std::nullopt;
  }
  const auto second = name.find('K', 1);
  if (second == std::string::npos || name.find('K', second + 1) != std::string::npos) {
    error = "a material has exactly two kings, e.g. KQRKR";
    return std::nullopt;
  }
  if (name.size() > static_cast<std::size_t>(kMaxMen)) {
    error = "more than five men";
    return std::nullopt;
  }
  Material m;
  m.kinds = {Kind::King, Kind::King};
  m.white = {true, false};
  for (int side = 0; side < 2; ++side) {
    const std::string_view pieces = side == 0 ? std::string_view(name).substr(1, second - 1)
                                              : std::string_view(name).substr(second + 1);
    std::vector<Kind> kinds;
    for (char c : pieces) {
      const auto at = std::string_view("KQRBNP").find(c);
      if (at == std::string_view::npos || at == 0) {
        error = std::string("unknown piece '") + c + "' (men are Q R B N P)";
        return std::nullopt;
      }
      kinds.push_back(static_cast<Kind>(at));
    }
    // Sorting makes KRQK and KQRK one material and puts like men side by side, as LikeMen needs
    // when it compares neighbours.
    std::sort(kinds.begin(), kinds.end());
    for (Kind k : kinds) {
      m.kinds.push_back(k);
      m.white.push_back(side == 0);
    }
  }
  return m;
}

}  // namespace engine
