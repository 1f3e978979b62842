// Checked table-file input and output in the working folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>

// A table file that cannot be written or read; what() is the one line the
// user sees, naming the file and the operating system's reason.
class TableFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the parts, in order, as the file `name`. The bytes go to a temporary
// file in the same folder that is renamed over `name` only when complete, so
// a reader never finds a short table under a real name.
void WriteTableFile(const std::string& name, std::initializer_list<std::span<const std::uint8_t>> parts);

// Finds `name` in its folder, letter case ignored when the exact spelling is
// absent ("KQKN.ftb" finds "KQKN.FTB"). Returns the path or an empty string.
std::string FindFileIgnoringCase(const std::string& name);

// Reads the first `size` bytes of the file `name` (case ignored) into dest.
// A missing file, a shorter one or a read error throws TableFileError.
void ReadTableFile(const std::string& name, std::size_t size, std::uint8_t* dest);
