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

inline bool run_killed_after(u64 delay_us, const std::function<void()>& work) {
  return platform::run_in_child_killed_after(delay_us, work);
}

// Runs `work` in a child process; true when it was killed.
inline bool run_killed(const std::function<void()>& work) { return platform::run_in_child(work); }

}  // namespace sablon::testing
