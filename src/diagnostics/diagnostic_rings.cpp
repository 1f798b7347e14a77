/*
 * Satisfies the ring and cost interface with empty bodies and fixed answers. The ring JSON
 * functions all go through write_disabled_ring, while the cost report is written straight to a
 * stream. The publish counter is separate from both and is left alone by the init and reset calls.
 */
#include "diagnostics/diagnostic_rings.hpp"

#include <atomic>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kDisabledRing = "{\"enabled\":false,\"entries\":[],\"count\":0}\n";
constexpr std::string_view kDisabledCost =
    "{\"enabled\":false,\"clock\":\"disabled\",\"clock_pair_overhead_ticks\":0,\"sampling_period\":257,\"written\":0,"
    "\"fields\":[]}";
// Ties the texts to their lengths: 41 is also the success value of the ring writers, so changing a
// text means updating this check and whatever relies on the number.
static_assert(kDisabledRing.size() == 41 && kDisabledCost.size() == 112);

std::atomic<u64> xfb_published{0};

// Success needs room for the terminator too. Size 42 copies 41 bytes and returns 41; size 41
// copies 40, terminates and returns -1; size 1 writes just the terminator. A null buffer or a size
// below 1 writes nothing.
s32 write_disabled_ring(char* buffer, s32 size) {
  if (!buffer || size <= 0) return -1;
  const std::size_t copied = std::min(kDisabledRing.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, kDisabledRing.data(), copied);
  buffer[copied] = '\0';
  return size > static_cast<s32>(kDisabledRing.size()) ? static_cast<s32>(kDisabledRing.size()) : -1;
}

}  // namespace

bool gcn_cost_sampling = false;

// Returns the new count: after a set to 7 it gives 8. Relaxed order keeps concurrent advances
// distinct but does not make other data written before them visible to a reader.
u64 gcn_ring_xfb_pub_advance() { return xfb_published.fetch_add(1, std::memory_order_relaxed) + 1; }
u64 gcn_ring_xfb_pub_count() { return xfb_published.load(std::memory_order_relaxed); }
void gcn_ring_xfb_pub_set(u64 value) { xfb_published.store(value, std::memory_order_relaxed); }

void gcn_rings_init() {}
void gcn_rings_reset() {}
// The signatures must match the header exactly, since a different parameter list would define an
// overload and leave the declared function without a body.
void gcn_ring_event(u32, u32, u32, u32) {}
void gcn_ring_fifo(u32) {}
void gcn_ring_watch_init() {}
void gcn_ring_watch_hit(u32, u32, u32) {}
void gcn_ring_watch_hit_span(u32, u32, u32) {}
void gcn_ring_watch_dump_stderr(u32) {}
void gcn_ring_mmio() {}
void gcn_ring_block_ex() {}
void gcn_ring_gpr_probe() {}
void gcn_ring_memcard() {}
void gcn_ring_psq() {}
void gcn_ring_block_dump_stderr() {}
void gcn_ring_psq_dump_stderr() {}
void gcn_ring_psq_value_trace() {}
void gcn_ring_psq_dump_pc_range() {}
void gcn_ring_psq_dump_around_watched_store() {}
void gcn_ring_event_dump_stderr() {}

int gcn_ring_block_index() { return 0; }
bool gcn_ring_history_enabled() { return false; }
bool gcn_ring_pc_seen() { return false; }
int gcn_ring_fifo_find() { return 0; }

s32 gcn_ring_mmio_json(char* buffer, s32 size) { return write_disabled_ring(buffer, size); }
s32 gcn_ring_block_json(char* buffer, s32 size) { return write_disabled_ring(buffer, size); }
s32 gcn_ring_gpr_probe_json(char* buffer, s32 size) { return write_disabled_ring(buffer, size); }
s32 gcn_ring_event_json(char* buffer, s32 size) { return write_disabled_ring(buffer, size); }
s32 gcn_ring_fifo_json(char* buffer, s32 size) { return write_disabled_ring(buffer, size); }
s32 gcn_ring_memcard_json(char* buffer, s32 size) { return write_disabled_ring(buffer, size); }

void gcn_cost_init() { gcn_cost_sampling = false; }
int gcn_cost_boundary() { return 0; }
void gcn_cost_begin_turn() {}
void gcn_cost_end_turn() {}
void gcn_cost_thread_boundary() {}
void gcn_cost_note_idle() {}
void gcn_cost_finish_field() {}
void gcn_cost_owner_boundary(u32) {}

u64 gcn_cost_write_json(std::FILE* out) {
  if (!out) return 0;
  // With an element size of 1 the result is a byte count: 112 when all was written, less after a
  // write error. No newline follows the text.
  return std::fwrite(kDisabledCost.data(), 1, kDisabledCost.size(), out);
}
