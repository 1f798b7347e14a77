// The IPC register block: the doorbell between the guest program and the IOS services. The guest writes a
// request address to PPCMSG and sets X1 in PPCCTRL; the IOS side acknowledges (Y2), replies through ARMMSG
// and Y1, and each register write arms an interrupt evaluation that takes effect 1200 cycles later. The
// machine maps the 64-byte window at physical 0x0D000000 and calls these from its bus decode and from its
// DI/IOS/IPC timing domain; nothing else touches the record.
#pragma once

#include "base/types.hpp"

struct WiiIpcState {
  u32 ppc_message;
  u32 arm_message;
  u32 ppc_interrupt_flags;
  u32 ppc_interrupt_mask;
  u32 arm_interrupt_flags;
  u32 arm_interrupt_mask;
  u8 x_bits;  // kIpcBit1 X1 execute, kIpcBit2 X2
  u8 y_bits;  // kIpcBit1 Y1 reply ready, kIpcBit2 Y2 acknowledge
  u8 ix_enables;
  u8 iy_enables;
  u64 due_cycle;
  u8 pending;
};

inline constexpr u8 kIpcBit1 = 1 << 0;
inline constexpr u8 kIpcBit2 = 1 << 1;

// Register offsets within the window.
inline constexpr u32 kIpcPpcMessage = 0x00;
inline constexpr u32 kIpcPpcControl = 0x04;
inline constexpr u32 kIpcArmMessage = 0x08;
inline constexpr u32 kIpcArmControl = 0x0C;
inline constexpr u32 kIpcPpcInterruptFlags = 0x30;
inline constexpr u32 kIpcPpcInterruptMask = 0x34;
inline constexpr u32 kIpcArmInterruptFlags = 0x38;
inline constexpr u32 kIpcArmInterruptMask = 0x3C;

inline constexpr u32 kIpcPpcInterrupt = 1u << 30;  // in the PPC interrupt flags
inline constexpr u32 kIpcArmInterrupt = 1u << 31;  // in the ARM interrupt flags
inline constexpr u64 kIpcInterruptDelay = 1200;

// ARMCTRL values the IOS side writes.
inline constexpr u32 kArmControlAcknowledge = 12;  // Y2 set, X1 cleared
inline constexpr u32 kArmControlReply = 1;         // Y1 set

void wii_ipc_init(WiiIpcState* ipc);
// Performs the pending interrupt evaluation when it is due.
void wii_ipc_tick(WiiIpcState* ipc, u64 now);
// False for offsets other than the eight registers. The bus decode ticks first.
bool wii_ipc_read(const WiiIpcState* ipc, u32 offset, u32* value);
bool wii_ipc_write(WiiIpcState* ipc, u32 offset, u32 value, u64 now);
bool wii_ipc_ppc_interrupt(const WiiIpcState* ipc);
bool wii_ipc_arm_interrupt(const WiiIpcState* ipc);
// No reply or acknowledge is waiting for the guest: both Y bits and the PPC interrupt flag are clear.
bool wii_ipc_ready(const WiiIpcState* ipc);
