// The disk change points and the faults armed at them, the same on every host but for how a process ends
// itself at once.
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "platform/process_faults.hpp"

namespace sablon::platform {

namespace {

// Change points left before the fault; 0 when none is armed.
thread_local u32 t_changes_before_fault = 0;
thread_local ChangeFault t_change_fault = ChangeFault::Kill;

// Ends the process on the spot, as SIGKILL does: no handler, no buffer flushed.
void end_at_once() {
#ifdef _WIN32
  TerminateProcess(GetCurrentProcess(), 128 + 9);
#else
  ::kill(::getpid(), SIGKILL);
#endif
}

}  // namespace

bool disk_change_point() {
  if (t_changes_before_fault == 0 || --t_changes_before_fault != 0) return true;
  if (t_change_fault == ChangeFault::Kill) end_at_once();
  return false;
}

bool disk_change_allowed(std::error_code& error, std::errc failure) {
  if (disk_change_point()) return true;
  error = std::make_error_code(failure);
  return false;
}

ScopedChangeFault::ScopedChangeFault(u32 change, ChangeFault fault)
    : previous_change_(t_changes_before_fault), previous_fault_(t_change_fault) {
  t_changes_before_fault = change;
  t_change_fault = fault;
}

bool ScopedChangeFault::reached() const { return t_changes_before_fault == 0; }

ScopedChangeFault::~ScopedChangeFault() {
  t_changes_before_fault = previous_change_;
  t_change_fault = previous_fault_;
}

}  // namespace sablon::platform
