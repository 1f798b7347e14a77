// The diagnostic rings and cost accounting: entry points that the runtime, the devices and the native
// layers call at interesting moments. This build records nothing: every recording, query and dump does
// nothing or answers that nothing was recorded, and the JSON writers report a disabled facility. Only
// the XFB publish counter holds a value. They sit on hot paths, so each stays an empty call.
#pragma once

#include <cstdio>

#include "base/types.hpp"

u64 gcn_ring_xfb_pub_advance();
u64 gcn_ring_xfb_pub_count();
void gcn_ring_xfb_pub_set(u64 value);

void gcn_rings_init();
void gcn_rings_reset();
void gcn_ring_event(u32 kind, u32 first, u32 second, u32 pc);
void gcn_ring_fifo(u32 value);
void gcn_ring_watch_init();
void gcn_ring_watch_hit(u32 address, u32 value, u32 size);
void gcn_ring_watch_hit_span(u32 address, u32 length, u32 tag);
void gcn_ring_watch_dump_stderr(u32 count);
void gcn_ring_mmio();
void gcn_ring_block_ex();
void gcn_ring_gpr_probe();
void gcn_ring_memcard();
void gcn_ring_psq();
void gcn_ring_block_dump_stderr();
void gcn_ring_psq_dump_stderr();
void gcn_ring_psq_value_trace();
void gcn_ring_psq_dump_pc_range();
void gcn_ring_psq_dump_around_watched_store();
void gcn_ring_event_dump_stderr();

int gcn_ring_block_index();
bool gcn_ring_history_enabled();
bool gcn_ring_pc_seen();
int gcn_ring_fifo_find();

// Each writes the disabled answer, cut to `size` and terminated; 41 when it fit, else −1.
s32 gcn_ring_mmio_json(char* buffer, s32 size);
s32 gcn_ring_block_json(char* buffer, s32 size);
s32 gcn_ring_gpr_probe_json(char* buffer, s32 size);
s32 gcn_ring_event_json(char* buffer, s32 size);
s32 gcn_ring_fifo_json(char* buffer, s32 size);
s32 gcn_ring_memcard_json(char* buffer, s32 size);

extern bool gcn_cost_sampling;
void gcn_cost_init();
int gcn_cost_boundary();
void gcn_cost_begin_turn();
void gcn_cost_end_turn();
void gcn_cost_thread_boundary();
void gcn_cost_note_idle();
void gcn_cost_finish_field();
void gcn_cost_owner_boundary(u32 owner);
// Writes the disabled cost report; returns the bytes written.
u64 gcn_cost_write_json(std::FILE* out);
