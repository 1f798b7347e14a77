#include "platform/process_faults.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace sablon::platform {

bool run_in_child_killed_after(u64 delay_us, const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    work();
    ::_exit(0);
  }
  ::usleep(static_cast<useconds_t>(delay_us));
  const bool killed = ::kill(child, SIGKILL) == 0;
  int status = 0;
  ::waitpid(child, &status, 0);
  return killed && WIFSIGNALED(status);
}

bool run_in_child(const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status);
}

namespace {

// Change points left before the fault; 0 when none is armed.
thread_local u32 t_changes_before_fault = 0;
thread_local ChangeFault t_change_fault = ChangeFault::Kill;

}  // namespace

bool disk_change_point() {
  if (t_changes_before_fault == 0 || --t_changes_before_fault != 0) return true;
  if (t_change_fault == ChangeFault::Kill) ::kill(::getpid(), SIGKILL);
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

FileSizeLimit::FileSizeLimit(u64 bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  previous_soft_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previous_soft_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace sablon::platform
