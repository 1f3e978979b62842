// A folder of tables made of fuzzed bytes, of the right size or not: opening
// and probing it either answers or throws ProbeError, never crashes.
// The first byte chooses the sizes; the rest fill KQK.FTW, KQK.FTB and
// KPK.FTW (repeated to the length chosen).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "probe/answer.h"

namespace {

std::string folder;

void Fill(const std::string& name, const std::uint8_t* data, std::size_t size, std::size_t length) {
  std::string bytes(length, '\0');
  if (size != 0)
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(data[i % size]);
  std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

const char* const kPositions[] = {
    "8/8/8/5k2/8/8/1Q6/K7 w",  "k7/2Q5/1K6/8/8/8/8/8 b",  "k7/8/8/8/8/8/8/K5Q1 w",
    "8/8/8/8/4k3/8/4P3/4K3 w", "8/8/8/8/4k3/8/4P3/4K3 b", "K7/8/8/8/8/8/8/q6k b",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char name[] = "/tmp/quorvane-fuzz-XXXXXX";
  if (!::mkdtemp(name)) std::abort();
  folder = name;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  ++data, --size;
  constexpr std::size_t kThreeMen = 462 * 64, kKpk = 24 * 3612;
  // Mostly the right sizes, sometimes one short, sometimes a few bytes.
  auto length = [&](int shift, std::size_t full) -> std::size_t {
    switch (mode >> shift & 3) {
      case 0: return full - 1;
      case 1: return mode % 97;
      default: return full;
    }
  };
  Fill("KQK.FTW", data, size, length(0, kThreeMen));
  Fill("KQK.FTB", data + size / 3, size - size / 3, length(2, kThreeMen));
  Fill("KPK.FTW", data + size / 2, size - size / 2, length(4, kKpk));
  Fill("KPK.FTB", data, size, length(6, kKpk));
  try {
    qtb::TableFolder tb(folder);
    for (const char* fen : kPositions) {
      std::string error;
      auto p = qtb::ParseFen(fen, error);
      if (!p) std::abort();
      try {
        const qtb::Answer a = qtb::LoadAndSolve(tb, *p);
        (void)qtb::DescribeAnswer(a, p->whiteToMove);
        qtb::RootMove line[qtb::kMaxLinePlies];
        qtb::LoadAndBestLine(tb, *p, -1, line, qtb::kMaxLinePlies);
      } catch (const qtb::ProbeError&) {
      }
    }
  } catch (const qtb::ProbeError&) {
  }
  return 0;
}
