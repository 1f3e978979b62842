// A material as data: the men of both sides, read from its name ("KQRKR":
// White's men, then Black's, each led by its king).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class Kind : std::uint8_t { King, Queen, Rook, Bishop, Knight, Pawn };

// The letter of a kind in material names: K Q R B N P.
char Letter(Kind kind);

inline constexpr int kMaxMen = 5;

// What a pawn may become on the last rank.
inline constexpr Kind kPromotions[] = {Kind::Queen, Kind::Rook, Kind::Bishop, Kind::Knight};

// The men in a fixed order: the White king, the Black king, White's pieces,
// then Black's, each side's in Q R B N P order. KQRKR: K k Q R r.
struct Material {
  std::vector<Kind> kinds;
  std::vector<bool> white;

  int Men() const { return static_cast<int>(kinds.size()); }
  // "KQRKR".
  std::string Name() const;
  // The material after man `i` is taken (i >= 2): KQRKR without the rook r
  // is KQRK.
  Material Without(int i) const;
  // The material after pawn `i` promotes to `kind`: KRPKR with a queen is
  // KQRKR.
  Material Promoted(int i, Kind kind) const;
  // The same material with colours swapped: KQKRR -> KRRKQ (with pawns, the
  // board turned upside down as well).
  Material Swapped() const;
  // Whether any man is a pawn (then the board has one symmetry, the mirror
  // between the a- and h-files, and the colours swap with the ranks).
  bool HasPawns() const;
  // Bit i set when man i is a pawn.
  std::uint32_t Pawns() const;
  // Whether this is the colouring the engine builds and stores: of a
  // material and its swap, the one whose White men come first when their
  // names are compared (White's side the stronger or equal, as KQKR, KRRKQ).
  bool Canonical() const;

  // Reads a name: two kings, men of Q R B N P, at most five men. Nothing,
  // with the reason in `error`, for anything else.
  static std::optional<Material> Parse(const std::string& name, std::string& error);
};

}  // namespace engine
