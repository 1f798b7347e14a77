#include "platform/pages.hpp"

#include <malloc.h>
#include <windows.h>

#include <utility>

#include "platform/win32/errors.hpp"

namespace sablon::platform {

namespace {

DWORD native_protection(Protection protection) {
  switch (protection) {
    case Protection::None: return PAGE_NOACCESS;
    case Protection::Read: return PAGE_READONLY;
    case Protection::ReadWrite: return PAGE_READWRITE;
  }
  return PAGE_NOACCESS;
}

std::size_t round_up(std::size_t size) {
  const std::size_t page = page_size();
  return (size + page - 1) / page * page;
}

}  // namespace

std::size_t page_size() {
  static const std::size_t size = [] {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwPageSize);
  }();
  return size;
}

void PageRegion::release() {
  if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  base_ = nullptr;
  size_ = 0;
}

PageRegion PageRegion::allocate(std::size_t size, Protection protection, std::error_code& error) {
  PageRegion region;
  const std::size_t rounded = round_up(size == 0 ? 1 : size);
  void* p = VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT, native_protection(protection));
  if (!p) {
    error = win32::last_error();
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
  const std::size_t start = offset / page * page;
  const std::size_t end = round_up(offset + size);
  DWORD previous = 0;
  if (end > start && !VirtualProtect(base_ + start, end - start, native_protection(protection), &previous)) {
    error = win32::last_error();
    return false;
  }
  error.clear();
  return true;
}

bool PageRegion::discard(std::size_t offset, std::size_t size, std::error_code& error) {
  if (!covers(offset, size, true, error)) return false;
  // Decommitting drops the pages; committing again gives zero pages. Each run of pages that shares a
  // protection keeps it, as it would on a system that discards in place.
  u8* at = base_ + offset;
  u8* const end = base_ + offset + round_up(size);
  while (at < end) {
    MEMORY_BASIC_INFORMATION info{};
    if (!VirtualQuery(at, &info, sizeof info)) {
      error = win32::last_error();
      return false;
    }
    const std::size_t run = std::min<std::size_t>(static_cast<u8*>(info.BaseAddress) + info.RegionSize - at, end - at);
    if (!VirtualFree(at, run, MEM_DECOMMIT) || !VirtualAlloc(at, run, MEM_COMMIT, info.Protect)) {
      error = win32::last_error();
      return false;
    }
    at += run;
  }
  error.clear();
  return true;
}

void release_free_heap() { _heapmin(); }

}  // namespace sablon::platform
