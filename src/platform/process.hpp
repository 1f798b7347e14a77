// Child processes: runs a program with arguments and an environment addition, waits for it, and hands
// back its exit status and what it wrote. Used by tests and tools that drive the real binaries.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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

// Runs `work` in a forked copy of this process and waits for it: its result becomes the copy's exit
// status (128 + the signal when one ended it). For work that changes what the process owns, such as
// where its standard streams go.
int run_in_child(const std::function<int()>& work);

}  // namespace sablon::platform
