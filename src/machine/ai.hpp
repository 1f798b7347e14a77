// The audio interface: the sample-rate choice of the audio DMA, the streaming sample counter with its
// interrupt at a programmed count, and the stream volume. Disc streaming itself is not built; the
// counter runs while the guest has streaming switched on, as the hardware's does.
#pragma once

#include "base/types.hpp"

struct WiiMachine;

// 32-bit register offsets in the 0x0D006C00 block.
inline constexpr u32 kAiControl = 0x00;
inline constexpr u32 kAiVolume = 0x04;
inline constexpr u32 kAiSampleCounter = 0x08;
inline constexpr u32 kAiInterruptTiming = 0x0C;
inline constexpr u32 kAiRegisterBytes = 0x20;

inline constexpr u32 kAiPlay = 1u << 0;
inline constexpr u32 kAiStream32k = 1u << 1;  // the streaming rate: 32 kHz instead of 48 kHz
inline constexpr u32 kAiInterruptMask = 1u << 2;
inline constexpr u32 kAiInterrupt = 1u << 3;  // write 1 to clear
inline constexpr u32 kAiInterruptValid = 1u << 4;
inline constexpr u32 kAiCounterReset = 1u << 5;
inline constexpr u32 kAiDma48k = 1u << 6;  // the audio DMA's rate: 48 kHz instead of 32 kHz

struct GcnAiState {
  u32 control = 0;
  u32 volume = 0;
  u32 interrupt_timing = 0;
  u32 counter_base = 0;  // the count when play last started or the counter was written
  u64 counter_cycle = 0;
  bool interrupt_fired = false;  // for the current count target
};

u32 gcn_ai_read(WiiMachine* machine, u32 offset);
void gcn_ai_write(WiiMachine* machine, u32 offset, u32 value);
void gcn_ai_tick(WiiMachine* machine, u64 now);
u64 gcn_ai_deadline(const WiiMachine* machine, u64 now);
u32 gcn_ai_dma_rate(const GcnAiState* ai);
