// The program's one channel to the user: every message goes to the console
// and to the log file "egtb4men.log", each line ended by CR LF.
#pragma once
#include <cstdint>
#include <locale>
#include <string>

inline constexpr const char* kLogFileName = "egtb4men.log";
inline constexpr std::size_t kMaxMessage = 255;

// Creates (or empties) the log file in the working folder. When that fails the
// run goes on with the console alone and one warning goes to standard error.
void OpenLog(const std::string& path = kLogFileName);
void CloseLog();

// Writes message (cut to 255 characters) and CR LF to the console, flushed,
// then to the log file.
void LogLine(const std::string& message);
// Console only, no line end, flushed (the KPK progress echo).
void ConsoleText(const std::string& text);

// Wall-clock time in days.
double NowDays();
// Elapsed whole hundredths of a second between two NowDays() values,
// truncated toward zero.
std::int64_t ElapsedHundredths(double startDays, double endDays);
// h hundredths as seconds in the shortest form: 1250 -> "12.5", 1200 -> "12",
// 7 -> "0.07", with the decimal separator of the given locale.
std::string FormatSeconds(std::int64_t hundredths, const std::locale& locale);
// The same with the user's locale settings.
std::string FormatSeconds(std::int64_t hundredths);
