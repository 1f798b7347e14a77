// The processor interface: every device's interrupt line meets here, in the cause register, and the cause
// bits that the mask lets through drive the processor's external interrupt. It also holds the CPU FIFO
// pointers through which the gather pipe writes GX commands into memory.
#pragma once

#include <atomic>

#include "base/types.hpp"

struct WiiMachine;

// Interrupt-cause bits.
inline constexpr u32 kPiCauseError = 1u << 0;
inline constexpr u32 kPiCauseResetSwitch = 1u << 1;
inline constexpr u32 kPiCauseDi = 1u << 2;
inline constexpr u32 kPiCauseSi = 1u << 3;
inline constexpr u32 kPiCauseExi = 1u << 4;
inline constexpr u32 kPiCauseAi = 1u << 5;
inline constexpr u32 kPiCauseDsp = 1u << 6;
inline constexpr u32 kPiCauseMi = 1u << 7;
inline constexpr u32 kPiCauseVi = 1u << 8;
inline constexpr u32 kPiCausePeToken = 1u << 9;
inline constexpr u32 kPiCausePeFinish = 1u << 10;
inline constexpr u32 kPiCauseCp = 1u << 11;
inline constexpr u32 kPiCauseDebug = 1u << 12;
inline constexpr u32 kPiCauseHsp = 1u << 13;
inline constexpr u32 kPiCauseIpc = 1u << 14;
inline constexpr u32 kPiCauseMaskable = (kPiCauseIpc << 1) - 1;
// Reads as 1 while the reset button is up, which it always is here.
inline constexpr u32 kPiResetSwitchReleased = 1u << 16;

// Register offsets in the 0x0C003000 block.
inline constexpr u32 kPiCause = 0x00;
inline constexpr u32 kPiMask = 0x04;
inline constexpr u32 kPiFifoBase = 0x0C;
inline constexpr u32 kPiFifoEnd = 0x10;
inline constexpr u32 kPiFifoWrite = 0x14;
inline constexpr u32 kPiReset = 0x24;
inline constexpr u32 kPiFifoWrapped = 1u << 29;  // in the write pointer: it wrapped from end to base
inline constexpr u32 kPiFifoAddressMask = 0x03FFFFE0;

struct GcnPiState {
  std::atomic<u32> cause{0};
  u32 mask = 0;
  u32 fifo_base = 0;
  u32 fifo_end = 0;
  u32 fifo_write = 0;
  u32 reset = 0;
};

// Sets or clears one cause bit and updates the processor's external interrupt line.
void gcn_pi_set_interrupt(WiiMachine* machine, u32 cause, bool asserted);
// The external interrupt line: a cause the mask lets through.
bool gcn_pi_line(const GcnPiState* pi);

u32 gcn_pi_read(WiiMachine* machine, u32 offset);
void gcn_pi_write(WiiMachine* machine, u32 offset, u32 value);
