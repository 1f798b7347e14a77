/*
 * Backs PageRegion with private anonymous mappings. Allocation rounds the size up to whole pages,
 * and protect and discard work on page spans inside that mapping once covers has accepted the
 * range. A failed system call is handed back as its errno value, and success clears the error.
 */
#include "platform/pages.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace sablon::platform {

namespace {

int native_protection(Protection protection) {
  switch (protection) {
    case Protection::None: return PROT_NONE;
    case Protection::Read: return PROT_READ;
    case Protection::ReadWrite: return PROT_READ | PROT_WRITE;
  }
  return PROT_NONE;
}

std::size_t round_up(std::size_t size) {
  const std::size_t page = page_size();
  // With 4096-byte pages, 1 and 4096 give 4096, 4097 gives 8192, and 0 stays 0.
  return (size + page - 1) / page * page;
}

}  // namespace

std::size_t page_size() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

void PageRegion::release() {
  if (base_) ::munmap(base_, size_);
  base_ = nullptr;
  size_ = 0;
}

PageRegion PageRegion::allocate(std::size_t size, Protection protection, std::error_code& error) {
  PageRegion region;
  // mmap refuses a length of zero, so an empty request still gets one page.
  const std::size_t rounded = round_up(size == 0 ? 1 : size);
  void* p = ::mmap(nullptr, rounded, native_protection(protection), MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    error = {errno, std::generic_category()};
    return region;
  }
  region.base_ = static_cast<u8*>(p);
  region.size_ = rounded;
  error.clear();
  return region;
}

bool PageRegion::protect(std::size_t offset, std::size_t size, Protection protection, std::error_code& error) {
  if (!covers(offset, size, false, error)) return false;
  const std::size_t page = page_size();
  // Whole pages change, neighbours of the range included: with 4096-byte pages, offset 5000 and
  // size 100 give start 4096 and end 8192.
  const std::size_t start = offset / page * page;
  const std::size_t end = round_up(offset + size);
  if (::mprotect(base_ + start, end - start, native_protection(protection)) != 0) {
    error = {errno, std::generic_category()};
    return false;
  }
  error.clear();
  return true;
}

bool PageRegion::discard(std::size_t offset, std::size_t size, std::error_code& error) {
  if (!covers(offset, size, true, error)) return false;
  // madvise needs a page-aligned start, which covers has checked.
  if (::madvise(base_ + offset, round_up(size), MADV_DONTNEED) != 0) {
    error = {errno, std::generic_category()};
    return false;
  }
  error.clear();
  return true;
}

void release_free_heap() { malloc_trim(0); }

}  // namespace sablon::platform
