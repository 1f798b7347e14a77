#include "platform/thread_clock.hpp"

#include <windows.h>

namespace sablon::platform {

// The clock is named by the thread's id, which any thread can open while the thread lives.
std::optional<ThreadClock> current_thread_clock() { return ThreadClock{static_cast<s64>(GetCurrentThreadId())}; }

std::optional<u64> thread_clock_ns(ThreadClock clock) {
  HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(clock.id));
  if (!thread) return std::nullopt;
  FILETIME created, exited, kernel, user;
  DWORD exit_code = 0;
  // A thread that has ended keeps its times while a handle to it is open; its clock is gone all the same.
  const bool read = GetExitCodeThread(thread, &exit_code) && exit_code == STILL_ACTIVE &&
                    GetThreadTimes(thread, &created, &exited, &kernel, &user);
  CloseHandle(thread);
  if (!read) return std::nullopt;
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<u64>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return (ticks(kernel) + ticks(user)) * 100;
}

}  // namespace sablon::platform
