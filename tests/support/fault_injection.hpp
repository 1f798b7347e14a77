// Faults that tests inflict on real code; the operating system's side lives in the platform layer.
#pragma once

#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/process_faults.hpp"

namespace sablon::testing {

using platform::ChangeFault;
using platform::FileSizeLimit;
using platform::ScopedChangeFault;
using platform::ScopedFolderSyncFault;

using platform::kChildNeverKilled;
using platform::register_child_work;

// Runs the child work registered as `name` (register_child_work) with `texts` in a child process, killed
// `delay_us` microseconds after the work began unless it ended first; true when it was killed.
inline bool run_killed_after(u64 delay_us, std::string_view name, const std::vector<std::string>& texts) {
  return platform::run_child_work(name, texts, delay_us);
}

// Runs the child work `name` in a child process to its end; true when a fault armed in it killed it.
inline bool run_killed(std::string_view name, const std::vector<std::string>& texts) {
  return platform::run_child_work(name, texts, kChildNeverKilled);
}

}  // namespace sablon::testing
