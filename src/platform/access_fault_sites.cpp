#include "platform/access_fault_sites.hpp"

#include <algorithm>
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

#if SABLON_ACCESS_SITES_IN_TABLE

// An entry of the program's table of sites as the assembler writes it (SABLON_ACCESS_SITE): the access
// instruction and its slow way, each as its distance from the entry's own field. order_access_site_table
// makes the first the site's distance from the table's start and the second the slow way's from the site,
// and sorts the table by site. (Each distance as written fits in 32 bits, as the linker has checked; the
// program's image is smaller than 2 GiB, so the ones made of them fit too.)
struct TableSite {
  std::int32_t site;
  std::int32_t slow;
};

// The linker's bounds of the table: equal, or null, in a program with no site.
extern "C" TableSite __start_sablon_access_sites[] __attribute__((weak, visibility("hidden")));
extern "C" TableSite __stop_sablon_access_sites[] __attribute__((weak, visibility("hidden")));

namespace {

std::intptr_t address_of(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

// The slow way of the site whose access instruction is at `pc`, or null where no site's is.
u8* table_slow_way(u8* pc) {
  const TableSite* const begin = __start_sablon_access_sites;
  const TableSite* const end = __stop_sablon_access_sites;
  if (begin == nullptr || begin == end) return nullptr;
  const std::intptr_t offset = address_of(pc) - address_of(begin);
  if (offset != static_cast<std::int32_t>(offset)) return nullptr;
  const TableSite* const found = std::lower_bound(begin, end, static_cast<std::int32_t>(offset),
                                                  [](const TableSite& e, std::int32_t at) { return e.site < at; });
  // (A slow way is never the access itself: one that was would fault there again and again.)
  if (found == end || found->site != offset || found->slow == 0) return nullptr;
  return pc + found->slow;
}

}  // namespace

void order_access_site_table() {
  TableSite* const begin = __start_sablon_access_sites;
  TableSite* const end = __stop_sablon_access_sites;
  if (begin == nullptr || begin == end) return;
  for (TableSite* e = begin; e != end; ++e) {
    const std::intptr_t site = address_of(&e->site) + e->site;
    const std::intptr_t slow = address_of(&e->slow) + e->slow;
    e->site = static_cast<std::int32_t>(site - address_of(begin));
    e->slow = static_cast<std::int32_t>(slow - site);
  }
  std::sort(begin, end, [](const TableSite& a, const TableSite& b) { return a.site < b.site; });
}

u8* access_fault_slow_way(u8* pc, std::uintptr_t address, u8*& rewrite) {
  rewrite = nullptr;
  if (!in_range(address)) return nullptr;
  u8* const slow = table_slow_way(pc);
  if (slow == nullptr) return nullptr;
  // No access instruction begins with the jump's opcode: a site that does has been rewritten already.
  if (pc[0] != kJumpRel32) rewrite = pc;
  g_taken.fetch_add(1, std::memory_order_relaxed);
  return slow;
}

#else

void order_access_site_table() {}

u8* access_fault_slow_way(u8* pc, std::uintptr_t address, u8*& rewrite) {
  rewrite = nullptr;
  if (!in_range(address)) return nullptr;
  static_assert(kAccessSiteMarkerSize == kAccessSiteJumpSize + 3, "a rewritten marker keeps three bytes");
  u8* const site = pc - kAccessSiteMarkerSize;
  // The distance from the access instruction to the slow way, as the marker holds it: never 0, since the
  // slow way is not the access itself (a no-op that only looks like a marker may hold 0).
  std::int32_t distance;
  const bool marker = std::memcmp(site, kAccessSiteMarker, sizeof kAccessSiteMarker) == 0;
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
  if (marker) rewrite = site;
  g_taken.fetch_add(1, std::memory_order_relaxed);
  return pc + distance;
}

#endif

void lock_site_rewrites() {
  while (g_rewriting.test_and_set(std::memory_order_acquire)) {
  }
}
void unlock_site_rewrites() { g_rewriting.clear(std::memory_order_release); }

void write_access_site_jump(u8* site, const u8* slow) {
  static_assert(kAccessSiteJumpSize == 1 + sizeof(std::int32_t), "the jump is its opcode and a distance");
  u8 jump[kAccessSiteJumpSize] = {kJumpRel32};
  const auto distance = static_cast<std::int32_t>(slow - (site + sizeof jump));
  std::memcpy(jump + 1, &distance, sizeof distance);
  write_code(site, jump, sizeof jump);
  g_rewritten.fetch_add(1, std::memory_order_relaxed);
}

bool add_access_fault_range(const void* begin, std::size_t size) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    order_access_site_table();
    install_access_fault_handler();
  });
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
