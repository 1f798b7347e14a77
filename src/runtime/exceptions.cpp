#include "runtime/exceptions.hpp"

#include <algorithm>

#include "runtime/reservation.hpp"

namespace {

// SRR1 keeps MSR bits 0, 5-9 and 16-31 (IBM numbering); the others carry the exception's reason.
constexpr u32 kSrr1MsrBits = 0x87C0FFFF;
// Bits of DSISR.
constexpr u32 kDsisrNoTranslation = 0x40000000;
constexpr u32 kDsisrStore = 0x02000000;

u64 ticks_at(u64 cycles) { return cycles / kGcnCyclesPerTimeBaseTick; }

}  // namespace

void gcn_exception_take(CPUState* cpu, GcnVector vector, u32 return_address, u32 srr1_reason) {
  cpu->srr0 = return_address;
  cpu->srr1 = (cpu->msr & kSrr1MsrBits) | srr1_reason;
  const u32 kept = cpu->msr & (kMsrIp | kMsrMe | kMsrIle);
  cpu->msr = kept | ((kept & kMsrIle) ? kMsrLe : 0);
  cpu->pc = ((kept & kMsrIp) ? 0xFFF00000u : 0u) | static_cast<u32>(vector);
  // A taken exception ends any reservation.
  sablon::runtime::reservation_end(cpu);
}

void gcn_raise_program(CPUState* cpu, u32 cia, u32 reason) {
  gcn_exception_take(cpu, GcnVector::kProgram, cia, reason);
  cpu->pending_exceptions |= kGcnPendingProgram | (u64{reason} << 32);
  cpu->stop_at = 0;
}

void gcn_raise_system_call(CPUState* cpu, u32 cia) {
  gcn_exception_take(cpu, GcnVector::kSystemCall, cia + 4, 0);
  cpu->pending_exceptions |= kGcnPendingSystemCall;
  cpu->stop_at = 0;
}

void gcn_raise_fp_unavailable(CPUState* cpu, u32 cia) {
  gcn_exception_take(cpu, GcnVector::kFpUnavailable, cia, 0);
  cpu->pending_exceptions |= kGcnPendingFpUnavailable;
  cpu->stop_at = 0;
}

void gcn_raise_alignment(CPUState* cpu, u32 cia, u32 address, u32 instruction) {
  // DSISR takes the instruction's opcode bits in the form the architecture gives for X-form and D-form
  // instructions, and the register fields.
  const u32 primary = instruction >> 26;
  u32 dsisr;
  if (primary == 31) {
    dsisr =
        (((instruction >> 1) & 0x3) << 15) | (((instruction >> 6) & 0x1) << 14) | (((instruction >> 7) & 0xF) << 10);
  } else {
    dsisr = (((primary >> 5) & 0x1) << 14) | ((primary & 0xF) << 10);
    if (primary >= 0x30 || primary < 0x20) dsisr |= 1u << 15;
  }
  dsisr |= ((instruction >> 21) & 0x1F) << 5;
  dsisr |= (instruction >> 16) & 0x1F;
  cpu->dar = address;
  cpu->dsisr = dsisr;
  gcn_exception_take(cpu, GcnVector::kAlignment, cia, 0);
  cpu->pending_exceptions |= kGcnPendingAlignment;
  cpu->stop_at = 0;
}

void gcn_raise_dsi(CPUState* cpu, u32 cia, u32 address, bool store) {
  cpu->dar = address;
  cpu->dsisr = kDsisrNoTranslation | (store ? kDsisrStore : 0);
  gcn_exception_take(cpu, GcnVector::kDsi, cia, 0);
  cpu->pending_exceptions |= kGcnPendingDsi;
  cpu->stop_at = 0;
}

bool gcn_check_interrupts(CPUState* cpu) {
  if ((cpu->msr & kMsrEe) == 0) return false;
  if (cpu->external_interrupt) {
    gcn_exception_take(cpu, GcnVector::kExternal, cpu->pc, 0);
    cpu->pending_exceptions |= kGcnPendingExternal;
    cpu->stop_at = 0;
    return true;
  }
  if (cpu->decrementer_latched) {
    cpu->decrementer_latched = 0;
    gcn_exception_take(cpu, GcnVector::kDecrementer, cpu->pc, 0);
    cpu->pending_exceptions |= kGcnPendingDecrementer;
    cpu->stop_at = 0;
    return true;
  }
  return false;
}

u64 gcn_time_base(const CPUState* cpu) { return cpu->time_base_offset + ticks_at(cpu->cycles); }

void gcn_set_time_base(CPUState* cpu, u64 value) { cpu->time_base_offset = value - ticks_at(cpu->cycles); }

u32 gcn_decrementer(const CPUState* cpu) {
  const u64 elapsed = ticks_at(cpu->cycles) - ticks_at(cpu->decrementer_cycle);
  return static_cast<u32>(cpu->decrementer_value - elapsed);
}

void gcn_set_decrementer(CPUState* cpu, u32 value) {
  cpu->decrementer_value = value;
  cpu->decrementer_cycle = cpu->cycles;
  // The slice was cut for the old count: a sooner passing ends it there, so that the exception is
  // not taken up to a whole slice late.
  const u64 due = gcn_decrementer_deadline(cpu);
  if (cpu->deadline != 0 && due < cpu->deadline) gcn_set_deadline(cpu, std::max(due, cpu->cycles));
}

u64 gcn_decrementer_deadline(const CPUState* cpu) {
  // The exception comes when the count passes from 0 to -1: value + 1 ticks after the anchor's tick.
  const u64 tick = ticks_at(cpu->decrementer_cycle) + u64{cpu->decrementer_value} + 1;
  return tick * kGcnCyclesPerTimeBaseTick;
}

void gcn_decrementer_update(CPUState* cpu) {
  const u64 due = gcn_decrementer_deadline(cpu);
  if (cpu->cycles >= due) {
    // Re-anchor at the moment of passing, where the count reads 0xFFFFFFFF.
    cpu->decrementer_value = 0xFFFFFFFF;
    cpu->decrementer_cycle = due;
    cpu->decrementer_latched = 1;
  }
  gcn_check_interrupts(cpu);
}
