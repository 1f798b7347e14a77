// Clocks: a monotonic wall clock, the calling thread's CPU time, and sleeping until a deadline.
#pragma once

#include "base/types.hpp"

namespace sablon::platform {

// Nanoseconds of a monotonic clock with an arbitrary origin.
u64 monotonic_ns();
// CPU time consumed by the calling thread, in nanoseconds.
u64 thread_cpu_ns();
// The calling thread's count of processor cycles, for cost counters that compare one call with the
// next: where the system counts a thread's cycles (Windows, whose thread times move only at the
// scheduler's tick) that count, elsewhere thread_cpu_ns(), which grows with them.
u64 thread_cycles();
// Sleeps until monotonic_ns() reaches `deadline_ns`; returns at once when it already has.
void sleep_until_ns(u64 deadline_ns);

}  // namespace sablon::platform
