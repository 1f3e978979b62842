// An engine table file (KQK.qtb, as the engine writes it, or its compact
// copy of White to move alone) changed by the fuzzed bytes: cut short,
// bytes of its header, block index or blocks replaced. Opening, probing it a
// block at a time and reading it whole either answer, refuse the file or
// say it is corrupt; never crash.
// Input: two bytes, the top bit the compact copy and the other fifteen a
// length (0x7fff: whole), then triples of a two-byte offset and a byte to
// put there.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/solver.h"
#include "engine/tablefile.h"
#include "probe/answer.h"

namespace {

std::string folder, good[2];  // the full file, its compact copy
const engine::Material* kqk = nullptr;

const char* const kPositions[] = {
    "8/8/8/5k2/8/8/1Q6/K7 w",  "k7/2Q5/1K6/8/8/8/8/8 b", "k7/1Q6/1K6/8/8/8/8/8 b",
    "8/8/5k2/8/3K4/8/1Q6/8 b", "7Q/8/8/8/8/8/8/k1K5 w",  "8/8/8/8/8/2k5/1Q6/7K b",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char name[] = "/tmp/quorvane-fuzz-XXXXXX";
  if (!::mkdtemp(name)) std::abort();
  folder = name;
  std::string error;
  static const engine::Material material = *engine::Material::Parse("KQK", error);
  kqk = &material;
  engine::Builder builder;
  engine::WriteTable(builder.Build(material), builder.Reports().back(), folder + "/KQK.qtb");
  if (!engine::CompactTable(folder + "/KQK.qtb", folder + "/compact.qtb", material, 3, 2, 1, error)) std::abort();
  for (int c = 0; c < 2; ++c) {
    std::ifstream in(folder + (c ? "/compact.qtb" : "/KQK.qtb"), std::ios::binary);
    good[c].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ::unlink((folder + "/compact.qtb").c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::string bytes = good[data[0] >> 7];
  const std::size_t length = static_cast<std::size_t>(data[0] & 0x7f) << 8 | data[1];
  if (length != 0x7fff) bytes.resize(length % (bytes.size() + 1));
  for (std::size_t i = 2; i + 2 < size && !bytes.empty(); i += 3)
    bytes[(static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) % bytes.size()] = static_cast<char>(data[i + 2]);
  std::ofstream(folder + "/KQK.qtb", std::ios::binary | std::ios::trunc) << bytes;
  std::string error;
  (void)engine::ReadTable(folder + "/KQK.qtb", *kqk, error);
  try {
    qtb::TableFolder tb(folder, 1 << 16);
    tb.Scan();
    for (const char* fen : kPositions) {
      auto p = qtb::ParseFen(fen, error);
      if (!p) std::abort();
      const qtb::Answer a = qtb::Solve(tb, *p);
      (void)qtb::DescribeAnswer(a, p->whiteToMove);
      qtb::RootMove line[qtb::kMaxLinePlies];
      qtb::BestLine(tb, *p, -1, line, qtb::kMaxLinePlies);
    }
  } catch (const qtb::ProbeError&) {
  }
  return 0;
}
