/*
 * Checks how elapsed times are computed and printed, and how log lines reach the file and the
 * console. The time tests call the functions directly. The log tests run OpenLog, LogLine and
 * CloseLog in that order inside a scratch folder and read the result only after CloseLog.
 */
#include "prepares/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

#include "tests/support.h"

namespace {

struct CommaPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The escape is a char of value 3, meaning groups of three digits, not the digit '3'.
  std::string do_grouping() const override { return "\3"; }
};

std::string ReadFile(const std::string& name) {
  // Binary mode keeps each CR LF as it was written, so the tests can compare line ends.
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ElapsedTime, ShortestFormOfTruncatedHundredths) {
  struct {
    std::int64_t hundredths;
    const char* text;
  } cases[] = {{1250, "12.5"}, {1200, "12"}, {1239, "12.39"}, {7, "0.07"}, {0, "0"}, {123456, "1234.56"}};
  const std::locale classic = std::locale::classic();
  const std::locale comma(classic, new CommaPoint);
  for (auto c : cases) {
    EXPECT_EQ(FormatSeconds(c.hundredths, classic), c.text);
    std::string expected = c.text;
    // Only the point changes: 123456 must give "1234,56", not the grouped "1.234,56".
    for (char& ch : expected)
      if (ch == '.') ch = ',';
    EXPECT_EQ(FormatSeconds(c.hundredths, comma), expected) << "no grouping, only the separator";
  }
}

TEST(ElapsedTime, TruncatesTowardZero) {
  const double day = 86400.0;
  const double start = 20000.25;
  EXPECT_EQ(ElapsedHundredths(start, start + 1.239 / day), 123);
  EXPECT_EQ(ElapsedHundredths(start, start + 0.009 / day), 0);
  // Times are in days, and near 20000 a double moves in steps of about 0.3 microseconds. The
  // rounded sum must still give 1250, not 1249.
  EXPECT_EQ(ElapsedHundredths(start, start + 12.5 / day), 1250);
  EXPECT_EQ(ElapsedHundredths(start, start), 0);
  EXPECT_EQ(FormatSeconds(ElapsedHundredths(start, start + 1.239 / day), std::locale::classic()), "1.23");
}

TEST(LogFile, LinesEndWithCrLfAndAnOldLogIsEmptied) {
  ScratchFolder folder;
  {
    std::ofstream old(kLogFileName);
    old << "an old run\r\n";
  }
  OpenLog();
  LogLine("Beginning...");
  LogLine("");
  // Of these 300 characters the file keeps 255, and the CR LF comes on top of them.
  LogLine(std::string(300, 'x'));
  CloseLog();
  EXPECT_EQ(ReadFile(kLogFileName), "Beginning...\r\n\r\n" + std::string(255, 'x') + "\r\n");
}

TEST(LogFile, AnUncreatableLogWarnsOnceAndTheConsoleGoesOn) {
  ScratchFolder folder;
  std::filesystem::create_directory(kLogFileName);  // a folder in the way
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  OpenLog();
  LogLine("first");
  LogLine("second");
  CloseLog();
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "first\r\nsecond\r\n");
  EXPECT_NE(err.find("egtb4men.log"), std::string::npos) << err;
  // With empty output both sides would be npos and agree, so the search for the file name above is
  // what proves that a warning came.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "exactly one warning line: " << err;
}

TEST(LogFile, ALinkInTheLogsPlaceIsNotFollowed) {
  ScratchFolder folder;
  const std::string outside = (folder.Path() / "outside.txt").string();
  std::filesystem::create_directory("run");
  { std::ofstream(outside) << "not the log"; }
  std::filesystem::create_symlink(outside, "run/egtb4men.log");
  ::testing::internal::CaptureStderr();
  OpenLog("run/egtb4men.log");
  LogLine("a line");
  CloseLog();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot be created"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(outside), "not the log");
}

}  // namespace
