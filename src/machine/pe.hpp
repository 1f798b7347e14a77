// The pixel engine's interrupt block: the token and finish events that the GX stream raises through its
// BP writes (reported by the renderer as it decodes them), with their enables and acknowledgements.
#pragma once

#include <array>

#include "base/types.hpp"

struct WiiMachine;

// 16-bit register offsets in the 0x0C001000 block.
inline constexpr u32 kPeInterrupt = 0x0A;
inline constexpr u32 kPeToken = 0x0E;
inline constexpr u32 kPeRegisterBytes = 0x100;

inline constexpr u16 kPeTokenEnable = 1u << 0;
inline constexpr u16 kPeFinishEnable = 1u << 1;
inline constexpr u16 kPeTokenRaised = 1u << 2;  // write 1 to clear
inline constexpr u16 kPeFinishRaised = 1u << 3;

// BP registers of the events.
inline constexpr u32 kBpDrawDone = 0x45;
inline constexpr u32 kBpDrawDoneFinish = 2;
inline constexpr u32 kBpToken = 0x47;
inline constexpr u32 kBpTokenInterrupt = 0x48;

struct GcnPeState {
  std::array<u16, kPeRegisterBytes / 2> registers{};
  u16 interrupt = 0;
  u16 token = 0;
  u64 finishes = 0;
  u64 tokens = 0;
};

u16 gcn_pe_read(WiiMachine* machine, u32 offset);
void gcn_pe_write(WiiMachine* machine, u32 offset, u16 value);
// A BP write of the GX stream: 0x45 with 2 raises finish, 0x47 stores the token, 0x48 stores it and
// raises the token event; anything else is not the pixel engine's.
void gcn_pe_bp_write(WiiMachine* machine, u32 bp_register, u32 value);
