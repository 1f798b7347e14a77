// Child processes: runs a program with arguments and an environment addition, waits for it, and hands
// back its exit status and what it wrote. Used by tests and tools that drive the real binaries.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/types.hpp"

namespace sablon::platform {

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::vector<std::pair<std::string, std::string>> environment;  // added to or replacing the parent's
  // Sent to the child this many milliseconds after it starts (0: none), for tests of interruption.
  int signal_after_ms = 0;
  int signal = 0;
  // When set, polled about every millisecond from the start; the wait for the signal begins once it holds.
  std::function<bool()> signal_clock_starts;
};

// Runs `program` with `arguments` (not including the program name) and waits for its end.
std::optional<ProcessResult> run_process(const std::string& program, const std::vector<std::string>& arguments,
                                         const ProcessOptions& options, std::error_code& error);

// Runs `work` in a child process and waits for it: its result becomes the child's exit status (its low
// eight bits; 128 + the signal when one ended it), or -1 when there was no child to run it. For work that
// changes what the process owns, such as where its standard streams go.
//
// On Linux the child is a forked copy of this process. Windows has no fork: there the child is this program
// started again with what `set_child_return` gives, which must bring it back to the same call (the same
// count of calls since `restart_child_calls`) by doing again what led to it. The calls before that one
// answer there what they answered here without running their work; at that one the child runs `work` and
// ends. When it does not end so, its output is written to this process's standard error.
int run_in_child(const std::function<int()>& work);

// What starts this program again so that it comes back to the running code (Windows): the arguments that
// select it (for a test program, the one test), and variables that hand the child what it must share with
// this process (the test's temporary folders).
struct ChildReturn {
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
};
void set_child_return(std::function<ChildReturn()> how);

// Counts run_in_child calls from the start again, as a test program does at the start of each test.
void restart_child_calls();

// True in a program that run_in_child started again, until it comes to the call it was started for (where
// it runs the work and ends). Asked first, it takes the call from the environment, where a child of this
// program then no longer finds it.
bool awaiting_child_call();

// The exit status of a program started again that ended without coming to its call.
inline constexpr int kChildCallMissed = 256 + 125;

// How a bounded tool run ended.
enum class ToolEnd : u8 {
  Exited,      // on its own; `exit_code` holds its status
  Killed,      // it outran its limit and was killed
  NotStarted,  // the output file or the null device would not open, or the program would not start
};

struct ToolRun {
  ToolEnd end = ToolEnd::NotStarted;
  int exit_code = -1;  // for Exited: the exit status, or 128 + the signal that ended it
};

struct ToolLimits {
  u64 limit_ms = 0;  // once this has passed, the tool and everything it started are killed
  u64 reap_ms = 0;   // after the kill, its end is waited for at most this long more
  // The clock both are read from, in milliseconds; null: the monotonic clock.
  u64 (*now_ms)() = nullptr;
};

// Runs the program at `path` with `argv` (argv[0] first, null-terminated) directly, without a shell and
// with this process's environment: its standard output goes to `out_file`, made anew for the owner alone;
// its standard input and error are the null device; it inherits no other open file. The tool runs in a
// process group of its own, which the kill ends whole.
ToolRun run_tool_bounded(const char* path, const char* const* argv, const char* out_file, const ToolLimits& limits);

// True when a program that reads its arguments in the system's code page reads the UTF-8 `text` back as
// it is. On Windows such a program (one with a narrow `main`, as the system's own tools have) gets its
// command line in the ANSI code page, or in the OEM one while the file functions use that, where a
// character the code page lacks becomes another; elsewhere arguments are bytes, and every text is read.
bool narrow_programs_read(std::string_view text);

}  // namespace sablon::platform
