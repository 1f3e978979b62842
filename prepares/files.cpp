/*
 * Writes table files under a temporary name and reads them back with checks on length, byte codes
 * and, for tables of this run, content. A write hashes its parts, puts them on disk, renames the
 * result and then records size and hash in a map that lives as long as the process. A read
 * resolves the spelling of the name, opens the file without blocking, fills the caller's buffer
 * and compares it with that record if there is one. Failures of these two end in TableFileError;
 * the lower helpers report through return values and errno.
 */
#include "prepares/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Reads errno, so it must run before any close or unlink, which may overwrite the cause.
std::string Reason() { return std::strerror(errno); }

[[noreturn]] void Fail(const std::string& what, const std::string& name, const std::string& reason) {
  throw TableFileError("Error: cannot " + what + " \"" + name + "\": " + reason);
}

// Writes the parts in order, up to IOV_MAX of them a call.
bool WriteAll(int fd, std::span<const std::span<const std::uint8_t>> parts) {
  std::vector<iovec> pieces;
  // An empty piece would never be counted as finished below, and a call left with nothing else
  // would return 0 and pass for a full disk.
  for (const auto& part : parts)
    if (!part.empty()) pieces.push_back({const_cast<std::uint8_t*>(part.data()), part.size()});
  for (std::size_t next = 0; next < pieces.size();) {
    const int count = static_cast<int>(std::min<std::size_t>(pieces.size() - next, IOV_MAX));
    ssize_t n = ::writev(fd, pieces.data() + next, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A return of 0 sets no errno, so one is supplied for the caller's message.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    // Past the pieces written whole, into the one written in part.
    for (auto done = static_cast<std::size_t>(n); done > 0;) {
      // With pieces of 10 and 20 bytes and n = 15, the first is used up and next moves on; the
      // second then starts 5 bytes further in with 15 left.
      iovec& piece = pieces[next];
      const std::size_t taken = std::min(done, piece.iov_len);
      piece.iov_base = static_cast<std::uint8_t*>(piece.iov_base) + taken;
      piece.iov_len -= taken;
      done -= taken;
      if (piece.iov_len == 0) ++next;
    }
  }
  return true;
}

// A 64-bit hash of a byte stream fed in pieces of any size: 32 bytes at a
// time as four independent words (so that the multiplications overlap),
// each multiplied and folded. Not cryptographic: it tells a table this run
// wrote from any other file, not from a forgery.
class ContentHash {
 public:
  // Cutting the stream differently gives the same hash: after 40 bytes one block is mixed and 8
  // wait in carry_; the next 24 complete that block before whole blocks are taken straight from
  // data.
  void Add(const std::uint8_t* data, std::size_t size) {
    size_ += size;
    while (size > 0 && pending_ != 0) {
      carry_[pending_++] = *data++;
      --size;
      if (pending_ == kBlock) Block(carry_), pending_ = 0;
    }
    for (; size >= kBlock; data += kBlock, size -= kBlock) Block(data);
    while (size-- > 0) carry_[pending_++] = *data++;
  }
  // Leaves the state untouched, so more bytes may be added afterwards. The lanes are joined first,
  // then the waiting bytes one by one, and the length last.
  std::uint64_t Value() const {
    std::uint64_t h = h_[0];
    for (int lane = 1; lane < 4; ++lane) h = Mix(h, h_[lane]);
    for (std::size_t i = 0; i < pending_; ++i) h = (h ^ carry_[i]) * kPrime;
    return (h ^ size_) * kPrime;
  }

 private:
  static constexpr std::uint64_t kPrime = 0x9E3779B97F4A7C15ull;
  static constexpr std::size_t kBlock = 32;
  static std::uint64_t Mix(std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * kPrime;
    // The shift binds tighter than the xor: high bits are folded down, since a multiplication
    // carries changes only upward.
    return h ^ h >> 29;
  }
  void Block(const std::uint8_t* bytes) {
    for (int lane = 0; lane < 4; ++lane) {
      std::uint64_t w;
      // Copied because the bytes may lie at any alignment.
      std::memcpy(&w, bytes + 8 * lane, 8);
      h_[lane] = Mix(h_[lane], w);
    }
  }
  std::uint64_t h_[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
  std::uint8_t carry_[kBlock] = {};
  std::size_t pending_ = 0;
  std::uint64_t size_ = 0;
};

struct Written {
  std::uint64_t size;
  std::uint64_t hash;
};

// The files this run wrote, by the name they were written under.
std::map<std::string, Written>& WrittenTables() {
  static std::map<std::string, Written> written;
  return written;
}

// Changes only the part after the last slash: "out/kqkn.ftb" becomes "out/KQKN.FTB".
std::string Capitals(std::string name) {
  const auto slash = name.find_last_of('/');
  for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < name.size(); ++i)
    name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  return name;
}

// lstat does not follow links, so a dangling link counts as existing.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

void WriteTableFile(const std::string& name, std::initializer_list<std::span<const std::uint8_t>> parts) {
  WriteTableFile(name, std::span(parts.begin(), parts.size()));
}

void WriteTableFile(const std::string& name, std::span<const std::span<const std::uint8_t>> parts) {
  const std::string temp = name + ".part";
  ::unlink(temp.c_str());
  // O_EXCL makes the call fail if the temporary name is still taken after the unlink.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    const std::string reason = Reason();
    // Something that cannot be removed (a folder) holds the temporary name.
    Fail("create", Exists(temp) ? temp : name, reason);
  }
  ContentHash hash;
  for (auto part : parts) hash.Add(part.data(), part.size());
  if (!WriteAll(fd, parts)) {
    std::string reason = Reason();
    ::close(fd);
    ::unlink(temp.c_str());
    Fail("write", name, reason);
  }
  // Some file systems report a failed write only at close, so the rename waits for its result.
  if (::close(fd) != 0) {
    std::string reason = Reason();
    ::unlink(temp.c_str());
    Fail("write", name, reason);
  }
  if (::rename(temp.c_str(), name.c_str()) != 0) {
    std::string reason = Reason();
    ::unlink(temp.c_str());
    Fail("write", name, reason);
  }
  std::uint64_t size = 0;
  for (auto part : parts) size += part.size();
  // Recorded only once the rename has succeeded, replacing an earlier record of that name.
  // ReadTableFile looks the name up in capitals, so the key must be spelled that way to be found.
  WrittenTables()[name] = {size, hash.Value()};
}

