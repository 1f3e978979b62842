// The web explorer's files, embedded in the binary when it is built.
#pragma once
#include <cstddef>
#include <string>

namespace qtb {

struct WebAsset {
  const char* path;  // "/index.html", "/cm-chessboard/src/Chessboard.js", ...
  const char* type;  // Content-Type
  const unsigned char* data;
  std::size_t size;
};

// The file served at an URL path, or nullptr: only these files exist.
const WebAsset* FindWebAsset(const std::string& path);

}  // namespace qtb
