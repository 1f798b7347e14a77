/*
 * Reports the process's peak memory from getrusage, or 0 when that call fails.
 */
#include "platform/resources.hpp"

#include <sys/resource.h>

namespace sablon::platform {

u64 peak_resident_bytes() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<u64>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

}  // namespace sablon::platform
