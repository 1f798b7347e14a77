// The video interface: the beam that walks the lines of each field at the television's rate, the four
// display interrupts that fire when it reaches a programmed line, and the frame-buffer addresses that say
// which picture in memory goes out. Fields are counted; the end of each one is where the driver paces to
// wall-clock time and the renderer presents.
#pragma once

#include <array>

#include "base/types.hpp"

struct WiiMachine;

// 16-bit register offsets in the 0x0C002000 block.
inline constexpr u32 kViVerticalTiming = 0x00;
inline constexpr u32 kViDisplayConfig = 0x02;
inline constexpr u32 kViTopFieldLeft = 0x1C;  // 32 bits
inline constexpr u32 kViTopFieldRight = 0x20;
inline constexpr u32 kViBottomFieldLeft = 0x24;
inline constexpr u32 kViBottomFieldRight = 0x28;
inline constexpr u32 kViBeamVertical = 0x2C;
inline constexpr u32 kViPictureConfig = 0x48;  // bits 8-14: reads per line, in 16-pixel units
inline constexpr u32 kViBeamHorizontal = 0x2E;
inline constexpr u32 kViDisplayInterrupt0 = 0x30;  // four 32-bit registers
inline constexpr u32 kViDisplayInterrupts = 4;
inline constexpr u32 kViRegisterBytes = 0x100;

// Display configuration bits.
inline constexpr u16 kViEnable = 1u << 0;
inline constexpr u16 kViNonInterlaced = 1u << 2;
inline constexpr u32 kViFormatShift = 8;  // 0 NTSC, 1 PAL, 2 MPAL

// Display interrupt register bits.
inline constexpr u32 kViInterruptStatus = 1u << 31;  // write 0 to clear
inline constexpr u32 kViInterruptEnable = 1u << 28;
inline constexpr u32 kViInterruptLineShift = 16;
inline constexpr u32 kViInterruptLineMask = 0x3FF;

// Frame-buffer address bits: with the shift flag the address is given in 32-byte units.
inline constexpr u32 kViFrameBufferShifted = 1u << 28;

// Line timing at 729 MHz: NTSC lines run at 15734.26 Hz, PAL lines at 15625 Hz.
inline constexpr u64 kViNtscCyclesPerLine = 46332;
inline constexpr u64 kViPalCyclesPerLine = 46656;
inline constexpr u32 kViNtscLinesPerFrame = 525;
inline constexpr u32 kViPalLinesPerFrame = 625;

struct GcnViState {
  std::array<u16, kViRegisterBytes / 2> registers{};
  u64 line_start_cycle = 0;  // cycle at which the current line began
  u32 line = 1;              // 1-based line of the frame (both fields)
  u64 fields = 0;
  // Called at the end of each field, after its interrupts.
  void (*field_end)(void* context, WiiMachine* machine) = nullptr;
  void* field_end_context = nullptr;
};

void gcn_vi_init(GcnViState* vi, u64 now);
u16 gcn_vi_read(WiiMachine* machine, u32 offset);
void gcn_vi_write(WiiMachine* machine, u32 offset, u16 value);
// Advances the beam to `now`, raising display interrupts and ending fields on the way.
void gcn_vi_tick(WiiMachine* machine, u64 now);
// The cycle of the next line start, the earliest moment the beam can change anything.
u64 gcn_vi_deadline(const GcnViState* vi);
// Physical address of the top field's frame buffer.
u32 gcn_vi_xfb_address(const GcnViState* vi);
u64 gcn_vi_cycles_per_line(const GcnViState* vi);
u32 gcn_vi_lines_per_frame(const GcnViState* vi);
// The wall-clock length of one field in the video format the guest chose: half a frame.
u64 gcn_vi_field_ns(const GcnViState* vi);
