// Exceptions of the processor. A raised exception is taken at once, as the architecture describes
// (SRR0, SRR1, MSR, PC at the vector), and its bit is set in the pending-exception word so that
// translated code and the slice loop stop; the loop clears the word and goes on at the vector.
#pragma once

#include "runtime/cpu_state.hpp"

enum class GcnVector : u32 {
  kSystemReset = 0x100,
  kMachineCheck = 0x200,
  kDsi = 0x300,
  kIsi = 0x400,
  kExternal = 0x500,
  kAlignment = 0x600,
  kProgram = 0x700,
  kFpUnavailable = 0x800,
  kDecrementer = 0x900,
  kSystemCall = 0xC00,
  kTrace = 0xD00,
  kPerformanceMonitor = 0xF00,
};

// Takes the exception: SRR0 = `return_address`, SRR1 = the MSR bits it keeps | `srr1_reason`, MSR as
// the exception leaves it, PC at the vector (under 0xFFF00000 while MSR[IP] is set).
void gcn_exception_take(CPUState* cpu, GcnVector vector, u32 return_address, u32 srr1_reason);

// The synchronous exceptions of an instruction at `cia`.
void gcn_raise_program(CPUState* cpu, u32 cia, u32 reason);
void gcn_raise_system_call(CPUState* cpu, u32 cia);
void gcn_raise_fp_unavailable(CPUState* cpu, u32 cia);
void gcn_raise_alignment(CPUState* cpu, u32 cia, u32 address, u32 instruction);
void gcn_raise_dsi(CPUState* cpu, u32 cia, u32 address, bool store);

// Takes a waiting asynchronous interrupt (external line, then the decrementer) when MSR[EE] allows it,
// with SRR0 = the PC. Called when EE may have become set and by the slice loop. True when one was taken.
bool gcn_check_interrupts(CPUState* cpu);

// The decrementer and time base, derived from the cycle count.
u64 gcn_time_base(const CPUState* cpu);
void gcn_set_time_base(CPUState* cpu, u64 value);
u32 gcn_decrementer(const CPUState* cpu);
void gcn_set_decrementer(CPUState* cpu, u32 value);
// The cycle at which the decrementer next passes from 0 to -1 (0 when it will not within 2^32 ticks).
u64 gcn_decrementer_deadline(const CPUState* cpu);
// Latches the decrementer exception when its deadline has passed and takes it when EE allows.
void gcn_decrementer_update(CPUState* cpu);
