/*
 * Sends each message to standard output and then to a log file held in one static stream. OpenLog
 * and CloseLog set and clear that stream; while it is null, LogLine still serves the console. A
 * file error gives one warning, and later ones stay silent until the next OpenLog. The time
 * functions are independent of the log state.
 */
#include "prepares/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

std::FILE* logFile = nullptr;
bool logFailed = false;

// Without a given reason errno is used, so call this before any cleanup that may change it.
void WarnLogOnce(const char* what, const char* reason = nullptr) {
  if (logFailed) return;
  logFailed = true;
  std::fprintf(stderr, "Warning: log file \"%s\" %s (%s); messages go to the console only\n", kLogFileName, what,
               reason ? reason : std::strerror(errno));
}

// std::locale("") throws when the environment names an unavailable locale; the classic one then
// serves. The choice is made once, at first use.
const std::locale& UserLocale() {
  static const std::locale user = [] {
    try {
      return std::locale("");
    } catch (const std::exception&) {
      return std::locale::classic();
    }
  }();
  return user;
}

}  // namespace

void OpenLog(const std::string& path) {
  CloseLog();
  // Reset after CloseLog, so that a warning about the old file does not silence one about the new.
  logFailed = false;
  // A symbolic link in the log's place is not followed out of the folder,
  // and a FIFO or device there is refused without waiting for a reader.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    WarnLogOnce("cannot be created");
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    WarnLogOnce("cannot be created", "not a regular file");
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // On success the stream owns the descriptor, and fclose closes both.
  logFile = ::fdopen(fd, "wb");
  if (!logFile) {
    WarnLogOnce("cannot be created");
    ::close(fd);
  }
}

void CloseLog() {
  if (!logFile) return;
  // Buffered bytes may first reach the disk here, so a full disk can show up this late. The stream
  // is gone even when fclose fails.
  if (std::fclose(logFile) != 0) WarnLogOnce("could not be completed");
  logFile = nullptr;
}

void LogLine(const std::string& message) {
  // The cut comes before CR LF, so a line has at most 257 bytes.
  std::string line = message.substr(0, kMaxMessage);
  line += "\r\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  if (logFile && std::fwrite(line.data(), 1, line.size(), logFile) != line.size()) {
    WarnLogOnce("could not be written");
    std::fclose(logFile);
    logFile = nullptr;
  }
}

void ConsoleText(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

double NowDays() {
  using namespace std::chrono;
  auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<double>(us) / 86400e6;
}

std::int64_t ElapsedHundredths(double startDays, double endDays) {
  long double days = static_cast<long double>(endDays) - static_cast<long double>(startDays);
  // A day has 24 * 3600 * 100 = 8640000 hundredths, so half a day gives 4320000. The result is
  // negative if the system clock was set back in between.
  return static_cast<std::int64_t>(days * 8640000.0L);
}

std::string FormatSeconds(std::int64_t hundredths, const std::locale& locale) {
  char text[64];
  // %g drops trailing zeros: 1200 / 100.0 prints as "12".
  std::snprintf(text, sizeof text, "%.15g", static_cast<double>(hundredths) / 100.0);
  const char point = std::use_facet<std::numpunct<char>>(locale).decimal_point();
  for (char* c = text; *c; ++c)
    if (*c == '.') *c = point;
  return text;
}

std::string FormatSeconds(std::int64_t hundredths) { return FormatSeconds(hundredths, UserLocale()); }
