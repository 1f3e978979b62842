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
// a reader never finds a short table under a real name. The size and a hash
// of what was written are remembered for ReadTableFile.
void WriteTableFile(const std::string& name, std::initializer_list<std::span<const std::uint8_t>> parts);
// The same for parts of any number (each written where it stands, with
// one system call for many).
void WriteTableFile(const std::string& name, std::span<const std::span<const std::uint8_t>> parts);

// Forgets the files remembered by WriteTableFile (the start of a run).
void ForgetWrittenTables();

// Finds `name` in its folder, letter case ignored when the exact spelling is
// absent ("KQKN.ftb" finds "KQKN.FTB"). Returns the path or an empty string.
std::string FindFileIgnoringCase(const std::string& name);

// Opens a regular file for reading without ever blocking (a FIFO or a device
// in a table's place is refused). Returns the descriptor, or -1 with `reason`.
int OpenRegularFile(const std::string& path, std::string& reason);

// Reads exactly `size` bytes at `offset` (pread, again after a signal);
// false at the file's end or on an error.
bool ReadAt(int fd, void* into, std::size_t size, std::uint64_t offset);

// Whether a byte can stand in a written full table: a depth, or one of the
// codes for captured, stalemate, mated and illegal.
inline constexpr bool IsTableCode(std::uint8_t c) { return c <= 127 && c != 124; }

// Reads the first `size` bytes of the table `name` into dest. The name is
// tried as the writers spell it (all capitals, "KQKN.ftb" -> "KQKN.FTB"),
// then as given, then with letter case ignored. Throws TableFileError when
// the file is missing, not a regular file, shorter than `size`, holds a byte
// that is no table code, or differs from what this run wrote under that name.
void ReadTableFile(const std::string& name, std::size_t size, std::uint8_t* dest);

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that a
// file opened later (the log, a table) is never taken for the console.
void KeepStandardDescriptors();
