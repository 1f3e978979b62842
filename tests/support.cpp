/*
 * Converts between square names and bitboards, gives a test its own working folder for the
 * lifetime of an object, and prepares the shared tables once.
 */
#include "tests/support.h"

#include <unistd.h>

#include <sstream>

Bitboard Set(const std::string& names) {
  std::istringstream in(names);
  std::string sq;
  Bitboard set = 0;
  while (in >> sq) set |= Bitboard{1} << Bit(sq.c_str());
  return set;
}

std::string Names(Bitboard set) {
  std::string out;
  ForEachSquare(set, [&](int i) {
    if (!out.empty()) out += ' ';
    out += static_cast<char>('a' + i % 8);
    out += static_cast<char>('1' + i / 8);
  });
  return out;
}

ScratchFolder::ScratchFolder() {
  previous_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs a modifiable string.
  path_ = ::mkdtemp(pattern.data());
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  // A test may have taken away write permission, which would block the removal.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void EnsureTables() {
  static bool done = false;
  if (!done) PrepareTables();
  done = true;
}
