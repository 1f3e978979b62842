// The main sequence: banner, the endings in their fixed order, the total time.
#pragma once
#include <span>

#include "endings/endings.h"

inline constexpr const char* kBanner = "Quorvane v.1.0 by Tarnell    tablebases@quorvane.org";

// Runs the given endings in the working folder with the log open. Returns
// the exit status: 0, or 1 after a table file could not be written or read
// (the reason has been reported on the console and in the log).
int RunSequence(std::span<const EndingEntry> endings);
