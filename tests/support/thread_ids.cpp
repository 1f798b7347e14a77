#include "thread_ids.hpp"

#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>
#else
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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

std::size_t running_thread_count() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  std::size_t count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId() && thread_still_runs(static_cast<long>(entry.th32ThreadID)))
      ++count;
  }
  CloseHandle(snapshot);
  return count;
}

#else

long current_thread_id() { return static_cast<long>(syscall(SYS_gettid)); }

namespace {

// The kernel lists the task and its flags (the ninth field of its stat line, after the name in
// parentheses) do not hold PF_EXITING, which an ending thread has from before its joiner can wake.
bool task_runs(const std::filesystem::path& task) {
  std::ifstream in(task / "stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return true;
  std::istringstream fields(line.substr(name_end + 1));
  std::string skipped;
  for (int i = 0; i < 6; ++i) fields >> skipped;  // state, parent, group, session, terminal, foreground group
  unsigned long flags = 0;
  if (!(fields >> flags)) return true;
  constexpr unsigned long kExiting = 0x4;  // PF_EXITING
  return (flags & kExiting) == 0;
}

}  // namespace

bool thread_still_runs(long id) { return task_runs("/proc/self/task/" + std::to_string(id)); }

std::size_t running_thread_count() {
  std::error_code error;
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    if (task_runs(entry.path())) ++count;
  }
  return count;
}

#endif

}  // namespace sablon::testing
