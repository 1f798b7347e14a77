// Code watch and invalidation. The runtime keeps a mark per guest page of RAM: pages whose translation
// is bound (or whose bytes matched no translation) and pages holding ranges that a native layer watches.
// Stores into marked pages leave the fast path and are reported here, as are DMA and cache operations
// that change guest memory. Bound pages concerned are re-hashed before their next use, and listeners
// (the native layers) hear of every changed range that meets a watched one, after which the watch ends.
// The same marks carry the pages of load reservations (reservation.hpp), whose stores leave the fast
// path too but are not reported.
//
// Guest addresses may be given in any mirror; listeners receive the cached-mirror form (0x8.../0x9...,
// or 0xE... for the locked cache). The state is process-wide and belongs to the thread running guests.
#pragma once

#include "base/types.hpp"
#include "platform/mirrored_memory.hpp"
#include "runtime/cpu_state.hpp"

// Marks [address, address + length) as code whose writes must be seen.
void gcn_native_code_watch(u32 address, u32 length);
// Reports a guest write into code pages.
void gcn_native_code_invalidate(u32 address, u32 length);
// Reports DMA or a cache operation that changed guest memory.
void gcn_native_code_content_dirty(u32 address, u32 length);

// A native layer's notice of changed watched code.
using GcnCodeListener = void (*)(u32 address, u32 length);
void gcn_native_code_add_listener(GcnCodeListener listener);
void gcn_native_code_remove_listener(GcnCodeListener listener);

namespace sablon::runtime {

// Page mark bits. Any of them sends a store onto the page down the slow path.
inline constexpr u8 kCodeMarkBound = 1 << 0;     // the dispatcher has checked this page's bytes
inline constexpr u8 kCodeMarkWatched = 1 << 1;   // a watched range lies on the page
inline constexpr u8 kCodeMarkReserved = 1 << 2;  // a processor's load reservation lies on the page
// The marks whose pages report stores to code invalidation.
inline constexpr u8 kCodeMarkCode = kCodeMarkBound | kCodeMarkWatched;

// Marks are indexed by physical page: MEM1 from 0, MEM2 from 0x10000, the locked cache from 0x14000.
inline constexpr u32 kCodeMarkMem2Page = 0x10000;
inline constexpr u32 kCodeMarkLockedPage = 0x14000;
inline constexpr u32 kCodeMarkPages = kCodeMarkLockedPage + 64;
// The marks, with one readable byte of 0 after the last: the inline store test reads the marks of a
// page and of the one after it in one load.
u8* code_marks();
// Mark index of a physical RAM address (as gcn_mem_physical gives it).
u32 code_mark_index(u32 physical);
// Sets the bound mark of a page (by mark index), once the dispatcher has checked its bytes.
void mark_page_bound(u32 mark);

// A processor's table of fast stores, one entry per guest page (address >> 12): the address just past
// the page when a store onto it may go straight to the bytes (the whole page is RAM in that processor's
// windows and carries no mark), else kNoFastStore, which no address is below. The inline store test
// compares the address of an access's last byte with the entry of its first: one load and one compare,
// which also send every store that crosses into another page down the slow path. The runtime keeps
// every table added here in step with the marks.
// Guest page numbers (address >> 12) over the whole address space.
inline constexpr u32 kGuestPages = 1u << (32 - kGcnPageShift);
inline constexpr u32 kNoFastStore = 0;
// The processor's fault range follows the table: a page is writable there exactly where its entry lets
// stores go straight to the bytes, and read-only where RAM is marked.
struct StoreTable {
  u32* tags;  // kGuestPages entries
  u32 mem1_size;
  u32 mem2_size;                         // 0 when the processor has no MEM2
  platform::MirroredMemory* fault_view;  // CPUState::fault_base's range (from kFaultRangeBefore before it), or null
};
// Fills the table from the current marks and keeps it so until it is removed.
void add_store_table(const StoreTable& table);
void remove_store_table(const u32* tags);

// Holds or lets go of the reservation mark of a page (by mark index). The page stays marked until every
// hold on it is let go.
void hold_reservation_mark(u32 mark);
void release_reservation_mark(u32 mark);

// A dispatcher that hears of changed pages (by mark index) so that it can unbind them.
struct CodeInvalidationClient {
  void (*pages_changed)(void* context, u32 first_mark, u32 last_mark);
  void* context;
};
void add_invalidation_client(const CodeInvalidationClient& client);
void remove_invalidation_client(void* context);

// A page whose bytes match none of its translations (any mirror): its code is not what was translated,
// so the listeners of code watched on it hear of the page as changed.
void report_untranslated_page(u32 address);

// Forgets every watch, mark and listener (tests, and the boot of a title). The dispatchers' clients and
// the reservation marks stay: each belongs to a processor that lives on, and leaves with it.
void reset_native_code();

}  // namespace sablon::runtime
