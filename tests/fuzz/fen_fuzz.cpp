// FEN input: any bytes are refused with a message or read into a position
// that writes back as FEN and reads again to the same men.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "probe/position.h"
#include "probe/tablebase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fen(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto position = qtb::ParseFen(fen, error);
  if (!position) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::string why;
  if (!qtb::IsWellFormed(*position, why)) std::abort();
  const std::string again = qtb::ToFen(*position);
  auto reread = qtb::ParseFen(again, error);
  if (!reread || qtb::ToFen(*reread) != again) std::abort();
  (void)qtb::MaterialName(*position);
  (void)qtb::FindEnding(*position);
  return 0;
}
