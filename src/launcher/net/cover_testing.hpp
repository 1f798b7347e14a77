// For tests only: the program the default cover fetch runs in place of the system's curl, and the clock
// its time limit is read from, so that a tool that never ends is killed without waiting out the limit.
#pragma once

#include <string>

#include "base/types.hpp"

// The path is copied. A null path puts the system's curl back; a null clock, the monotonic clock.
void launcher_cover_use_tool_for_testing(const char* path, u64 (*now_ms)());
// The folder the system's curl is looked for in, in place of the system's own (UTF-8 text; copied); null
// puts the system's folder back.
void launcher_cover_use_system_folder_for_testing(const char* folder);
// The program the default fetch runs (UTF-8 text); empty when the system names none.
std::string launcher_cover_tool_path();
