// Small helpers for the tests: squares by name, a scratch working folder.
#pragma once
#include <filesystem>
#include <string>

#include "prepares/board.h"

// "e4" as a BitIndex (28) and as a MailboxSquare (54).
inline int Bit(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }
inline int Mb(const char* name) { return (name[0] - 'a' + 1) * 10 + (name[1] - '0'); }

// The set of the named squares, e.g. Set("a2 b1 b2").
Bitboard Set(const std::string& names);
std::string Names(Bitboard set);

// Makes a fresh empty folder and enters it; leaves and removes it on exit.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_, previous_;
};

// Tables prepared once per test binary.
void EnsureTables();
