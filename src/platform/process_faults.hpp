// Faults inflicted on purpose, for tests of crash safety: a child process killed at an arbitrary moment or
// at a chosen change to the disk, and a cap on the size of files this process writes, so that writes fail
// the way a full disk fails them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/types.hpp"

namespace sablon::platform {

// Work that a test runs in a child process of its own program. It is named and given texts rather than
// being a closure, because on a host without fork (Windows) the child is this program started again and
// shares nothing with its parent but what it is handed.
using ChildWork = void (*)(const std::vector<std::string>& texts);

// Registers `work` under `name`, for static registration before main; answers true.
bool register_child_work(const char* name, ChildWork work);

// In a process started to run child work: runs it and ends the process with status 0. Elsewhere it
// returns at once. A test program calls it first thing in main.
void run_child_work_if_asked();

inline constexpr u64 kChildNeverKilled = ~u64{0};

// Runs the work registered as `name` with `texts` in a child process and waits for its end, killing it
// `delay_us` microseconds after the work began unless it ended first (kChildNeverKilled: never). True
// when the child was killed, by this call or by a fault armed in it (ChangeFault::Kill).
bool run_child_work(std::string_view name, const std::vector<std::string>& texts, u64 delay_us);

// Called just before each change this program makes to the disk: a file created, written or committed, a
// name made, moved or removed. False when the change must fail, as a full or failing disk would fail it.
[[nodiscard]] bool disk_change_point();
// disk_change_point, with `failure` in `error` when the change must fail.
[[nodiscard]] bool disk_change_allowed(std::error_code& error, std::errc failure = std::errc::io_error);

enum class ChangeFault : u8 { Kill, Fail };

// While alive, the `change`-th disk change point this thread reaches (counting from 1) either kills the
// process with SIGKILL just before that change is made, or makes that one change fail, so that a test can
// stop or fail a program between any two of its steps.
class ScopedChangeFault {
 public:
  ScopedChangeFault(u32 change, ChangeFault fault);
  ~ScopedChangeFault();
  ScopedChangeFault(const ScopedChangeFault&) = delete;
  ScopedChangeFault& operator=(const ScopedChangeFault&) = delete;
  // True once the chosen change point has been reached.
  bool reached() const;

 private:
  u32 previous_change_;
  ChangeFault previous_fault_;
};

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

// While alive, this process's memory may grow by no more than `bytes` beyond what it has mapped now:
// allocations past that fail, as on a machine short of memory. For the child work of a test, which shows
// that some work holds no more than that however large its input.
class MemoryGrowthLimit {
 public:
  explicit MemoryGrowthLimit(u64 bytes);
  ~MemoryGrowthLimit();
  MemoryGrowthLimit(const MemoryGrowthLimit&) = delete;
  MemoryGrowthLimit& operator=(const MemoryGrowthLimit&) = delete;

 private:
  u64 previous_;
};

// A small file system in memory, mounted on an empty folder for the life of the object, so that a test can
// fill a disk for real. Where this process may not mount, it first moves into a user and mount namespace of
// its own (its children follow it there).
class ScratchDisk {
 public:
  static std::optional<ScratchDisk> mount(const std::filesystem::path& folder, u64 bytes, std::error_code& error);
  ~ScratchDisk();
  ScratchDisk(ScratchDisk&& other) noexcept : folder_(std::move(other.folder_)) { other.folder_.clear(); }
  ScratchDisk& operator=(ScratchDisk&&) = delete;

 private:
  explicit ScratchDisk(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
};

}  // namespace sablon::platform
