#include "tools/tb/syzygy.h"

#include <dlfcn.h>
#include <tbprobe.h>

#include <algorithm>
#include <mutex>

#include "engine/parallel.h"
#include "engine/run.h"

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

int SyzygyWdl(const engine::Material& m, const int* sq, bool whiteToMove, bool swapColours) {
  std::uint64_t sides[2] = {0, 0}, kinds[5] = {};
  for (int i = 0; i < m.Men(); ++i) {
    const int square = swapColours ? sq[i] ^ 56 : sq[i];
    const std::uint64_t bit = std::uint64_t{1} << square;
    sides[(m.white[i] != swapColours) ? 0 : 1] |= bit;
    kinds[static_cast<int>(m.kinds[i])] |= bit;
  }
  const unsigned r = fathom.probeWdl(sides[0], sides[1], kinds[0], kinds[1], kinds[2], kinds[3], kinds[4], 0, 0,
                                     whiteToMove != swapColours);
  if (r == TB_RESULT_FAILED) return 2;
  return r >= TB_CURSED_WIN ? 1 : r <= TB_BLESSED_LOSS ? -1 : 0;
}

SyzygyComparison CompareWithSyzygy(const engine::Table& t, int threads) {
  const engine::Material& m = t.material;
  SyzygyComparison total;
  std::mutex lock;
  const std::uint64_t count = engine::IndexCount(m.Men());
  auto compare = [&](int, std::uint64_t first, std::uint64_t last) {
    SyzygyComparison mine;
    for (std::uint64_t index = first; index < last; ++index) {
      int sq[engine::kMaxMen];
      engine::SquaresOf(index, m.Men(), sq);
      for (int side = 0; side < 2; ++side) {
        const engine::Value v = t.cells[side][index];
        if (v == engine::kIllegal) continue;
        const int ours = engine::IsWin(v) ? 1 : engine::IsLoss(v) ? -1 : 0;
        for (bool swap : {false, true}) {
          const int theirs = SyzygyWdl(m, sq, side == 0, swap);
          ++mine.compared;
          if (theirs == ours) continue;
          ++(theirs == 2 ? mine.failed : mine.differ);
          if (mine.examples.size() < 10)
            mine.examples.push_back(engine::FenOf(m, index, side == 0) + (swap ? " (colours swapped)" : "") +
                                    ": ours " + std::to_string(ours) + ", Syzygy " +
                                    (theirs == 2 ? "failed" : std::to_string(theirs)));
        }
      }
    }
    std::lock_guard guard(lock);
    total.compared += mine.compared;
    total.differ += mine.differ;
    total.failed += mine.failed;
    for (auto& e : mine.examples)
      if (total.examples.size() < 10) total.examples.push_back(e);
  };
  // Fathom maps a table when it is first probed, which is not safe from
  // several threads at once: the first numbers are compared on one thread,
  // so that the material's tables and those its captures lead to are open.
  const std::uint64_t warm = count / 64;
  compare(0, 0, warm);
  engine::ParallelFor(count - warm, std::max(1, threads),
                      [&](int slot, std::uint64_t begin, std::uint64_t end) { compare(slot, warm + begin, warm + end); });
  return total;
}

}  // namespace qtb
