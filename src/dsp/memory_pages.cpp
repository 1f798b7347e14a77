/*
 * Hands out page regions as bare pointers and keeps their owning objects in a map under one mutex.
 * Freeing looks up the exact base address, while changing protection also accepts a range inside a
 * region.
 */
#include "dsp/memory_pages.hpp"

#include <map>
#include <mutex>

#include "platform/pages.hpp"

namespace Common {
namespace {

// The regions handed out, by base address, so that a bare pointer can be given back.
struct Regions {
  std::mutex mutex;
  std::map<void*, sablon::platform::PageRegion> by_base;
};

Regions& regions() {
  static Regions instance;
  return instance;
}

bool protect(void* pointer, std::size_t size, sablon::platform::Protection protection) {
  auto& all = regions();
  std::lock_guard hold{all.mutex};
  // The first base above the pointer, stepped back by one, is the highest base not above it, the
  // one region that can contain the pointer.
  auto it = all.by_base.upper_bound(pointer);
  if (it == all.by_base.begin()) return false;
  --it;
  auto& region = it->second;
  const auto* base = region.data();
  const auto* start = static_cast<const u8*>(pointer);
  // The size is compared with what remains after the offset, because offset plus size could
  // overflow.
  if (start < base || static_cast<std::size_t>(start - base) > region.size() ||
      size > region.size() - static_cast<std::size_t>(start - base)) {
    return false;
  }
  std::error_code error;
  return region.protect(static_cast<std::size_t>(start - base), size, protection, error);
}

}  // namespace

void* AllocateMemoryPages(std::size_t size) {
  std::error_code error;
  auto region = sablon::platform::PageRegion::allocate(size, sablon::platform::Protection::ReadWrite, error);
  if (!region) return nullptr;
  // The base is read before the region moves into the map, which owns it from then on.
  void* base = region.data();
  auto& all = regions();
  std::lock_guard hold{all.mutex};
  all.by_base.emplace(base, std::move(region));
  return base;
}

bool FreeMemoryPages(void* pointer, std::size_t) {
  if (pointer == nullptr) return true;
  auto& all = regions();
  std::lock_guard hold{all.mutex};
  // Erasing the entry destroys its region. A pointer into the middle of a block matches no key and
  // yields false.
  return all.by_base.erase(pointer) == 1;
}

bool WriteProtectMemory(void* pointer, std::size_t size, bool) {
  return protect(pointer, size, sablon::platform::Protection::Read);
}

bool UnWriteProtectMemory(void* pointer, std::size_t size, bool) {
  return protect(pointer, size, sablon::platform::Protection::ReadWrite);
}

}  // namespace Common
