// The command line of quorvane-tb: the input split at NUL bytes is argv.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tb/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"quorvane-tb", "check"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  qtb::Options o;
  if (!qtb::ParseOptions(static_cast<int>(words.size()), argv.data(), o)) return 0;
  if (o.threads < 1) __builtin_trap();
  static const qtb::TableFolder folder(".");  // holds no tables: only named endings are taken
  std::vector<const qtb::EndingInfo*> endings;
  qtb::SelectEndings(o, folder, endings);
  return 0;
}
