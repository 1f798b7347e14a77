// What the IOS executor needs of the console machine that owns it: the DVD interface and its open disc,
// and the video-dimming block. The machine implements these and hands them to the executor state at
// initialisation; the executor never owns them.
#pragma once

#include <span>

#include "base/types.hpp"

struct CPUState;

// DVD interface registers, by guest address.
inline constexpr u32 kDiStatus = 0xCC006000;
inline constexpr u32 kDiCover = 0xCC006004;
inline constexpr u32 kDiCommand0 = 0xCC006008;
inline constexpr u32 kDiCommand1 = 0xCC00600C;
inline constexpr u32 kDiCommand2 = 0xCC006010;
inline constexpr u32 kDiDmaAddress = 0xCC006014;
inline constexpr u32 kDiDmaLength = 0xCC006018;
inline constexpr u32 kDiControl = 0xCC00601C;
inline constexpr u32 kDiImmediate = 0xCC006020;

inline constexpr u32 kDiStatusDeviceError = 1u << 2;
inline constexpr u32 kDiStatusTransferComplete = 1u << 4;
inline constexpr u32 kDiStatusClearInterrupts = 0x1E;
inline constexpr u32 kDiCoverOpen = 1u << 0;

// The machine's DVD interface. Writing the control register with bit 0 set starts the command held in
// the command buffers with the drive's own timing.
class WiiDrive {
 public:
  virtual ~WiiDrive() = default;
  virtual bool busy() const = 0;
  virtual bool disc_inserted() const = 0;
  virtual u32 read_register(CPUState* cpu, u32 address) = 0;
  virtual void write_register(CPUState* cpu, u32 address, u32 value) = 0;
  virtual void reset_drive(bool spin_up) = 0;
};

// The disc image open for the run.
class WiiDisc {
 public:
  virtual ~WiiDisc() = default;
  virtual bool read(u64 offset, std::span<u8> out) = 0;
};

// Three dimming words and the callback that agrees to a change of bit 7 of the first.
struct WiiVideoDimming {
  u32 words[3];
  bool (*changed)(void* context, bool dimmed);
  void* context;
};
