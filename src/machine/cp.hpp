// The command processor's FIFO: the ring in guest memory into which the gather pipe writes GX commands
// and from which the GPU reads them, 32 bytes at a time, with its watermarks and breakpoint and the
// interrupts they raise.
#pragma once

#include "base/types.hpp"

struct WiiMachine;

// 16-bit register offsets in the 0x0C000000 block; 32-bit values sit as low half, then high half.
inline constexpr u32 kCpStatus = 0x00;
inline constexpr u32 kCpControl = 0x02;
inline constexpr u32 kCpClear = 0x04;
inline constexpr u32 kCpToken = 0x0E;
inline constexpr u32 kCpFifoBase = 0x20;
inline constexpr u32 kCpFifoEnd = 0x24;
inline constexpr u32 kCpHighWatermark = 0x28;
inline constexpr u32 kCpLowWatermark = 0x2C;
inline constexpr u32 kCpReadWriteDistance = 0x30;
inline constexpr u32 kCpWritePointer = 0x34;
inline constexpr u32 kCpReadPointer = 0x38;
inline constexpr u32 kCpBreakpoint = 0x3C;
inline constexpr u32 kCpRegisterBytes = 0x80;

// Status bits.
inline constexpr u16 kCpOverflow = 1u << 0;
inline constexpr u16 kCpUnderflow = 1u << 1;
inline constexpr u16 kCpReadIdle = 1u << 2;
inline constexpr u16 kCpCommandIdle = 1u << 3;
inline constexpr u16 kCpAtBreakpoint = 1u << 4;
// Control bits.
inline constexpr u16 kCpReadEnable = 1u << 0;
inline constexpr u16 kCpBreakpointInterrupt = 1u << 1;
inline constexpr u16 kCpOverflowInterrupt = 1u << 2;
inline constexpr u16 kCpUnderflowInterrupt = 1u << 3;
inline constexpr u16 kCpLinked = 1u << 4;  // the gather pipe's writes move the write pointer
inline constexpr u16 kCpBreakpointEnable = 1u << 5;

inline constexpr u32 kFifoChunk = 32;
inline constexpr u32 kCpAddressMask = 0x03FFFFE0;

struct GcnCpState {
  u16 status = kCpReadIdle | kCpCommandIdle;
  u16 control = 0;
  u16 token = 0;
  u32 base = 0;
  u32 end = 0;
  u32 high_watermark = 0;
  u32 low_watermark = 0;
  u32 rw_distance = 0;
  u32 write_pointer = 0;
  u32 read_pointer = 0;
  u32 breakpoint = 0;
  bool underflow_warned = false;
  u64 chunks = 0;  // chunks the GPU has taken
};

u16 gcn_cp_read(WiiMachine* machine, u32 offset);
void gcn_cp_write(WiiMachine* machine, u32 offset, u16 value);
u32 gcn_cp_fifo_read_pointer(const GcnCpState* cp);
u32 gcn_cp_fifo_rw_distance(const GcnCpState* cp);
// 1 when the breakpoint is enabled and the read pointer stands on it.
int gcn_cp_at_breakpoint(const GcnCpState* cp);
// The gather pipe wrote a chunk at the write pointer (linked mode).
void gcn_cp_chunk_written(WiiMachine* machine, u32 write_pointer);
// Advances the read pointer by one chunk, wrapping from the end to the base, and updates the interrupts.
void gcn_cp_gpu_consume_chunk(WiiMachine* machine);
// True when the GPU may take a chunk now.
bool gcn_cp_chunk_ready(const GcnCpState* cp);
