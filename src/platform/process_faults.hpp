// Faults inflicted on purpose, for tests of crash safety: a child process killed at an arbitrary moment,
// and a cap on the size of files this process writes, so that writes fail the way a full disk fails them.
#pragma once

#include <functional>

#include "base/types.hpp"

namespace sablon::platform {

// Runs `work` in a forked child process and kills it after `delay_us` microseconds, unless it ends first.
// Answers true when the child was killed before it finished.
bool run_in_child_killed_after(u64 delay_us, const std::function<void()>& work);

// While alive, writes that would make any file larger than `bytes` fail in this process (the signal such a
// write raises is ignored, so the write reports the failure instead).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(u64 bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  u64 previous_soft_;
};

}  // namespace sablon::platform