// Until a table is written again, ReadTableFile has no record to compare it with.
void ForgetWrittenTables() { WrittenTables().clear(); }

std::string FindFileIgnoringCase(const std::string& name) {
  if (::access(name.c_str(), F_OK) == 0) return name;
  auto slash = name.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : name.substr(0, slash);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  std::string found;
  // The first match in directory order wins when several spellings differ only in case.
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, base.c_str()) == 0) {
      found = prefix + entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

int OpenRegularFile(const std::string& path, std::string& reason) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before its type could be checked.
  // The flag is cleared again once the file proves regular, and the caller then owns the
  // descriptor.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = Reason();
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// dest must hold size bytes; after a throw it may be partly or wholly overwritten.
void ReadTableFile(const std::string& name, std::size_t size, std::uint8_t* dest) {
  // The writers' spelling first, so that a stale "KQKN.ftb" beside the
  // "KQKN.FTB" this run wrote is never read instead.
  std::string path = Capitals(name);
  if (!Exists(path)) path = Exists(name) ? name : FindFileIgnoringCase(name);
  if (path.empty()) Fail("read", name, "No such file or directory");
  std::string reason;
  const int fd = OpenRegularFile(path, reason);
  if (fd < 0) Fail("read", name, reason);
  struct stat info {};
  ::fstat(fd, &info);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, dest + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = Reason();
      ::close(fd);
      Fail("read", name, reason);
    }
    // The end of the file leaves the loop, and the length test below reports the shortfall.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < size)
    Fail("read", name, "file is too short (" + std::to_string(got) + " of " + std::to_string(size) + " bytes)");
  const std::uint8_t* bad = std::find_if(dest, dest + size, [](std::uint8_t c) { return !IsTableCode(c); });
  if (bad != dest + size)
    Fail("read", name,
         "corrupt table: byte " + std::to_string(*bad) + " at offset " + std::to_string(bad - dest) +
             " is no table code");
  const auto written = WrittenTables().find(Capitals(name));
  if (written != WrittenTables().end()) {
    ContentHash hash;
    hash.Add(dest, size);
    // The file's whole length must match the record even if fewer bytes were asked for; the hash
    // covers the full table, so it is compared only when all of it was read.
    if (static_cast<std::uint64_t>(info.st_size) != written->second.size ||
        (size == written->second.size && hash.Value() != written->second.hash))
      Fail("read", name, "\"" + path + "\" is not the table this run wrote (changed since it was written)");
  }
}

void KeepStandardDescriptors() {
  // Ascending order matters: the lower descriptors are already taken, so the lowest free one is
  // fd.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor: this one.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) ::close(null);
  }
}

// Leaves the descriptor's own file position alone. On false, the bytes read so far remain in the
// buffer; a size of 0 succeeds without a call.
bool ReadAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
  auto* at = static_cast<std::uint8_t*>(into);
  while (size > 0) {
    const ssize_t n = ::pread(fd, at, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}
