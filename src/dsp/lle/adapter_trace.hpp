// The low-level adapter's diagnostic trace on standard error, switched on by FERRANT_TRACE_DSP_LLE: the lines
// around each single step while tracing, the lines of the CPU side's calls and the look at the task DMA into
// instruction memory. Every kind of line has its own cap, counted since the last initialisation.
#pragma once

#include <cstdio>

#include "base/types.hpp"

namespace ferrant::dsp {

struct LleState;

struct TraceState {
  bool enabled = false;
  u32 lines = 0;  // the general lines share one cap
  u32 runs = 0;
  u32 mailbox = 0;
  u32 mailbox_state = 0;
  u32 external = 0;
  u32 mail_reads = 0;
  u32 task_pc = 0;
  u32 dma_ifx = 0;
  u32 dma_state = 0;
  u32 frame_steps = 0;  // 0 until the frame trace starts, then one more than the steps printed
  u32 task_dma = 0;
  u32 frame_state = 0;
  u32 task_loop = 0;
  u32 frame_task_loop = 0;
  u32 queue_cursor = 0;
  u32 task_disasm = 0;
  u32 rom_pc = 0;
  bool task_message = false;  // a task message is being handled: its loop is traced
  u16 last_queue_write = 0;
  u16 last_queue_read = 0;
  u16 last_queue_count = 0;
  u16 last_rom_pc = 0;
};

// The process-wide trace state, shared by all adapters.
TraceState& trace_state();

// Clears every counter and remembered value and sets whether tracing is on.
void reset_trace(bool enabled);

template <typename... Args>
void trace_line(u32& counter, u32 cap, const char* format, Args... args) {
  if (!trace_state().enabled || counter >= cap) return;
  ++counter;
  std::fprintf(stderr, format, args...);
}

// The general lines: run, control, the short CPU mailbox line and the hardware register line.
template <typename... Args>
void trace(const char* format, Args... args) {
  trace_line(trace_state().lines, 256, format, args...);
}

// Runs exactly one instruction of the core with the trace lines before and after it.
void traced_step(LleState& lle);

// Before a DMA from main memory into the DSP: the first words of the task copied to a known address.
void trace_dma_to_dsp(u32 main_address, u32 size);

}  // namespace ferrant::dsp
