#include "platform/thread_clock.hpp"

#include <windows.h>

#include <cstdint>

namespace sablon::platform {

// The clock holds a handle of its own to the thread: its id alone would name whichever later thread
// Windows gives the id to once this one has ended. It also keeps an ended thread's object alive, so it is
// closed when the clock is released.
std::optional<ThreadClock> current_thread_clock() {
  HANDLE thread = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                       THREAD_QUERY_LIMITED_INFORMATION, FALSE, 0))
    return std::nullopt;
  return ThreadClock{static_cast<s64>(reinterpret_cast<std::intptr_t>(thread))};
}

std::optional<u64> thread_clock_ns(ThreadClock clock) {
  const auto thread = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(clock.id));
  FILETIME created, exited, kernel, user;
  DWORD exit_code = 0;
  // A thread that has ended keeps its times while a handle to it is open; its clock is gone all the same.
  const bool read = GetExitCodeThread(thread, &exit_code) && exit_code == STILL_ACTIVE &&
                    GetThreadTimes(thread, &created, &exited, &kernel, &user);
  if (!read) return std::nullopt;
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<u64>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return (ticks(kernel) + ticks(user)) * 100;
}

void release_thread_clock(ThreadClock clock) {
  CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(clock.id)));
}

}  // namespace sablon::platform
