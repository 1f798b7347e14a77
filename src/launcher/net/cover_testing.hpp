// For tests only: the program the default cover fetch runs in place of the system's curl, and the clock
// its time limit is read from, so that a tool that never ends is killed without waiting out the limit.
#pragma once

#include "base/types.hpp"

// The path is copied. A null path puts the system's curl back; a null clock, the monotonic clock.
void launcher_cover_use_tool_for_testing(const char* path, u64 (*now_ms)());
