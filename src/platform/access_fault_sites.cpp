#include "platform/access_fault_sites.hpp"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/access_faults.hpp"

namespace sablon::platform {

namespace {

// The ranges are read in the handler, which takes no lock: a slot's size is published after its start,
// and a removed slot's start is cleared first.
struct Range {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::size_t> size{0};
};
constexpr std::size_t kRanges = 64;
Range g_ranges[kRanges];
std::mutex g_ranges_mutex;

std::atomic<u64> g_taken{0};
std::atomic<u64> g_rewritten{0};
std::atomic_flag g_rewriting = ATOMIC_FLAG_INIT;

constexpr u8 kJumpRel32 = 0xE9;

bool in_range(std::uintptr_t address) {
  for (const Range& range : g_ranges) {
    const std::uintptr_t begin = range.begin.load(std::memory_order_acquire);
    if (begin != 0 && address - begin < range.size.load(std::memory_order_acquire)) return true;
  }
  return false;
}

// Writes bytes into the program's code. The thread sanitizer keeps the shadow of code read-only, so that a
// store it checks there faults in the check itself: these stores go unchecked, byte by byte, so that they
// do not become a call of memcpy, which it checks as well.
#if defined(__SANITIZE_THREAD__)
#define SABLON_UNCHECKED_BY_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SABLON_UNCHECKED_BY_THREAD_SANITIZER 1
#endif
#endif
#if defined(SABLON_UNCHECKED_BY_THREAD_SANITIZER)
__attribute__((no_sanitize("thread"), noinline))
#endif
void write_code(u8* to, const u8* bytes, std::size_t size) {
  volatile u8* const code = to;
  for (std::size_t i = 0; i < size; ++i) code[i] = bytes[i];
}

}  // namespace

u8* access_fault_slow_way(u8* pc, std::uintptr_t address, bool& marker) {
  if (!in_range(address)) return nullptr;
  u8* const site = pc - kAccessSiteMarkerSize;
  // The distance from the access instruction to the slow way, as the marker holds it: never 0, since the
  // slow way is not the access itself (a no-op that only looks like a marker may hold 0).
  std::int32_t distance;
  marker = std::memcmp(site, kAccessSiteMarker, sizeof kAccessSiteMarker) == 0;
  if (marker) {
    std::memcpy(&distance, pc - sizeof distance, sizeof distance);
  } else {
    // A rewritten marker: the jump's distance is the marker's, counted from the jump's end three bytes
    // before the access, and the marker's last three bytes are still there after the jump.
    if (site[0] != kJumpRel32) return nullptr;
    std::int32_t jump;
    std::memcpy(&jump, site + 1, sizeof jump);
    distance = static_cast<std::int32_t>(static_cast<u32>(jump) - 3);
    const u32 kept = site[5] | u32{site[6]} << 8 | u32{site[7]} << 16;
    if (static_cast<u32>(distance) >> 8 != kept) return nullptr;
  }
  if (distance == 0) return nullptr;
  g_taken.fetch_add(1, std::memory_order_relaxed);
  return pc + distance;
}

void lock_site_rewrites() {
  while (g_rewriting.test_and_set(std::memory_order_acquire)) {
  }
}
void unlock_site_rewrites() { g_rewriting.clear(std::memory_order_release); }

void write_access_site_jump(u8* marker, const u8* slow) {
  u8 jump[kAccessSiteJumpSize] = {kJumpRel32};
  const auto distance = static_cast<std::int32_t>(slow - (marker + sizeof jump));
  std::memcpy(jump + 1, &distance, sizeof distance);
  write_code(marker, jump, sizeof jump);
  g_rewritten.fetch_add(1, std::memory_order_relaxed);
}

bool add_access_fault_range(const void* begin, std::size_t size) {
  static std::once_flag installed;
  std::call_once(installed, install_access_fault_handler);
  const std::lock_guard lock(g_ranges_mutex);
  for (Range& range : g_ranges) {
    if (range.begin.load(std::memory_order_relaxed) != 0) continue;
    range.size.store(size, std::memory_order_release);
    range.begin.store(reinterpret_cast<std::uintptr_t>(begin), std::memory_order_release);
    return true;
  }
  return false;
}

void remove_access_fault_range(const void* begin) {
  const std::lock_guard lock(g_ranges_mutex);
  for (Range& range : g_ranges) {
    if (range.begin.load(std::memory_order_relaxed) != reinterpret_cast<std::uintptr_t>(begin)) continue;
    range.begin.store(0, std::memory_order_release);
    range.size.store(0, std::memory_order_release);
  }
}

u64 access_faults_taken() { return g_taken.load(std::memory_order_relaxed); }
u64 access_sites_rewritten() { return g_rewritten.load(std::memory_order_relaxed); }

}  // namespace sablon::platform
