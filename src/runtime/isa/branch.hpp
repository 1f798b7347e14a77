// Branches and condition-register logic.
#pragma once

#include "runtime/isa/common.hpp"

namespace sablon::isa {

inline constexpr u32 kBoIgnoreCondition = 0x10;
inline constexpr u32 kBoConditionTrue = 0x08;
inline constexpr u32 kBoKeepCtr = 0x04;
inline constexpr u32 kBoCtrZero = 0x02;

// Decrements CTR when BO asks and answers whether the branch is taken.
template <typename E>
[[gnu::always_inline]] inline bool branch_taken(const E& e, u32 i) {
  const u32 options = bo(i);
  bool ctr_ok = true;
  if ((options & kBoKeepCtr) == 0) {
    e.ctr() -= 1;
    ctr_ok = (e.ctr() == 0) == ((options & kBoCtrZero) != 0);
  }
  const bool cond_ok = (options & kBoIgnoreCondition) || e.cr_bit(bi(i)) == ((options & kBoConditionTrue) != 0);
  return ctr_ok && cond_ok;
}

SABLON_SEMANTICS(op_b) {
  const u32 target = (aa(i) ? 0 : e.cia) + li(i);
  if (lk(i)) e.s->lr = e.cia + 4;
  return target;
}
// bc's answer; `kExpectTaken` tells the host compiler the branch is usually taken, `kExpectNotTaken` that it
// usually is not.
template <bool kExpectTaken, typename E, bool kExpectNotTaken = false>
[[gnu::always_inline]] inline u32 conditional_branch(const E& e, u32 i) {
  const bool taken = branch_taken(e, i);
  const bool way = kExpectTaken ? __builtin_expect(taken, 1) : kExpectNotTaken ? __builtin_expect(taken, 0) : taken;
  const u32 target = way ? (aa(i) ? 0 : e.cia) + bd(i) : e.cia + 4;
  if (lk(i)) e.s->lr = e.cia + 4;
  return target;
}
SABLON_SEMANTICS(op_bc) { return conditional_branch<false>(e, i); }
// bc as a translated page's loop branch back to its head (the same answer, with the way round expected).
SABLON_SEMANTICS(op_bc_back) { return conditional_branch<true>(e, i); }
// bc as a translated page's way out of an inner loop into the loop around it (the way round expected).
SABLON_SEMANTICS(op_bc_out) { return conditional_branch<false, E, true>(e, i); }
SABLON_SEMANTICS(op_bclr) {
  const u32 target = branch_taken(e, i) ? (e.s->lr & ~3u) : e.cia + 4;
  if (lk(i)) e.s->lr = e.cia + 4;
  return target;
}
// bcctr never decrements CTR (that form is invalid); it tests the condition only.
SABLON_SEMANTICS(op_bcctr) {
  CPUState* s = e.s;
  const u32 options = bo(i);
  const bool taken = (options & kBoIgnoreCondition) || e.cr_bit(bi(i)) == ((options & kBoConditionTrue) != 0);
  const u32 target = taken ? (e.ctr() & ~3u) : e.cia + 4;
  if (lk(i)) s->lr = e.cia + 4;
  return target;
}

template <typename E, typename F>
[[gnu::always_inline]] inline u32 cr_logic(const E& e, u32 i, F f) {
  const bool value = f(e.cr_bit(crba(i)), e.cr_bit(crbb(i)));
  const u32 field = e.cr_field(crbd(i) / 4);
  const u32 bit = 8u >> (crbd(i) % 4);
  e.set_cr_field(crbd(i) / 4, value ? (field | bit) : (field & ~bit));
  return next(e.cia);
}
SABLON_SEMANTICS(op_crand) {
  return cr_logic(e, i, [](bool a, bool b) { return a && b; });
}
SABLON_SEMANTICS(op_crandc) {
  return cr_logic(e, i, [](bool a, bool b) { return a && !b; });
}
SABLON_SEMANTICS(op_creqv) {
  return cr_logic(e, i, [](bool a, bool b) { return a == b; });
}
SABLON_SEMANTICS(op_crnand) {
  return cr_logic(e, i, [](bool a, bool b) { return !(a && b); });
}
SABLON_SEMANTICS(op_crnor) {
  return cr_logic(e, i, [](bool a, bool b) { return !(a || b); });
}
SABLON_SEMANTICS(op_cror) {
  return cr_logic(e, i, [](bool a, bool b) { return a || b; });
}
SABLON_SEMANTICS(op_crorc) {
  return cr_logic(e, i, [](bool a, bool b) { return a || !b; });
}
SABLON_SEMANTICS(op_crxor) {
  return cr_logic(e, i, [](bool a, bool b) { return a != b; });
}

SABLON_SEMANTICS(op_mcrf) {
  e.set_cr_field(crfd(i), e.cr_field(crfs(i)));
  return next(e.cia);
}
SABLON_SEMANTICS(op_mcrxr) {
  const u32 xer = e.xer();
  e.set_cr_field(crfd(i), xer >> 28);
  e.set_xer(xer & 0x0FFFFFFF);
  return next(e.cia);
}
SABLON_SEMANTICS(op_mfcr) {
  e.gpr(rd(i)) = e.cr();
  return next(e.cia);
}
SABLON_SEMANTICS(op_mtcrf) {
  u32 mask = 0;
  for (u32 field = 0; field < 8; ++field) {
    if (crm(i) & (0x80u >> field)) mask |= 0xF0000000u >> (4 * field);
  }
  e.set_cr((e.cr() & ~mask) | (e.gpr(rs(i)) & mask));
  return next(e.cia);
}

}  // namespace sablon::isa
