/*
 * Starts child processes, waits for them and turns their end into a status, with an end by signal
 * reported as 128 + its number. run_process collects both output streams through pipes and can
 * send a signal on a timer. run_tool_bounded writes to a file instead and kills the tool's whole
 * process group once its time is up. run_in_child forks and runs a function in the copy.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>

#include "platform/clock.hpp"

extern char** environ;

namespace sablon::platform {
namespace {

// Owns the ends that are not -1, so an early return closes whatever was opened.
struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
};

bool make_pipe(Pipe& pipe) {
  int ends[2];
  // Close-on-exec leaves the child only the copies that dup2 places on its standard streams, which
  // do not carry the flag. A write end kept open in some other child would hold back the end of
  // file.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  pipe.read = ends[0];
  pipe.write = ends[1];
  return true;
}

}  // namespace

std::optional<ProcessResult> run_process(const std::string& program, const std::vector<std::string>& arguments,
                                         const ProcessOptions& options, std::error_code& error) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    // The "=" is part of the match, so that replacing A drops "A=1" but keeps "AB=2".
    for (const auto& [name, value] : options.environment) replaced |= text.starts_with(name + "=");
    if (!replaced) environment.push_back(text);
  }
  for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The pointers are taken only after the last string is in environment, since growing that vector
  // could move the strings they point into.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  Pipe out, err;
  if (!make_pipe(out) || !make_pipe(err)) {
    error = std::error_code(errno, std::generic_category());
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // posix_spawn returns its error number and does not report it through errno.
    error = std::error_code(spawned, std::generic_category());
    return std::nullopt;
  }
  ::close(out.write);
  ::close(err.write);
  // The parent's write ends must be closed, or the reads below would never see the end of the
  // streams. Setting them to -1 keeps the destructor from closing the same numbers again.
  out.write = err.write = -1;

  ProcessResult result;
  auto started = std::chrono::steady_clock::now();
  // Without a signal to send, this counts as already sent, and poll then waits with no time limit.
  bool signalled = options.signal_after_ms == 0;
  bool clock_running = !options.signal_clock_starts;
  std::array<pollfd, 2> fds{{{out.read, POLLIN, 0}, {err.read, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open_streams = 2;
  while (open_streams > 0) {
    int timeout = -1;
    // Until the callback holds, each round restarts the clock and polls for 1 ms. In the round
    // where it first holds, the block below replaces that timeout with the full delay.
    if (!signalled && !clock_running) {
      clock_running = options.signal_clock_starts();
      started = std::chrono::steady_clock::now();
      timeout = 1;
    }
    if (!signalled && clock_running) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
      // With a delay of 200 ms and 150 elapsed, poll waits at most 50 ms; at 200 or later the
      // signal goes out at once. The child has not been reaped yet, so its process id is still its
      // own.
      timeout = elapsed >= options.signal_after_ms ? 0 : static_cast<int>(options.signal_after_ms - elapsed);
      if (timeout == 0) {
        ::kill(child, options.signal);
        signalled = true;
        timeout = -1;
      }
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // A hang-up is read as well, because data may remain in the pipe and only a read of 0 bytes
      // shows its end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // poll skips an entry whose descriptor is negative; the Pipe still owns the real one and
        // closes it.
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  int status = 0;
  // Reaping comes after both streams have ended: a child blocked on a full pipe could not exit if
  // nobody read from it.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::error_code(errno, std::generic_category());
      return std::nullopt;
    }
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

namespace {

u64 monotonic_ms() { return monotonic_ns() / 1'000'000; }

// Waits for `child` until `deadline_ms` on `now_ms`; true with its status when it ended by then.
bool wait_until(pid_t child, u64 deadline_ms, u64 (*now_ms)(), int& status) {
  constexpr u64 kPollNs = 2'000'000;
  while (true) {
    // The child is checked before the deadline, so one that has ended by the last look counts as
    // ended even if the time is up. With WNOHANG the call returns 0 while the child still runs.
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return true;
    if (done < 0 && errno != EINTR) return false;
    if (now_ms() >= deadline_ms) return false;
    // The pause follows the real monotonic clock even when now_ms is another one, which decides
    // only the deadline.
    sleep_until_ns(monotonic_ns() + kPollNs);
  }
}

}  // namespace

ToolRun run_tool_bounded(const char* path, const char* const* argv, const char* out_file, const ToolLimits& limits) {
  ToolRun run;
  if (path == nullptr || argv == nullptr || argv[0] == nullptr || out_file == nullptr) return run;
  u64 (*const now_ms)() = limits.now_ms != nullptr ? limits.now_ms : monotonic_ms;
  ::unlink(out_file);
  // O_EXCL makes the open fail if anything stands at the path again after the unlink, so the
  // output goes into a newly made file.
  const int out = ::open(out_file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return run;
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) {
    ::close(out);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, null, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, null, STDERR_FILENO);
  // File actions run in the order they were added, so this must come last: earlier, it could close
  // the descriptors that the dup2 steps copy from.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered after the child's own process id, which is why the kill
  // below can address it as -child.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, path, &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out);
  ::close(null);
  if (spawned != 0) return run;
  const u64 started = now_ms();
  int status = 0;
  if (wait_until(child, started + limits.limit_ms, now_ms, status)) {
    run.end = ToolEnd::Exited;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
  }
  ::kill(-child, SIGKILL);
  // A child that cannot be reaped in time stays a zombie until this process ends; it holds nothing else.
  (void)wait_until(child, now_ms() + limits.reap_ms, now_ms, status);
  // The answer is Killed whether or not the child was reaped in time, and exit_code stays -1.
  run.end = ToolEnd::Killed;
  return run;
}

// A fork comes back to the call by itself: nothing is started again.
void set_child_return(std::function<ChildReturn()>) {}
void restart_child_calls() {}
bool awaiting_child_call() { return false; }

int run_in_child(const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  // _exit skips exit handlers and the flushing of stdio buffers, so output the parent had buffered
  // before the fork is not written twice. Work that prints through stdio must flush it itself.
  if (child == 0) ::_exit(work());
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

bool narrow_programs_read(std::string_view) { return true; }

}  // namespace sablon::platform
