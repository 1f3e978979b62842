#include "prepares/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string Reason() { return std::strerror(errno); }

[[noreturn]] void Fail(const std::string& what, const std::string& name, const std::string& reason) {
  throw TableFileError("Error: cannot " + what + " \"" + name + "\": " + reason);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void WriteTableFile(const std::string& name, std::initializer_list<std::span<const std::uint8_t>> parts) {
  const std::string temp = name + ".part";
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) Fail("create", name, Reason());
  for (auto part : parts) {
    if (!WriteAll(fd, part.data(), part.size())) {
      std::string reason = Reason();
      ::close(fd);
      ::unlink(temp.c_str());
      Fail("write", name, reason);
    }
  }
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
}

std::string FindFileIgnoringCase(const std::string& name) {
  if (::access(name.c_str(), F_OK) == 0) return name;
  auto slash = name.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : name.substr(0, slash);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  std::string found;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, base.c_str()) == 0) {
      found = prefix + entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

void ReadTableFile(const std::string& name, std::size_t size, std::uint8_t* dest) {
  std::string path = FindFileIgnoringCase(name);
  if (path.empty()) Fail("read", name, "No such file or directory");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("read", name, Reason());
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, dest + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string reason = Reason();
      ::close(fd);
      Fail("read", name, reason);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < size)
    Fail("read", name,
         "file is too short (" + std::to_string(got) + " of " + std::to_string(size) + " bytes)");
}
