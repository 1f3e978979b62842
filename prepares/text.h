// Numbers as people read them.
#pragma once
#include <cstdint>
#include <string>

// Thousands grouped with commas: GroupedDigits(1892352) = "1,892,352".
inline std::string GroupedDigits(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}
