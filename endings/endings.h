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
// clang-format on

struct EndingEntry {
  const char* name;
  void (*driver)();
};

inline constexpr std::array<EndingEntry, 20> kEndingSequence{{
    {"KQK", kqk::EndingDriver},
    {"KRK", krk::EndingDriver},
    {"KQKQ", kqkq::EndingDriver},
    {"KQKR", kqkr::EndingDriver},
    {"KQKB", kqkb::EndingDriver},
    {"KQKN", kqkn::EndingDriver},
    {"KRKQ", krkq::EndingDriver},
    {"KRKR", krkr::EndingDriver},
    {"KRKB", krkb::EndingDriver},
    {"KRKN", krkn::EndingDriver},
    {"KBBK", kbbk::EndingDriver},
    {"KBNK", kbnk::EndingDriver},
    {"KPK", kpk::EndingDriver},
    {"KPKN", kpkn::EndingDriver},
    {"KPKB", kpkb::EndingDriver},
    {"KPKR", kpkr::EndingDriver},
    {"KPKQ", kpkq::EndingDriver},
    {"KRKP", krkp::EndingDriver},
    {"KQKP", kqkp::EndingDriver},
    {"KPKP", kpkp::EndingDriver},
}};
