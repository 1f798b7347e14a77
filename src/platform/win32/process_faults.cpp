#include "platform/process_faults.hpp"

#include <stdexcept>

#include "platform/win32/file_size_limit.hpp"

namespace sablon::platform {

// Windows has no fork: the work cannot be carried into a child process from here.
bool run_in_child_killed_after(u64, const std::function<void()>&) {
  throw std::runtime_error("a child killed at an arbitrary moment needs fork, which Windows does not have");
}

bool run_in_child(const std::function<void()>&) {
  throw std::runtime_error("a child running this process's work needs fork, which Windows does not have");
}

// Windows has no per-process file size limit; File itself refuses the writes that would pass it.
FileSizeLimit::FileSizeLimit(u64 bytes) : previous_soft_(win32::file_size_limit().exchange(bytes)) {}

FileSizeLimit::~FileSizeLimit() { win32::file_size_limit().store(previous_soft_); }

// Mounting a file system in memory is for Linux's namespaces; a test needs a full disk by other means here.
std::optional<ScratchDisk> ScratchDisk::mount(const std::filesystem::path&, u64, std::error_code& error) {
  error = std::make_error_code(std::errc::function_not_supported);
  return std::nullopt;
}

ScratchDisk::~ScratchDisk() = default;

}  // namespace sablon::platform
