#include "platform/resources.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

namespace sablon::platform {

u64 peak_resident_bytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<u64>(counters.PeakWorkingSetSize);
}

}  // namespace sablon::platform
