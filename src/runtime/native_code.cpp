#include "runtime/native_code.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "runtime/cpu_state.hpp"
#include "runtime/memory.hpp"

namespace sablon::runtime {
namespace {

struct WatchedRange {
  u32 first;  // physical, inclusive
  u32 last;   // physical, inclusive
};

// Process-wide: the marks are shared by every processor's fast store path.
struct NativeCodeState {
  std::array<u8, kCodeMarkPages + 1> marks{};
  // Holds on each page's reservation mark, one per processor whose reservation lies there.
  std::array<u32, kCodeMarkPages> reservation_holds{};
  std::vector<WatchedRange> watched;
  std::vector<GcnCodeListener> listeners;
  std::vector<CodeInvalidationClient> clients;
  std::vector<StoreTable> store_tables;
};

NativeCodeState& state() {
  static NativeCodeState instance;
  return instance;
}

// The physical form of a RAM address in any mirror, or ~0u; the map is fixed, so no processor is needed.
u32 physical_of(u32 address) {
  const u32 segment = address >> 28;
  const u32 offset = address & 0x0FFFFFFF;
  switch (segment) {
    case 0x0:
    case 0x8:
    case 0xC: return offset < kGcnMem1Size ? offset : ~0u;
    case 0x1:
    case 0x9:
    case 0xD: return offset < kGcnMem2Size ? 0x10000000 | offset : ~0u;
    case 0xE: return offset < kGcnLockedCacheSize ? kGcnLockedCacheBase | offset : ~0u;
    default: return ~0u;
  }
}

u32 block_end(u32 physical) {
  if (physical < kGcnMem1Size) return kGcnMem1Size - 1;
  if (physical >= kGcnLockedCacheBase) return kGcnLockedCacheBase + kGcnLockedCacheSize - 1;
  return 0x10000000 + kGcnMem2Size - 1;
}

u32 cached_form(u32 physical) {
  if (physical >= kGcnLockedCacheBase) return physical;
  return physical | 0x80000000;
}

// Makes every RAM view of a processor's fault range inaccessible, for good: each translated access then
// faults once at its site and takes the tested way from then on. What follows when the host refuses to
// make a page read-only, which would let translated stores into it unseen.
void seal_fault_range(StoreTable& table) {
  using Access = platform::MirroredMemory::Access;
  const auto whole_pages = [](u32 size) { return (size + kGcnPageSize - 1) / kGcnPageSize * kGcnPageSize; };
  const std::pair<u32, u32> views[] = {{0x0, table.mem1_size},    {0x8, table.mem1_size}, {0xC, table.mem1_size},
                                       {0x1, table.mem2_size},    {0x9, table.mem2_size}, {0xD, table.mem2_size},
                                       {0xE, kGcnLockedCacheSize}};
  for (const auto& [segment, size] : views) {
    std::error_code error;
    if (size != 0 && !table.fault_view->protect(kFaultRangeBefore + (std::size_t{segment} << 28), whole_pages(size),
                                                Access::none, error)) {
      std::fprintf(stderr, "gcn mem: guest memory could not be protected (%s)\n", error.message().c_str());
      std::abort();
    }
  }
  std::fprintf(stderr,
               "gcn mem: a page of guest memory could not be made read-only; translated code tests every access\n");
  table.fault_view = nullptr;
}

// Gives a page of the fault range the access of its fast-store entry.
void protect_fault_page(StoreTable& table, u32 page, bool writable) {
  if (table.fault_view == nullptr) return;
  using Access = platform::MirroredMemory::Access;
  std::error_code error;
  const std::size_t at = std::size_t{kFaultRangeBefore} + page;
  if (table.fault_view->protect(at, kGcnPageSize, writable ? Access::read_write : Access::read, error)) return;
  // A page left read-only only sends stores down the slow way.
  if (!writable) seal_fault_range(table);
}

// Brings the fast-store entries of mark `m`'s page up to date in `table`, and the access of the page in its
// fault range. `fresh`: the table is being filled, and its fault range is still writable throughout.
void publish_mark(StoreTable& table, u32 m, u8 marks, bool fresh = false) {
  u32 offset;
  u32 size;
  std::array<u32, 3> segments{};
  u32 views;
  if (m < kCodeMarkMem2Page) {
    offset = m << kGcnPageShift;
    size = table.mem1_size;
    segments = {0x0, 0x8, 0xC};
    views = 3;
  } else if (m < kCodeMarkLockedPage) {
    offset = (m - kCodeMarkMem2Page) << kGcnPageShift;
    size = table.mem2_size;
    segments = {0x1, 0x9, 0xD};
    views = 3;
  } else {
    offset = (m - kCodeMarkLockedPage) << kGcnPageShift;
    size = kGcnLockedCacheSize;
    segments = {0xE};
    views = 1;
  }
  if (u64{offset} + kGcnPageSize > size) return;
  for (u32 i = 0; i < views; ++i) {
    const u32 page = (segments[i] << 28) | offset;
    const u32 tag = marks == 0 ? page + kGcnPageSize : kNoFastStore;
    u32& entry = table.tags[page >> kGcnPageShift];
    if (fresh ? tag == kNoFastStore : entry != tag) protect_fault_page(table, page, tag != kNoFastStore);
    entry = tag;
  }
}

// Every change of a mark goes through here, so that the processors' fast-store tables follow it.
void set_mark(u32 m, u8 value) {
  NativeCodeState& s = state();
  const bool was_clear = s.marks[m] == 0;
  s.marks[m] = value;
  if (was_clear == (value == 0)) return;
  for (StoreTable& table : s.store_tables) publish_mark(table, m, value);
}

void recompute_watch_marks(u32 first_mark, u32 last_mark) {
  NativeCodeState& s = state();
  for (u32 m = first_mark; m <= last_mark; ++m) set_mark(m, s.marks[m] & static_cast<u8>(~kCodeMarkWatched));
  for (const WatchedRange& r : s.watched) {
    const u32 a = std::max(code_mark_index(r.first), first_mark);
    const u32 b = std::min(code_mark_index(r.last), last_mark);
    for (u32 m = a; m <= b && a <= b; ++m) set_mark(m, s.marks[m] | kCodeMarkWatched);
  }
}

// The listeners hear of [first, last] (physical) when it meets a watched range; the ranges it meets are
// no longer watched.
void tell_listeners(u32 first, u32 last) {
  NativeCodeState& s = state();
  const auto met = [&](const WatchedRange& r) { return r.first <= last && first <= r.last; };
  if (std::none_of(s.watched.begin(), s.watched.end(), met)) return;
  std::erase_if(s.watched, met);
  recompute_watch_marks(code_mark_index(first), code_mark_index(last));
  const std::vector<GcnCodeListener> listeners = s.listeners;
  for (GcnCodeListener listener : listeners) listener(cached_form(first), last - first + 1);
}

void changed(u32 address, u32 length) {
  if (length == 0) return;
  const u32 first = physical_of(address);
  if (first == ~0u) return;
  const u32 last = std::min<u64>(u64{first} + length - 1, block_end(first));
  NativeCodeState& s = state();
  const u32 first_mark = code_mark_index(first);
  const u32 last_mark = code_mark_index(last);
  bool any_mark = false;
  bool any_watched = false;
  for (u32 m = first_mark; m <= last_mark; ++m) {
    any_mark |= (s.marks[m] & kCodeMarkCode) != 0;
    any_watched |= (s.marks[m] & kCodeMarkWatched) != 0;
  }
  if (!any_mark) return;
  for (u32 m = first_mark; m <= last_mark; ++m) set_mark(m, s.marks[m] & static_cast<u8>(~kCodeMarkBound));
  // Copies: a client or listener may add or remove others while it is told.
  const std::vector<CodeInvalidationClient> clients = s.clients;
  for (const CodeInvalidationClient& client : clients) client.pages_changed(client.context, first_mark, last_mark);
  if (any_watched) tell_listeners(first, last);
}

}  // namespace

u8* code_marks() { return state().marks.data(); }

u32 code_mark_index(u32 physical) {
  if (physical >= kGcnLockedCacheBase) return kCodeMarkLockedPage + ((physical - kGcnLockedCacheBase) >> kGcnPageShift);
  return physical >> kGcnPageShift;
}

void hold_reservation_mark(u32 mark) {
  NativeCodeState& s = state();
  ++s.reservation_holds[mark];
  set_mark(mark, s.marks[mark] | kCodeMarkReserved);
}

void release_reservation_mark(u32 mark) {
  NativeCodeState& s = state();
  if (mark >= kCodeMarkPages || s.reservation_holds[mark] == 0 || --s.reservation_holds[mark] != 0) return;
  set_mark(mark, s.marks[mark] & static_cast<u8>(~kCodeMarkReserved));
}

void mark_page_bound(u32 mark) { set_mark(mark, state().marks[mark] | kCodeMarkBound); }

void add_store_table(const StoreTable& added) {
  NativeCodeState& s = state();
  StoreTable table = added;
  std::fill_n(table.tags, kGuestPages, kNoFastStore);
  for (u32 m = 0; m < kCodeMarkPages; ++m) publish_mark(table, m, s.marks[m], true);
  s.store_tables.push_back(table);
}

void remove_store_table(const u32* tags) {
  std::erase_if(state().store_tables, [&](const StoreTable& t) { return t.tags == tags; });
}

void add_invalidation_client(const CodeInvalidationClient& client) { state().clients.push_back(client); }

void remove_invalidation_client(void* context) {
  std::erase_if(state().clients, [&](const CodeInvalidationClient& c) { return c.context == context; });
}

void report_untranslated_page(u32 address) {
  const u32 first = physical_of(address & ~(kGcnPageSize - 1));
  if (first == ~0u || (state().marks[code_mark_index(first)] & kCodeMarkWatched) == 0) return;
  tell_listeners(first, first + kGcnPageSize - 1);
}

void reset_native_code() {
  NativeCodeState& s = state();
  for (u32 m = 0; m < kCodeMarkPages; ++m) set_mark(m, s.marks[m] & kCodeMarkReserved);
  s.watched.clear();
  s.listeners.clear();
}

}  // namespace sablon::runtime

using namespace sablon::runtime;

void gcn_native_code_watch(u32 address, u32 length) {
  if (length == 0) return;
  const u32 first = physical_of(address);
  if (first == ~0u) return;
  const u32 last = std::min<u64>(u64{first} + length - 1, block_end(first));
  state().watched.push_back({first, last});
  for (u32 m = code_mark_index(first); m <= code_mark_index(last); ++m)
    set_mark(m, state().marks[m] | kCodeMarkWatched);
}

void gcn_native_code_invalidate(u32 address, u32 length) { changed(address, length); }
void gcn_native_code_content_dirty(u32 address, u32 length) { changed(address, length); }

void gcn_native_code_add_listener(GcnCodeListener listener) {
  auto& listeners = state().listeners;
  if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

void gcn_native_code_remove_listener(GcnCodeListener listener) { std::erase(state().listeners, listener); }
