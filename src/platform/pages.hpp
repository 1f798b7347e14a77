// Virtual memory: reserved regions with per-page protection, for guest memory and watched output.
#pragma once

#include <cstddef>
#include <system_error>
#include <utility>

#include "base/types.hpp"

namespace sablon::platform {

enum class Protection { None, Read, ReadWrite };

std::size_t page_size();

// Hands the free pages of the process heap back to the system. The allocator keeps what a large piece
// of work freed for the allocations to come; call this when one such piece ends and another begins.
void release_free_heap();

// A block of zero-filled pages, released on destruction.
class PageRegion {
 public:
  PageRegion() = default;
  ~PageRegion() { release(); }
  PageRegion(PageRegion&& other) noexcept
      : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  PageRegion& operator=(PageRegion&& other) noexcept {
    if (this != &other) {
      release();
      base_ = std::exchange(other.base_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  PageRegion(const PageRegion&) = delete;
  PageRegion& operator=(const PageRegion&) = delete;

  // Maps `size` bytes (rounded up to whole pages) with the given protection.
  static PageRegion allocate(std::size_t size, Protection protection, std::error_code& error);

  // Changes the protection of the pages covering [offset, offset + size) within the region.
  bool protect(std::size_t offset, std::size_t size, Protection protection, std::error_code& error);
  // Gives the pages back to the system and maps fresh zero pages in their place.
  bool discard(std::size_t offset, std::size_t size, std::error_code& error);

  u8* data() const { return base_; }
  std::size_t size() const { return size_; }
  explicit operator bool() const { return base_ != nullptr; }

 private:
  void release();
  // False, with invalid_argument, unless [offset, offset + size) lies in the region and, with
  // `page_aligned`, starts on a page.
  bool covers(std::size_t offset, std::size_t size, bool page_aligned, std::error_code& error) const {
    if ((page_aligned && offset % page_size() != 0) || offset > size_ || size > size_ - offset) {
      error = std::make_error_code(std::errc::invalid_argument);
      return false;
    }
    return true;
  }
  u8* base_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace sablon::platform
