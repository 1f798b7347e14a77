// Boot of a title's program: the low-memory globals that IOS leaves for a program it starts, the DOL's
// sections copied into guest memory over a cleared BSS, and the processor pointed at the entry.
#pragma once

#include <span>

#include "base/types.hpp"
#include "machine/dol/dol.hpp"
#include "runtime/cpu_state.hpp"

namespace sablon::machine {

// The IOS profiles a title may run under.
inline constexpr u32 kIosProfiles[] = {4, 35, 37, 80};
inline constexpr u32 kDefaultIosProfile = 37;

// Writes the low-memory globals (memory sizes, clocks, the running IOS and its MEM2 arena) that a program
// started by IOS `ios_profile` finds.
void write_ios_low_memory(CPUState* cpu, u32 ios_profile);
// Clears the BSS, copies every section of `file` to its address and reports the range to code
// invalidation. The image must come from parse_dol over the same file and memory sizes.
void load_dol(CPUState* cpu, const DolImage& image, std::span<const u8> file);
// The processor as a program starts: address translation and floating point on, the exception vectors
// low, PC at the entry.
void enter_program(CPUState* cpu, u32 entry);

}  // namespace sablon::machine
