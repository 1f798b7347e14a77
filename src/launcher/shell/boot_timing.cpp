#include "launcher/shell/boot_timing.hpp"

#include <cstdio>
#include <cstdlib>

#include "base/types.hpp"
#include "platform/clock.hpp"

namespace {

// Decided once, at the first mark: -1 undecided, 0 off, 1 on.
int s_on = -1;
u64 s_t0 = 0;
u64 s_prev = 0;

bool wanted() {
  const char* value = std::getenv("PSX_LAUNCHER_BOOT_TIMING");
  if (!value || !*value) value = std::getenv("ZAV_BOOT_TIMING");
  return value && *value && *value != '0';
}

}  // namespace

void launcher_boot_timing_mark(const char* label) {
  if (s_on == 0) return;
  const u64 now = sablon::platform::monotonic_ns();
  if (s_on < 0) {
    s_on = wanted() ? 1 : 0;
    if (!s_on) return;
    // Times count from the first mark, which therefore shows none elapsed, however long the decision took.
    s_t0 = s_prev = now;
  }
  std::fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", static_cast<double>(now - s_prev) / 1e6,
               static_cast<double>(now - s_t0) / 1e6, label && *label ? label : "?");
  std::fflush(stderr);
  s_prev = now;
}
