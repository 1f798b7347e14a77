// The gather pipe: CPU stores of any width to 0x0C008000 collect into a 32-byte burst, and each full
// burst is written to memory at the processor interface's FIFO write pointer, which wraps from the FIFO's
// end to its base; in linked mode the command processor's FIFO follows.
#pragma once

#include <array>
#include <span>
#include <string>

#include "base/types.hpp"

struct CPUState;
struct WiiMachine;

inline constexpr u32 kGatherPipeBase = 0x0C008000;
inline constexpr u32 kGatherPipeBytes = 0x1000;

struct GcnGpState {
  WiiMachine* machine = nullptr;
  std::array<u8, 32> burst{};
  u32 fill = 0;  // bytes in the burst
  u64 bursts = 0;
  bool bad_pointer_reported = false;
};

// Appends the bytes to the burst, flushing every full one; 0 when an argument is missing or the burst
// already holds 32 or more bytes, else 1.
int gcn_gp_write_stream(GcnGpState* gp, CPUState* cpu, const u8* bytes, u32 length);

// A guest store to the gather pipe, after the graphics owner's check.
void gcn_gp_cpu_write(WiiMachine* machine, u32 address, u64 value, u32 width);

// Records `owner` as the machine's graphics owner; 1 only when the name is not empty, nobody owns the
// graphics yet, no CPU gather write has ever been forwarded, the burst is empty and the FIFO holds no data.
int wii_machine_claim_native_graphics(WiiMachine* machine, const char* owner);
