#include "thread_ids.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#endif

namespace sablon::testing {

#ifdef _WIN32

long current_thread_id() { return static_cast<long>(GetCurrentThreadId()); }

bool thread_still_runs(long id) {
  HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (thread == nullptr) return false;
  const bool runs = WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
  CloseHandle(thread);
  return runs;
}

#else

long current_thread_id() { return static_cast<long>(syscall(SYS_gettid)); }

// The kernel still lists it among the process's tasks.
bool thread_still_runs(long id) {
  std::error_code ignored;
  return std::filesystem::exists("/proc/self/task/" + std::to_string(id), ignored);
}

#endif

}  // namespace sablon::testing
