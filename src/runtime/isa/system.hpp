// Traps, system calls, the machine state and segment registers, SPR moves, synchronisation and the
// cache instructions.
#pragma once

#include <cstring>

#include "runtime/isa/access.hpp"
#include "runtime/isa/common.hpp"
#include "runtime/isa/load_store.hpp"
#include "runtime/native_code.hpp"
#include "runtime/spr.hpp"

namespace sablon::isa {

inline constexpr u32 kTrapLt = 0x10;
inline constexpr u32 kTrapGt = 0x08;
inline constexpr u32 kTrapEq = 0x04;
inline constexpr u32 kTrapLtu = 0x02;
inline constexpr u32 kTrapGtu = 0x01;

[[gnu::always_inline]] inline bool trap_condition(u32 options, u32 a, u32 b) {
  const s32 sa = static_cast<s32>(a);
  const s32 sb = static_cast<s32>(b);
  return ((options & kTrapLt) && sa < sb) || ((options & kTrapGt) && sa > sb) || ((options & kTrapEq) && a == b) ||
         ((options & kTrapLtu) && a < b) || ((options & kTrapGtu) && a > b);
}
SABLON_SEMANTICS(op_tw) {
  if (trap_condition(to(i), e.gpr(ra(i)), e.gpr(rb(i)))) return raise_program(e, kGcnProgramTrap);
  return next(e.cia);
}
SABLON_SEMANTICS(op_twi) {
  if (trap_condition(to(i), e.gpr(ra(i)), simm(i))) return raise_program(e, kGcnProgramTrap);
  return next(e.cia);
}

SABLON_SEMANTICS(op_sc) {
  e.sync();
  gcn_raise_system_call(e.s, e.cia);
  return e.s->pc;
}

// The host call: the state's handler decides; without one (or when it declines) the word is illegal. The
// handler may ask for a stop or move the deadline by writing the fields themselves.
SABLON_SEMANTICS(op_host_call) {
  e.sync();
  CPUState* s = e.s;
  if (s->host_call != nullptr && s->host_call(s, i)) {
    gcn_update_stop_at(s);
    return s->pc == e.cia ? next(e.cia) : s->pc;
  }
  return illegal(e);
}

// MSR bits that rfi restores from SRR1.
inline constexpr u32 kMsrRestoredBits = 0x87C0FF73;

SABLON_SEMANTICS(op_rfi) {
  if (refuse_privileged(e)) return e.s->pc;
  e.sync();
  CPUState* s = e.s;
  s->msr = (s->msr & ~kMsrRestoredBits) | (s->srr1 & kMsrRestoredBits);
  s->pc = s->srr0 & ~3u;
  gcn_check_interrupts(s);
  return s->pc;
}
SABLON_SEMANTICS(op_mfmsr) {
  if (refuse_privileged(e)) return e.s->pc;
  e.gpr(rd(i)) = e.s->msr;
  return next(e.cia);
}
SABLON_SEMANTICS(op_mtmsr) {
  if (refuse_privileged(e)) return e.s->pc;
  e.sync();
  CPUState* s = e.s;
  s->msr = e.gpr(rs(i));
  // An interrupt that the new MSR lets in is taken before the next instruction.
  s->pc = next(e.cia);
  gcn_check_interrupts(s);
  // A processor told to doze hands back at once; the driver lets guest time pass until an interrupt.
  if (s->msr & kMsrPow) {
    s->yield = 1;
    s->stop_at = 0;
  }
  return s->pc;
}
SABLON_SEMANTICS(op_mfsr) {
  if (refuse_privileged(e)) return e.s->pc;
  e.gpr(rd(i)) = e.s->sr[sr_field(i)];
  return next(e.cia);
}
SABLON_SEMANTICS(op_mtsr) {
  if (refuse_privileged(e)) return e.s->pc;
  e.s->sr[sr_field(i)] = e.gpr(rs(i));
  return next(e.cia);
}
SABLON_SEMANTICS(op_mfsrin) {
  if (refuse_privileged(e)) return e.s->pc;
  e.gpr(rd(i)) = e.s->sr[e.gpr(rb(i)) >> 28];
  return next(e.cia);
}
SABLON_SEMANTICS(op_mtsrin) {
  if (refuse_privileged(e)) return e.s->pc;
  e.s->sr[e.gpr(rb(i)) >> 28] = e.gpr(rs(i));
  return next(e.cia);
}

// The moves of the registers that user code uses all the time stay inline; every other number goes
// through ppc_mfspr and ppc_mtspr with the state brought up to date.
SABLON_SEMANTICS(op_mfspr) {
  CPUState* s = e.s;
  switch (spr_number(i)) {
    case kSprLr: e.gpr(rd(i)) = s->lr; return next(e.cia);
    case kSprCtr: e.gpr(rd(i)) = e.ctr(); return next(e.cia);
    case kSprXer: e.gpr(rd(i)) = e.xer(); return next(e.cia);
    default: break;
  }
  e.sync();
  const u32 value = ppc_mfspr(s, spr_number(i), e.cia);
  if (s->pending_exceptions & kGcnPendingProgram) return s->pc;
  e.gpr(rd(i)) = value;
  return next(e.cia);
}
SABLON_SEMANTICS(op_mtspr) {
  CPUState* s = e.s;
  switch (spr_number(i)) {
    case kSprLr: s->lr = e.gpr(rs(i)); return next(e.cia);
    case kSprCtr: e.ctr() = e.gpr(rs(i)); return next(e.cia);
    case kSprXer: e.set_xer(e.gpr(rs(i))); return next(e.cia);
    default: break;
  }
  e.sync();
  const u64 before = s->pending_exceptions;
  ppc_mtspr(s, spr_number(i), e.gpr(rs(i)), e.cia);
  if (s->pending_exceptions != before) return s->pc;
  return next(e.cia);
}
SABLON_SEMANTICS(op_mftb) {
  e.sync();
  CPUState* s = e.s;
  const u32 value = ppc_mftb(s, spr_number(i), e.cia);
  if (s->pending_exceptions & kGcnPendingProgram) return s->pc;
  e.gpr(rd(i)) = value;
  return next(e.cia);
}

// Memory is coherent in this model, so ordering and most cache hints have no effect.
SABLON_SEMANTICS(op_sync) { return next(e.cia); }
SABLON_SEMANTICS(op_eieio) { return next(e.cia); }
SABLON_SEMANTICS(op_isync) { return next(e.cia); }
SABLON_SEMANTICS(op_cache_hint) { return next(e.cia); }  // dcbt, dcbtst, dcbst, dcbf
SABLON_SEMANTICS(op_dcbi) {
  if (refuse_privileged(e)) return e.s->pc;
  return next(e.cia);
}
SABLON_SEMANTICS(op_tlb) {  // tlbie, tlbsync
  if (refuse_privileged(e)) return e.s->pc;
  return next(e.cia);
}
SABLON_SEMANTICS(op_icbi) {
  const u32 line = ea_x(e, i) & ~31u;
  e.sync();
  gcn_native_code_invalidate(line, 32);
  return next(e.cia);
}

// Zeroes a 32-byte line through the store path, so that code and reservations see it. The uncached
// mirrors refuse it with an alignment exception, as the cache does.
template <typename E>
[[gnu::always_inline]] inline u32 zero_line(const E& e, u32 i, u32 line) {
  if (u8* p = runtime::fast_store_window(e.s, line, 32)) {
    // A page's sites name no memory: the barriers keep them on their side of the zeroing.
    if constexpr (FaultingAccess<E>) asm volatile("" ::: "memory");
    std::memset(p, 0, 32);
    if constexpr (FaultingAccess<E>) asm volatile("" ::: "memory");
    return next(e.cia);
  }
  for (u32 offset = 0; offset < 32; offset += 8) write64(e, line + offset, 0);
  (void)i;
  return next(e.cia);
}
SABLON_SEMANTICS(op_dcbz) {
  const u32 ea = ea_x(e, i);
  const u32 segment = ea >> 28;
  if (segment == 0xC || segment == 0xD) return alignment(e, ea, i);
  return zero_line(e, i, ea & ~31u);
}
SABLON_SEMANTICS(op_dcbz_l) {
  if ((e.s->hid2 & kHid2Lce) == 0) return illegal(e);
  return zero_line(e, i, ea_x(e, i) & ~31u);
}

}  // namespace sablon::isa
