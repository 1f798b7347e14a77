// Boot timing marks, printed when ZAV_BOOT_TIMING is set.
#pragma once

void launcher_boot_timing_mark(const char* label);
