// The twenty ending modules and the fixed order in which a run builds them:
// later endings read the results of earlier ones.
#pragma once
#include <array>

// clang-format off
namespace kqk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace krk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kqkq { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kqkr { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kqkb { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kqkn { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace krkq { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace krkr { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace krkb { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace krkn { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kbbk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kbnk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kpk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kpkn { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kpkb { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kpkr { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kpkq { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace krkp { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kqkp { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kpkp { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kbkq { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kbkr { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kbkb { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kbkn { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace knkq { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace knkr { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace knkb { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace knkn { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kbkp { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace knkp { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kqqk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kqrk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kqbk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kqnk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace krrk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace krbk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace krnk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace knnk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kqpk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace krpk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kbpk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace knpk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
namespace kppk { void SetupPass(); void RetrogradePasses(); void EndingDriver(); }
// clang-format on

struct EndingEntry {
  const char* name;
  void (*driver)();
};

inline constexpr std::array<EndingEntry, 20> kEndingSequence{{
    {"KQK", kqk::EndingDriver},   {"KRK", krk::EndingDriver},   {"KQKQ", kqkq::EndingDriver},
    {"KQKR", kqkr::EndingDriver}, {"KQKB", kqkb::EndingDriver}, {"KQKN", kqkn::EndingDriver},
    {"KRKQ", krkq::EndingDriver}, {"KRKR", krkr::EndingDriver}, {"KRKB", krkb::EndingDriver},
    {"KRKN", krkn::EndingDriver}, {"KBBK", kbbk::EndingDriver}, {"KBNK", kbnk::EndingDriver},
    {"KPK", kpk::EndingDriver},   {"KPKN", kpkn::EndingDriver}, {"KPKB", kpkb::EndingDriver},
    {"KPKR", kpkr::EndingDriver}, {"KPKQ", kpkq::EndingDriver}, {"KRKP", krkp::EndingDriver},
    {"KQKP", kqkp::EndingDriver}, {"KPKP", kpkp::EndingDriver},
}};

// The colour-swapped twins of the endings with one man a side that the run
// above leaves out, built after it by `quorvane --all`: with them every
// position of one man a side is answered for both sides. KBKP and KNKP read
// the pieceless ones back for Black's promotions.
inline constexpr std::array<EndingEntry, 10> kTwinSequence{{
    {"KBKQ", kbkq::EndingDriver},
    {"KBKR", kbkr::EndingDriver},
    {"KBKB", kbkb::EndingDriver},
    {"KBKN", kbkn::EndingDriver},
    {"KNKQ", knkq::EndingDriver},
    {"KNKR", knkr::EndingDriver},
    {"KNKB", knkb::EndingDriver},
    {"KNKN", knkn::EndingDriver},
    {"KBKP", kbkp::EndingDriver},
    {"KNKP", knkp::EndingDriver},
}};

// Two White pieces against the bare king, built by `quorvane --all` after
// the twins: each reads KQK's or KRK's White-to-move results for the
// positions where the Black king has taken a piece.
inline constexpr std::array<EndingEntry, 8> kTwoPieceSequence{{
    {"KQQK", kqqk::EndingDriver},
    {"KQRK", kqrk::EndingDriver},
    {"KQBK", kqbk::EndingDriver},
    {"KQNK", kqnk::EndingDriver},
    {"KRRK", krrk::EndingDriver},
    {"KRBK", krbk::EndingDriver},
    {"KRNK", krnk::EndingDriver},
    {"KNNK", knnk::EndingDriver},
}};

// A piece and a pawn, then two pawns, against the bare king, built by
// `quorvane --all` after the endings their promotions lead to.
inline constexpr std::array<EndingEntry, 5> kPieceAndPawnSequence{{
    {"KQPK", kqpk::EndingDriver},
    {"KRPK", krpk::EndingDriver},
    {"KBPK", kbpk::EndingDriver},
    {"KNPK", knpk::EndingDriver},
    {"KPPK", kppk::EndingDriver},  // its promotions lead into the four above
}};
