// Faults that tests inflict on real code: a child process killed at an arbitrary moment, and a cap on
// the size of files written, so that writes fail the way a full disk makes them fail.
#pragma once

#include <functional>

#include "base/types.hpp"

namespace sablon::testing {

// Runs `work` in a child process and kills it after `delay_us` microseconds (or lets it finish first).
// Answers true when the child was killed before it finished.
bool run_killed_after(u64 delay_us, const std::function<void()>& work);

// While alive, writes that would make any file larger than `bytes` fail in this process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(u64 bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  u64 previous_soft_;
};

}  // namespace sablon::testing
