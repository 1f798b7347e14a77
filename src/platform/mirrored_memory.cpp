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
  MirroredMemory mirrored;
  if (span == 0 || size == 0 || size % kMirrorGranularity != 0) {
    error = std::make_error_code(std::errc::invalid_argument);
    return mirrored;
  }
  mirrored.memory_ = ::memfd_create("guest memory", MFD_CLOEXEC);
  if (mirrored.memory_ < 0 || ::ftruncate(mirrored.memory_, static_cast<off_t>(size)) != 0) {
    error = last_error();
    return {};
  }
  void* p = ::mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    error = last_error();
    return {};
  }
  mirrored.base_ = static_cast<u8*>(p);
  mirrored.span_ = span;
  mirrored.size_ = size;
  error.clear();
  return mirrored;
}

MirroredMemory MirroredMemory::share(std::size_t span, std::error_code& error) const {
  MirroredMemory shared;
  if (memory_ < 0 || span == 0) {
    error = std::make_error_code(std::errc::invalid_argument);
    return shared;
  }
  shared.memory_ = ::fcntl(static_cast<int>(memory_), F_DUPFD_CLOEXEC, 0);
  if (shared.memory_ < 0) {
    error = last_error();
    return {};
  }
  void* p = ::mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    error = last_error();
    return {};
  }
  shared.base_ = static_cast<u8*>(p);
  shared.span_ = span;
  shared.size_ = size_;
  error.clear();
  return shared;
}

bool MirroredMemory::protect(std::size_t at, std::size_t size, Access access, std::error_code& error) {
  if (base_ == nullptr || at % kAccessGranularity != 0 || size % kAccessGranularity != 0 || at > span_ ||
      size > span_ - at) {
    error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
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
