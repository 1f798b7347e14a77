// Guest memory: the fixed address map of the console and the accessors through which the processor,
// devices and services read and write it. Guest data is big-endian; every accessor swaps.
//
//   0x00000000, 0x80000000 (cached), 0xC0000000 (uncached)   MEM1, 24 MiB
//   0x10000000, 0x90000000 (cached), 0xD0000000 (uncached)   MEM2, 64 MiB
//   0xE0000000                                               locked L1 cache, 256 KiB
//   0xFFF00000                                               ROM window (when the state has one)
//   0x0C000000-0x0DFFFFFF and 0xCC000000-0xCDFFFFFF          hardware registers: the device hooks
//
// There is no page-table translation.
#pragma once

#include "runtime/cpu_state.hpp"

// The host address of a guest byte, storing in `available` how many bytes follow it in its memory block;
// null with 0 stored when the address maps to no memory. Changes nothing. The one way host code reaches
// guest memory directly.
u8* gcn_mem_resolve(CPUState* cpu, u32 address, u32* available);

// The guest processor's loads and stores; `cia` is the address of the instruction making the access.
// RAM, the locked cache and the ROM window are reached directly; the hardware windows go to the device
// hooks. An unbacked load is reported on standard error and reads as 0. A store clears a reservation on
// its 32-byte line and reports writes into code to code invalidation. An unbacked store records a bus
// error inside a host execution frame; inside a guest execution frame it takes the DSI exception and
// unwinds the frame; elsewhere it is reported on standard error and dropped.
u8 mem_read8_cia(CPUState* cpu, u32 address, u32 cia);
u16 mem_read16_cia(CPUState* cpu, u32 address, u32 cia);
u32 mem_read32_cia(CPUState* cpu, u32 address, u32 cia);
u64 mem_read64_cia(CPUState* cpu, u32 address, u32 cia);
void mem_write8_cia(CPUState* cpu, u32 address, u8 value, u32 cia);
void mem_write16_cia(CPUState* cpu, u32 address, u16 value, u32 cia);
void mem_write32_cia(CPUState* cpu, u32 address, u32 value, u32 cia);
void mem_write64_cia(CPUState* cpu, u32 address, u64 value, u32 cia);

// The same for host-side callers; the state's PC stands in for the instruction address.
u8 mem_read8_legacy(CPUState* cpu, u32 address);
u16 mem_read16_legacy(CPUState* cpu, u32 address);
u32 mem_read32_legacy(CPUState* cpu, u32 address);
u64 mem_read64_legacy(CPUState* cpu, u32 address);
void mem_write8_legacy(CPUState* cpu, u32 address, u8 value);
void mem_write16_legacy(CPUState* cpu, u32 address, u16 value);
void mem_write32_legacy(CPUState* cpu, u32 address, u32 value);
void mem_write64_legacy(CPUState* cpu, u32 address, u64 value);

// Sets or clears the ROM window (at most 1 MiB, read-only to the guest). The bytes stay the caller's.
void gcn_mem_set_rom(CPUState* cpu, const u8* bytes, u32 size);

// Physical address of a guest RAM address (MEM1 0x00000000.., MEM2 0x10000000.., locked cache
// 0xE0000000..), or ~0u when the address is not RAM.
u32 gcn_mem_physical(const CPUState* cpu, u32 address);

namespace sablon::runtime {
// The displacements of D-form accesses that translated code adds to the register's value in 64 bits, in
// the access instruction itself (see isa::Displaced): those in [-kFoldedDisplacements, kFoldedDisplacements).
// The range that translated code reaches (CPUState::fault_base) goes on past the guest's 4 GiB, and starts
// before the guest's address 0, with nothing mapped in either guard: far enough past the top for an 8-byte
// access at the very top, and for one at the largest such sum, to fault there rather than wrap; far enough
// before 0 for every sum below 0 to fault there rather than reach other memory. The guard before 0 is a
// whole number of the host's mapping granularity, as the views after it must start on it.
inline constexpr u32 kFoldedDisplacements = 0x8000;
inline constexpr u32 kFaultRangeBeyond = 0x9000;
inline constexpr u32 kFaultRangeBefore = 0x10000;
static_assert(kFaultRangeBeyond >= kFoldedDisplacements + 8 && kFaultRangeBeyond % kGcnPageSize == 0);
static_assert(kFaultRangeBefore >= kFoldedDisplacements && kFaultRangeBefore % kGcnPageSize == 0);
// The host address of `size` bytes at `address` when they lie in one RAM window (no other check).
u8* fast_window_raw(const CPUState* cpu, u32 address, u32 size);
}  // namespace sablon::runtime
