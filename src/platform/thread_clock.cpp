#include "platform/thread_clock.hpp"

#include <pthread.h>
#include <time.h>

namespace sablon::platform {

std::optional<ThreadClock> current_thread_clock() {
  clockid_t id{};
  if (pthread_getcpuclockid(pthread_self(), &id) != 0) return std::nullopt;
  return ThreadClock{static_cast<s64>(id)};
}

std::optional<u64> thread_clock_ns(ThreadClock clock) {
  timespec now{};
  if (clock_gettime(static_cast<clockid_t>(clock.id), &now) != 0) return std::nullopt;
  return static_cast<u64>(now.tv_sec) * 1'000'000'000u + static_cast<u64>(now.tv_nsec);
}

// A thread's clock id is a name the system keeps with the thread; there is nothing to give back.
void release_thread_clock(ThreadClock) {}

}  // namespace sablon::platform
