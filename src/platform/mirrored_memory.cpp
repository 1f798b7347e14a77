#include "platform/mirrored_memory.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace sablon::platform {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

void MirroredMemory::release() {
  // Unmapping the reservation takes the views inside it along.
  if (base_ != nullptr) ::munmap(base_, span_);
  if (memory_ >= 0) ::close(memory_);
  base_ = nullptr;
  memory_ = -1;
}

MirroredMemory MirroredMemory::create(std::size_t span, std::size_t size, std::error_code& error) {
  if (span == 0 || size == 0 || size % kMirrorGranularity != 0) {
    error = std::make_error_code(std::errc::invalid_argument);
    return {};
  }
  const int memory = ::memfd_create("guest memory", MFD_CLOEXEC);
  if (memory < 0 || ::ftruncate(memory, static_cast<off_t>(size)) != 0) {
    error = last_error();
    if (memory >= 0) ::close(memory);
    return {};
  }
  return reserve_over(memory, span, size, error);
}

MirroredMemory MirroredMemory::share(std::size_t span, std::error_code& error) const {
  if (memory_ < 0 || span == 0) {
    error = std::make_error_code(std::errc::invalid_argument);
    return {};
  }
  const int memory = ::fcntl(static_cast<int>(memory_), F_DUPFD_CLOEXEC, 0);
  if (memory < 0) {
    error = last_error();
    return {};
  }
  return reserve_over(memory, span, size_, error);
}

bool MirroredMemory::reserve(std::size_t span, std::error_code& error) {
  void* p = ::mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    error = last_error();
    return false;
  }
  base_ = static_cast<u8*>(p);
  span_ = span;
  return true;
}

bool MirroredMemory::protect(std::size_t at, std::size_t size, Access access, std::error_code& error) {
  if (!can_protect(at, size, error)) return false;
  const int protection = access == Access::read_write ? PROT_READ | PROT_WRITE
                         : access == Access::read     ? PROT_READ
                                                      : PROT_NONE;
  if (::mprotect(base_ + at, size, protection) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

bool MirroredMemory::map(std::size_t at, std::size_t offset, std::size_t size, std::error_code& error) {
  if (!can_show(at, offset, size, error)) return false;
  void* p =
      ::mmap(base_ + at, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, memory_, static_cast<off_t>(offset));
  if (p == MAP_FAILED) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

}  // namespace sablon::platform
