#include "tools/tb/syzygy.h"

#include <dlfcn.h>
#include <tbprobe.h>

#include <algorithm>
#include <mutex>

namespace qtb {

namespace {

// Fathom is loaded at run time with its own symbols first: Gaviota's
// probing library, linked for verify --gaviota, defines a tb_init too.
struct Fathom {
  bool (*init)(const char*) = nullptr;
  unsigned (*probeWdl)(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                       std::uint64_t, std::uint64_t, unsigned, bool) = nullptr;
  const unsigned* largest = nullptr;
};
Fathom fathom;

}  // namespace

bool OpenSyzygy(const std::string& folder, std::string& error) {
  static std::once_flag once;
  static bool opened = false;
  static std::string why;
  std::call_once(once, [&] {
    void* library = ::dlopen("libfathom.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!library) {
      why = std::string("cannot load the Syzygy probing library: ") + ::dlerror();
      return;
    }
    fathom.init = reinterpret_cast<decltype(fathom.init)>(::dlsym(library, "tb_init"));
    fathom.probeWdl = reinterpret_cast<decltype(fathom.probeWdl)>(::dlsym(library, "tb_probe_wdl_impl"));
    fathom.largest = static_cast<const unsigned*>(::dlsym(library, "TB_LARGEST"));
    if (!fathom.init || !fathom.probeWdl || !fathom.largest) {
      why = "the Syzygy probing library lacks tb_init, tb_probe_wdl_impl or TB_LARGEST";
      return;
    }
    opened = fathom.init(folder.c_str()) && *fathom.largest > 0;
    if (!opened) why = "no Syzygy tables in \"" + folder + "\"";
  });
  error = why;
  return opened;
}

int SyzygyLargest() { return fathom.largest ? static_cast<int>(*fathom.largest) : 0; }

int SyzygyWdl(const engine::Material& m, const int* sq, bool whiteToMove, bool swapColours, int epSquare) {
  std::uint64_t sides[2] = {0, 0}, kinds[6] = {};
  for (int i = 0; i < m.Men(); ++i) {
    const int square = swapColours ? sq[i] ^ 56 : sq[i];
    const std::uint64_t bit = std::uint64_t{1} << square;
    sides[(m.white[i] != swapColours) ? 0 : 1] |= bit;
    kinds[static_cast<int>(m.kinds[i])] |= bit;
  }
  const unsigned r = fathom.probeWdl(sides[0], sides[1], kinds[0], kinds[1], kinds[2], kinds[3], kinds[4], kinds[5],
                                     static_cast<unsigned>(epSquare > 0 && swapColours ? epSquare ^ 56 : epSquare),
                                     whiteToMove != swapColours);
  if (r == TB_RESULT_FAILED) return 2;
  return r >= TB_CURSED_WIN ? 1 : r <= TB_BLESSED_LOSS ? -1 : 0;
}

OracleComparison CompareWithSyzygy(const engine::Table& t, int threads, std::uint64_t stride) {
  // Fathom maps a table when it is first probed, which is not safe from
  // several threads at once: the first numbers are compared on one thread,
  // so that the material's tables and those its captures lead to are open.
  return CompareWithOracle(
      t, threads, "Syzygy", [](engine::Value v) { return engine::IsWin(v) ? 1 : engine::IsLoss(v) ? -1 : 0; },
      [&](const int* sq, bool whiteToMove, bool swap) {
        const int r = SyzygyWdl(t.material, sq, whiteToMove, swap);
        return r == 2 ? kNotProbed : r;
      },
      engine::Numbering(t.material).count / 64, std::max<std::uint64_t>(1, stride));
}

}  // namespace qtb
