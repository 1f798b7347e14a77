#include "platform/clock.hpp"

#include <time.h>

#include <cerrno>

namespace sablon::platform {

namespace {

u64 read_clock(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<u64>(now.tv_sec) * 1'000'000'000ull + static_cast<u64>(now.tv_nsec);
}

}  // namespace

u64 monotonic_ns() { return read_clock(CLOCK_MONOTONIC); }

u64 thread_cpu_ns() { return read_clock(CLOCK_THREAD_CPUTIME_ID); }

u64 thread_cycles() { return thread_cpu_ns(); }

void sleep_until_ns(u64 deadline_ns) {
  timespec until{static_cast<time_t>(deadline_ns / 1'000'000'000ull),
                 static_cast<long>(deadline_ns % 1'000'000'000ull)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace sablon::platform
