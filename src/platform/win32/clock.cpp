#include "platform/clock.hpp"

#include <windows.h>

#include <memory>

namespace sablon::platform {

namespace {

// Windows 10 1803 and later; the headers of older SDKs lack the name.
constexpr DWORD kHighResolutionTimer = 0x00000002;

u64 counter_frequency() {
  static const u64 frequency = [] {
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    return static_cast<u64>(value.QuadPart);
  }();
  return frequency;
}

// FILETIME counts 100-nanosecond ticks.
u64 filetime_ns(const FILETIME& time) {
  return ((static_cast<u64>(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 100;
}

}  // namespace

u64 monotonic_ns() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const u64 ticks = static_cast<u64>(now.QuadPart);
  const u64 frequency = counter_frequency();
  // Split so that the product cannot overflow for a counter of any age.
  return ticks / frequency * 1'000'000'000ull + ticks % frequency * 1'000'000'000ull / frequency;
}

u64 thread_cpu_ns() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  return filetime_ns(kernel) + filetime_ns(user);
}

// A running thread has always run some cycles: a count of 0 is a system that does not keep them (Wine),
// whose thread times move with the work instead.
u64 thread_cycles() {
  ULONG64 cycles = 0;
  if (QueryThreadCycleTime(GetCurrentThread(), &cycles) && cycles != 0) return cycles;
  return thread_cpu_ns();
}

void sleep_until_ns(u64 deadline_ns) {
  if (monotonic_ns() >= deadline_ns) return;
  // A high-resolution timer wakes within a fraction of a millisecond; where the system has none, an
  // ordinary one does, at the scheduler's tick. Each sleep has its own: making one costs little beside the
  // sleep, and a timer kept per thread would outlive its thread (a thread's storage is freed before its
  // destructors run here).
  HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
  if (!made) made = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  const std::unique_ptr<void, decltype(&CloseHandle)> held{made, &CloseHandle};
  const HANDLE timer = held.get();
  for (;;) {
    const u64 now = monotonic_ns();
    if (now >= deadline_ns) return;
    // Negative due times are relative, in 100-nanosecond ticks.
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>((deadline_ns - now + 99) / 100);
    if (!timer || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      Sleep(static_cast<DWORD>((deadline_ns - now + 999'999) / 1'000'000));
      continue;
    }
    WaitForSingleObject(timer, INFINITE);
  }
}

}  // namespace sablon::platform
