// A material as data: the men of both sides, read from its name ("KQRKR":
// White's men, then Black's, each led by its king).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class Kind : std::uint8_t { King, Queen, Rook, Bishop, Knight };

// The letter of a kind in material names: K Q R B N.
char Letter(Kind kind);

inline constexpr int kMaxMen = 5;

// The men in a fixed order: the White king, the Black king, White's pieces,
// then Black's, each side's in Q R B N order. KQRKR: K k Q R r.
struct Material {
  std::vector<Kind> kinds;
  std::vector<bool> white;

  int Men() const { return static_cast<int>(kinds.size()); }
  // "KQRKR".
  std::string Name() const;
  // The material after man `i` is taken (i >= 2): KQRKR without the rook r
  // is KQRK.
  Material Without(int i) const;
  // The same material with colours swapped: KQKRR -> KRRKQ.
  Material Swapped() const;
  // Whether this is the colouring the engine builds and stores: of a
  // material and its swap, the one whose White men come first when their
  // names are compared (White's side the stronger or equal, as KQKR, KRRKQ).
  bool Canonical() const;

  // Reads a name: two kings, pieces of Q R B N (no pawns yet), at most five
  // men. Nothing, with the reason in `error`, for anything else.
  static std::optional<Material> Parse(const std::string& name, std::string& error);
};

}  // namespace engine
