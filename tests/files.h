// Header-only helpers for the tests of any binary: whole files as text, and
// the folder of the shared whole run.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes `text` as the whole file, replacing what was there.
inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// The tables of the whole run the long checks share (QUORVANE_RUN_DIR), or
// an empty path.
inline std::filesystem::path RunDir() {
  const char* dir = std::getenv("QUORVANE_RUN_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::path();
}
