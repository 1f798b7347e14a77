// CPU-time clocks of other threads: a thread takes a handle to its own clock, and any thread can read the
// processor time that thread has used so far.
#pragma once

#include <optional>

#include "base/types.hpp"

namespace sablon::platform {

struct ThreadClock {
  // The system's clock id of the thread; on Windows a handle to the thread, kept open until the clock is
  // released, so that the clock names that thread even after its id has gone to another.
  s64 id;
};

// The calling thread's CPU-time clock, or nothing when the system refuses one.
std::optional<ThreadClock> current_thread_clock();
// User plus system time of the clock's thread in nanoseconds; nothing once the thread is gone or the clock
// cannot be read.
std::optional<u64> thread_clock_ns(ThreadClock clock);
// Gives back what the clock holds, once no thread reads it any more; the clock is not read after this.
void release_thread_clock(ThreadClock clock);

}  // namespace sablon::platform
