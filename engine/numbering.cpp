#include "engine/numbering.h"

#include <algorithm>
#include <array>
#include <utility>

#include "prepares/numbering.h"

namespace engine {

namespace {

// The White king's squares after folding: a1 b1 c1 d1 b2 c2 d2 c3 d3 d4.
constexpr std::array<int, 10> kTriangle = {0, 1, 2, 3, 9, 10, 11, 18, 19, 27};

struct Folding {
  std::array<int, 64> slot{};  // the triangle's squares: 0..9, else -1
  std::array<int, 64> kind{};  // the symmetry that brings a White king there
  Folding() {
    slot.fill(-1);
    for (int i = 0; i < 10; ++i) slot[kTriangle[i]] = i;
    for (int sq = 0; sq < 64; ++sq)
      for (int k = 0; k < 8; ++k)
        if (slot[SquareImage[k][sq]] >= 0) {
          kind[sq] = k;
          break;
        }
  }
};
const Folding kFold;

}  // namespace

std::uint64_t IndexCount(int men) { return std::uint64_t{10} << (6 * (men - 1)); }

std::uint64_t IndexOf(const int* squares, int men, std::uint32_t like) {
  const auto& image = SquareImage[kFold.kind[squares[0]]];
  const int wk = image[squares[0]];
  const std::uint64_t slot = static_cast<std::uint64_t>(kFold.slot[wk]);
  if (like == 0) {
    // The first man off the diagonal decides the mirror; no sorting.
    bool mirror = false;
    if ((wk & 7) == (wk >> 3))
      for (int i = 1; i < men; ++i) {
        const int sq = image[squares[i]], file = sq & 7, rank = sq >> 3;
        if (file == rank) continue;
        mirror = file < rank;
        break;
      }
    std::uint64_t index = slot;
    for (int i = 1; i < men; ++i) {
      const int sq = image[squares[i]];
      index = index << 6 | static_cast<std::uint64_t>(mirror ? SquareImage[1][sq] : sq);
    }
    return index;
  }
  std::uint64_t number = slot;
  for (int i = 1; i < men; ++i) number = number << 6 | static_cast<std::uint64_t>(image[squares[i]]);
  const std::uint64_t plain = SortedAlike(number, men, like);
  if ((wk & 7) != (wk >> 3)) return plain;
  // With the White king on the diagonal a1-h8, a placement and its mirror
  // in that diagonal are one position: the smaller number stands for both
  // (for men unlike each other, the first man off the diagonal goes below
  // it: Ka1 kc1 Qf2, not Ka1 ka3 Qb6).
  return std::min(plain, SortedAlike(MirroredDigits(number, men), men, like));
}

std::uint32_t LikeMen(const Material& material) {
  std::uint32_t like = 0;
  for (int i = 3; i < material.Men(); ++i)
    if (material.kinds[i] == material.kinds[i - 1] && material.white[i] == material.white[i - 1]) like |= 1u << (i - 1);
  return like;
}

void SquaresOf(std::uint64_t index, int men, int* squares) {
  for (int i = men - 1; i >= 1; --i) {
    squares[i] = static_cast<int>(index & 63);
    index >>= 6;
  }
  squares[0] = kTriangle[index];
}

Numbering::Numbering(int menCount, std::uint32_t likeMen, std::uint32_t pawnMen, int onRank, int theRank)
    : men(menCount), like(likeMen), pawns(pawnMen), rankMan(pawnMen ? onRank : -1), rank(theRank) {
  if (!pawns) {
    count = IndexCount(men);
    for (int i = 0; i < men; ++i) weight[i] = std::uint64_t{1} << (6 * (men - 1 - i));
    return;
  }
  std::uint64_t worth = 1;
  for (int i = men - 1; i >= 1; --i) {
    weight[i] = worth;
    worth *= Pawn(i) ? 48 : i == rankMan ? 8 : 64;
  }
  weight[0] = worth;
  count = 32 * worth;
}

Numbering::Numbering(const Material& material) : Numbering(material.Men(), LikeMen(material), material.Pawns()) {}

int Numbering::PawnSquares(const int* squares, int* sq) const {
  // The White king onto files a-d; the others follow it.
  const int flip = (squares[0] & 4) ? 7 : 0;
  for (int i = 0; i < men; ++i) sq[i] = squares[i] ^ flip;
  for (int i = 1; i < men; ++i)
    if (like >> i & 1)
      for (int j = i + 1; j < men && (like >> (j - 1) & 1); ++j)
        if (sq[j] < sq[i]) std::swap(sq[i], sq[j]);
  return flip;
}

std::uint64_t Numbering::Index(const int* squares) const {
  if (!pawns) return IndexOf(squares, men, like);
  int sq[kMaxNumberedMen] = {};
  PawnSquares(squares, sq);
  std::uint64_t index = 0;
  for (int i = 0; i < men; ++i) index += Digit(i, sq[i]) * weight[i];
  return index;
}

std::uint64_t Numbering::Line::Digit(int sq) const {
  if (pawns) return static_cast<std::uint64_t>(pawn ? (sq ^ flip) - 8 : sq ^ flip);
  const int x = SquareImage[symmetry][static_cast<std::size_t>(sq)];
  switch (mirror) {
    case Mirror::kNone:
      break;
    case Mirror::kAlways:
      return SquareImage[1][static_cast<std::size_t>(x)];
    case Mirror::kFold:  // above the diagonal, its mirror image below it
      if ((x & 7) < (x >> 3)) return SquareImage[1][static_cast<std::size_t>(x)];
      break;
  }
  return static_cast<std::uint64_t>(x);
}

Numbering::Line Numbering::LineOf(const int* squares, int i) const {
  Line line;
  const bool alike = ((like >> i) & 1) || (i > 1 && ((like >> (i - 1)) & 1));
  if (i == 0 || alike || i == rankMan) return line;
  int sq[kMaxNumberedMen] = {};
  if (pawns) {
    line.pawns = true;
    line.pawn = Pawn(i);
    // Man i is none of the men alike, so their sorting leaves him (and
    // whatever his square holds) in his place.
    line.flip = static_cast<std::uint8_t>(PawnSquares(squares, sq));
    for (int j = 0; j < men; ++j)
      if (j != i) line.base += Digit(j, sq[j]) * weight[j];
    line.weight = weight[i];
    line.line = true;
    return line;
  }
  for (int j = 0; j < men; ++j) sq[j] = j == i ? -1 : squares[j];
  line.symmetry = static_cast<std::uint8_t>(kFold.kind[sq[0]]);
  const auto& image = SquareImage[line.symmetry];
  const int wk = image[sq[0]];
  // The number with man i on a1 (digit 0), which its mirror keeps: the
  // sorting of men alike leaves its digit where it is.
  std::uint64_t number = static_cast<std::uint64_t>(kFold.slot[wk]);
  for (int j = 1; j < men; ++j) number = number << 6 | static_cast<std::uint64_t>(j == i ? 0 : image[sq[j]]);
  const std::uint64_t plain = SortedAlike(number, men, like);
  line.weight = std::uint64_t{1} << (6 * (men - 1 - i));
  line.base = plain;
  line.line = true;
  if ((wk & 7) != (wk >> 3)) return line;
  // On the diagonal the smaller of the number and its mirror's stands: the
  // digits before man i's decide, or else his own, where the digits after
  // it are their own mirror image.
  const std::uint64_t mirrored = SortedAlike(MirroredDigits(number, men), men, like);
  const int high = 6 * (men - i);
  if ((plain >> high) > (mirrored >> high)) {
    line.base = mirrored;
    line.mirror = Line::Mirror::kAlways;
  } else if ((plain >> high) == (mirrored >> high)) {
    if (plain != mirrored) line.line = false;
    line.mirror = Line::Mirror::kFold;
  }
  return line;
}

void Numbering::Squares(std::uint64_t index, int* squares) const {
  if (!pawns) {
    SquaresOf(index, men, squares);
    return;
  }
  for (int i = men - 1; i >= 1; --i) {
    // Division by constants (a multiplication), not by a radix held in a
    // variable.
    if (Pawn(i)) {
      const std::uint64_t rest = index / 48;
      squares[i] = static_cast<int>(index - rest * 48) + 8;
      index = rest;
    } else if (i == rankMan) {
      squares[i] = rank * 8 + static_cast<int>(index & 7);
      index >>= 3;
    } else {
      squares[i] = static_cast<int>(index & 63);
      index >>= 6;
    }
  }
  const int slot = static_cast<int>(index);
  squares[0] = (slot >> 2) * 8 + (slot & 3);
}

BlackMoveSplit::BlackMoveSplit(const Numbering& numbering, const Material& material, int pageBits) {
  const int men = numbering.men;
  if (men < 3) return;
  int white = 0;  // White's pieces
  for (int i = 2; i < men; ++i) white += material.white[static_cast<std::size_t>(i)] ? 1 : 0;
  kingWorth_ = numbering.weight[0];
  blackKingWorth_ = numbering.weight[1];
  const std::uint64_t page = std::uint64_t{1} << pageBits;
  if (kingWorth_ % page) return;
  const int kings = static_cast<int>(numbering.count / kingWorth_);
  // A stretch: one square of White's first piece, the rest of White's
  // pieces on every square, with every placement of Black's pieces.
  const std::uint64_t stretch = white ? numbering.weight[2] : 0;
  if (!white || stretch % page) {
    for (int king = 0; king < kings; ++king) parts_.push_back({king, -1, -1});
    units = parts_.size();
    return;
  }
  // Without pawns, a first piece with a like one is numbered on the lower
  // square of the two, which the mirror may not keep.
  const bool alike = !numbering.pawns && (numbering.like >> 2 & 1);
  run_ = stretch;
  const int squares = numbering.Pawn(2) ? 48 : 64;
  unitOf_.assign(static_cast<std::size_t>(kings) * 64, 0);
  auto diagonal = [&](int king) {
    const int wk = kTriangle[static_cast<std::size_t>(king)];
    return !numbering.pawns && (wk & 7) == (wk >> 3);
  };
  // With men alike, a White king on the diagonal is one unit; such units
  // come first, so that the small ones share out what is left.
  for (int king = 0; king < kings && alike; ++king) {
    if (!diagonal(king)) continue;
    for (int sq = 0; sq < 64; ++sq)
      unitOf_[static_cast<std::size_t>(king * 64 + sq)] = static_cast<std::uint32_t>(parts_.size());
    parts_.push_back({king, -1, -1});
  }
  for (int king = 0; king < kings; ++king) {
    if (diagonal(king) && alike) continue;
    for (int sq = 0; sq < squares; ++sq) {
      const int image = SquareImage[1][sq];  // in the diagonal a1-h8
      if (diagonal(king) && image < sq) continue;
      unitOf_[static_cast<std::size_t>(king * 64 + sq)] = static_cast<std::uint32_t>(parts_.size());
      if (diagonal(king)) unitOf_[static_cast<std::size_t>(king * 64 + image)] = static_cast<std::uint32_t>(parts_.size());
      parts_.push_back({king, sq, diagonal(king) && image != sq ? image : -1});
    }
  }
  units = parts_.size();
}

std::uint64_t BlackMoveSplit::Unit(std::uint64_t index) const {
  const std::uint64_t king = index / kingWorth_;
  if (!run_) return king;
  return unitOf_[static_cast<std::size_t>(king * 64 + index % blackKingWorth_ / run_)];
}

}  // namespace engine
