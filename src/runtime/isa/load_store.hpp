// Integer and floating-point loads and stores in every addressing form, with update, byte-reversed,
// multiple, string and reservation forms.
#pragma once

#include <bit>

#include "runtime/isa/access.hpp"
#include "runtime/isa/common.hpp"
#include "runtime/isa/float_format.hpp"
#include "runtime/native_code.hpp"
#include "runtime/reservation.hpp"

namespace sablon::isa {

template <typename E>
[[gnu::always_inline]] inline u32 ea_d(const E& e, u32 i) {
  return (ra(i) ? e.gpr(ra(i)) : 0) + simm(i);
}
template <typename E>
[[gnu::always_inline]] inline u32 ea_x(const E& e, u32 i) {
  return (ra(i) ? e.gpr(ra(i)) : 0) + e.gpr(rb(i));
}
template <typename E>
[[gnu::always_inline]] inline u32 ea_du(const E& e, u32 i) {
  return e.gpr(ra(i)) + simm(i);
}
template <typename E>
[[gnu::always_inline]] inline u32 ea_xu(const E& e, u32 i) {
  return e.gpr(ra(i)) + e.gpr(rb(i));
}

enum class Form { kD, kDU, kX, kXU };
template <Form F, typename E>
[[gnu::always_inline]] inline u32 effective(const E& e, u32 i) {
  if constexpr (F == Form::kD) return ea_d(e, i);
  if constexpr (F == Form::kDU) return ea_du(e, i);
  if constexpr (F == Form::kX) return ea_x(e, i);
  return ea_xu(e, i);
}
template <Form F>
constexpr bool kUpdates = F == Form::kDU || F == Form::kXU;
// The address as the accesses take it: register and displacement apart (see Displaced). An X-form's
// register that holds a value known as the page is compiled (rA as 0, or a constant loaded just before,
// as for a byte-reversed access to a double word's second half) stands as the displacement.
[[gnu::always_inline]] inline Displaced indexed(u32 a, u32 b) {
  if (__builtin_constant_p(a)) return {b, a};
  return {a, b};
}
template <Form F, typename E>
[[gnu::always_inline]] inline Displaced address(const E& e, u32 i) {
  if constexpr (F == Form::kD) return Displaced{ra(i) ? e.gpr(ra(i)) : 0, simm(i)};
  if constexpr (F == Form::kDU) return Displaced{e.gpr(ra(i)), simm(i)};
  if constexpr (F == Form::kX) return indexed(ra(i) ? e.gpr(ra(i)) : 0, e.gpr(rb(i)));
  if constexpr (F == Form::kXU) return indexed(e.gpr(ra(i)), e.gpr(rb(i)));
}

// The address of an integer access as a page makes it. The indexed forms with update (lwzux and the like)
// make the sum first, which rA takes afterwards, and the access at it with no displacement: the access then
// reads the register that becomes the new rA. Taken apart, the sum went to the access as an operand that the
// access is said to change (see load_through_fault_range), and the compiler copied it to keep it for rA. The
// indexed word accesses (lwzx, stwx) do the same, where no register holds a constant: the sum that one of
// them makes often serves an add beside it and an access to the other half of a double word or a store
// back to the same word, and each access's own changed operand would want a copy of its own. (The byte and
// halfword forms, and the D-forms with update, keep theirs: made first, their sums cost more elsewhere than
// they save, in the loops of the compression and PNG workloads.)
template <Form F, u32 Width, typename E>
[[gnu::always_inline]] inline auto integer_address(const E& e, u32 i) {
  if constexpr (F == Form::kXU) {
    return Displaced{effective<F>(e, i), 0};
  } else if constexpr (F == Form::kX && Width == 4) {
    const Displaced a = address<F>(e, i);
    if (folds(a)) return a;
    return Displaced{a.ea(), 0};
  } else {
    return address<F>(e, i);
  }
}

// Integer loads: rD = extend(memory); update forms write the address to rA afterwards.
template <Form F, u32 Width, bool Algebraic, typename E>
[[gnu::always_inline]] inline u32 load_integer(const E& e, u32 i) {
  const auto ea = integer_address<F, Width>(e, i);
  u32 value;
  if constexpr (Width == 1) {
    value = read8(e, ea);
  } else if constexpr (Width == 2) {
    value = read16(e, ea);
    if constexpr (Algebraic) value = static_cast<u32>(static_cast<s32>(static_cast<s16>(value)));
  } else {
    value = read32(e, ea);
  }
  e.gpr(rd(i)) = value;
  if constexpr (kUpdates<F>) e.gpr(ra(i)) = ea.ea();
  return next(e.cia);
}

template <Form F, u32 Width, typename E>
[[gnu::always_inline]] inline u32 store_integer(const E& e, u32 i) {
  const auto ea = integer_address<F, Width>(e, i);
  const u32 value = e.gpr(rs(i));
  if constexpr (Width == 1) write_sized(e, ea, static_cast<u8>(value));
  if constexpr (Width == 2) write_sized(e, ea, static_cast<u16>(value));
  if constexpr (Width == 4) write_sized(e, ea, value);
  if constexpr (kUpdates<F>) e.gpr(ra(i)) = ea.ea();
  return next(e.cia);
}

SABLON_SEMANTICS(op_lwz) { return load_integer<Form::kD, 4, false>(e, i); }
SABLON_SEMANTICS(op_lwzu) { return load_integer<Form::kDU, 4, false>(e, i); }
SABLON_SEMANTICS(op_lwzx) { return load_integer<Form::kX, 4, false>(e, i); }
SABLON_SEMANTICS(op_lwzux) { return load_integer<Form::kXU, 4, false>(e, i); }
SABLON_SEMANTICS(op_lbz) { return load_integer<Form::kD, 1, false>(e, i); }
SABLON_SEMANTICS(op_lbzu) { return load_integer<Form::kDU, 1, false>(e, i); }
SABLON_SEMANTICS(op_lbzx) { return load_integer<Form::kX, 1, false>(e, i); }
SABLON_SEMANTICS(op_lbzux) { return load_integer<Form::kXU, 1, false>(e, i); }
SABLON_SEMANTICS(op_lhz) { return load_integer<Form::kD, 2, false>(e, i); }
SABLON_SEMANTICS(op_lhzu) { return load_integer<Form::kDU, 2, false>(e, i); }
SABLON_SEMANTICS(op_lhzx) { return load_integer<Form::kX, 2, false>(e, i); }
SABLON_SEMANTICS(op_lhzux) { return load_integer<Form::kXU, 2, false>(e, i); }
SABLON_SEMANTICS(op_lha) { return load_integer<Form::kD, 2, true>(e, i); }
SABLON_SEMANTICS(op_lhau) { return load_integer<Form::kDU, 2, true>(e, i); }
SABLON_SEMANTICS(op_lhax) { return load_integer<Form::kX, 2, true>(e, i); }
SABLON_SEMANTICS(op_lhaux) { return load_integer<Form::kXU, 2, true>(e, i); }
SABLON_SEMANTICS(op_stw) { return store_integer<Form::kD, 4>(e, i); }
SABLON_SEMANTICS(op_stwu) { return store_integer<Form::kDU, 4>(e, i); }
SABLON_SEMANTICS(op_stwx) { return store_integer<Form::kX, 4>(e, i); }
SABLON_SEMANTICS(op_stwux) { return store_integer<Form::kXU, 4>(e, i); }
SABLON_SEMANTICS(op_stb) { return store_integer<Form::kD, 1>(e, i); }
SABLON_SEMANTICS(op_stbu) { return store_integer<Form::kDU, 1>(e, i); }
SABLON_SEMANTICS(op_stbx) { return store_integer<Form::kX, 1>(e, i); }
SABLON_SEMANTICS(op_stbux) { return store_integer<Form::kXU, 1>(e, i); }
SABLON_SEMANTICS(op_sth) { return store_integer<Form::kD, 2>(e, i); }
SABLON_SEMANTICS(op_sthu) { return store_integer<Form::kDU, 2>(e, i); }
SABLON_SEMANTICS(op_sthx) { return store_integer<Form::kX, 2>(e, i); }
SABLON_SEMANTICS(op_sthux) { return store_integer<Form::kXU, 2>(e, i); }

SABLON_SEMANTICS(op_lwbrx) {
  e.gpr(rd(i)) = __builtin_bswap32(read32(e, address<Form::kX>(e, i)));
  return next(e.cia);
}
SABLON_SEMANTICS(op_lhbrx) {
  e.gpr(rd(i)) = __builtin_bswap16(read16(e, address<Form::kX>(e, i)));
  return next(e.cia);
}
SABLON_SEMANTICS(op_stwbrx) {
  write_reversed(e, address<Form::kX>(e, i), e.gpr(rs(i)));
  return next(e.cia);
}
SABLON_SEMANTICS(op_sthbrx) {
  write_reversed(e, address<Form::kX>(e, i), static_cast<u16>(e.gpr(rs(i))));
  return next(e.cia);
}

// (Out of line with only the state, as raise_program.)
[[gnu::noinline, gnu::cold]] inline u32 alignment_at(CPUState* s, u32 cia, u32 ea, u32 i) {
  gcn_raise_alignment(s, cia, ea, i);
  return s->pc;
}
template <typename E>
[[gnu::always_inline]] inline u32 alignment(const E& e, u32 ea, u32 i) {
  e.sync();
  return alignment_at(e.s, e.cia, ea, i);
}

// lmw and stmw need a word-aligned address on this processor.
SABLON_SEMANTICS(op_lmw) {
  u32 ea = ea_d(e, i);
  if (ea & 3) return alignment(e, ea, i);
  for (u32 r = rd(i); r < 32; ++r, ea += 4) e.s->gpr[r] = read32(e, ea);
  return next(e.cia);
}
SABLON_SEMANTICS(op_stmw) {
  u32 ea = ea_d(e, i);
  if (ea & 3) return alignment(e, ea, i);
  for (u32 r = rs(i); r < 32; ++r, ea += 4) write32(e, ea, e.s->gpr[r]);
  return next(e.cia);
}

// String loads fill registers from rD on, four bytes each, wrapping from r31 to r0; the last register's
// unfilled low bytes become zero.
template <typename E>
[[gnu::always_inline]] inline u32 load_string(const E& e, u32 i, u32 ea, u32 count) {
  u32 r = rd(i);
  for (u32 n = 0; n < count; ++n) {
    const u32 shift = 24 - 8 * (n & 3);
    if ((n & 3) == 0) e.s->gpr[r] = 0;
    e.s->gpr[r] |= u32{read8(e, ea + n)} << shift;
    if ((n & 3) == 3) r = (r + 1) & 31;
  }
  return next(e.cia);
}
template <typename E>
[[gnu::always_inline]] inline u32 store_string(const E& e, u32 i, u32 ea, u32 count) {
  u32 r = rs(i);
  for (u32 n = 0; n < count; ++n) {
    write8(e, ea + n, static_cast<u8>(e.s->gpr[r] >> (24 - 8 * (n & 3))));
    if ((n & 3) == 3) r = (r + 1) & 31;
  }
  return next(e.cia);
}
SABLON_SEMANTICS(op_lswi) { return load_string(e, i, ra(i) ? e.gpr(ra(i)) : 0, nb(i) == 0 ? 32 : nb(i)); }
SABLON_SEMANTICS(op_lswx) { return load_string(e, i, ea_x(e, i), e.s->xer & 0x7F); }
SABLON_SEMANTICS(op_stswi) { return store_string(e, i, ra(i) ? e.gpr(ra(i)) : 0, nb(i) == 0 ? 32 : nb(i)); }
SABLON_SEMANTICS(op_stswx) { return store_string(e, i, ea_x(e, i), e.s->xer & 0x7F); }

SABLON_SEMANTICS(op_lwarx) {
  CPUState* s = e.s;
  const u32 ea = ea_x(e, i);
  if (ea & 3) return alignment(e, ea, i);
  const u32 value = read32(e, ea);
  e.gpr(rd(i)) = value;
  runtime::reservation_take(s, ea);
  return next(e.cia);
}
SABLON_SEMANTICS(op_stwcx_rc) {
  CPUState* s = e.s;
  const u32 ea = ea_x(e, i);
  if (ea & 3) return alignment(e, ea, i);
  const bool reserved = s->reserve_valid && s->reserve_address == (ea & ~31u);
  runtime::reservation_end(s);
  if (reserved) write32(e, ea, e.gpr(rs(i)));
  e.set_cr_field(0, (reserved ? kCrEq : 0) | ((s->xer >> 31) & 1));
  return next(e.cia);
}

// External control: a DSI unless EAR enables it, then an ordinary word access.
inline constexpr u32 kEarEnable = 0x80000000;
[[gnu::noinline, gnu::cold]] inline u32 external_control_refused_at(CPUState* s, u32 cia, u32 ea, bool store) {
  gcn_raise_dsi(s, cia, ea, store);
  s->dsisr = 0x00100000 | (store ? 0x02000000 : 0);
  return s->pc;
}
template <typename E>
[[gnu::always_inline]] inline u32 external_control_refused(const E& e, u32 ea, bool store) {
  e.sync();
  return external_control_refused_at(e.s, e.cia, ea, store);
}
SABLON_SEMANTICS(op_eciwx) {
  const u32 ea = ea_x(e, i);
  if ((e.s->ear & kEarEnable) == 0) return external_control_refused(e, ea, false);
  if (ea & 3) return alignment(e, ea, i);
  e.gpr(rd(i)) = read32(e, ea);
  return next(e.cia);
}
SABLON_SEMANTICS(op_ecowx) {
  const u32 ea = ea_x(e, i);
  if ((e.s->ear & kEarEnable) == 0) return external_control_refused(e, ea, true);
  if (ea & 3) return alignment(e, ea, i);
  write32(e, ea, e.gpr(rs(i)));
  return next(e.cia);
}

// Floating-point loads and stores. Single loads fill both halves of the paired register.
template <typename E>
[[gnu::always_inline]] inline bool fp_unavailable(const E& e) {
  if (E::kFpKnownOn || (e.s->msr & kMsrFp) != 0) return false;
  e.sync();
  gcn_raise_fp_unavailable(e.s, e.cia);
  return true;
}

// Raises the floating-point unavailable exception and gives the address execution goes on at: out of line
// and called last, so that the instructions that test for it need no frame of their own for it.
[[gnu::noinline, gnu::cold]] inline u32 fp_unavailable_at(CPUState* s, u32 cia) {
  gcn_raise_fp_unavailable(s, cia);
  return s->pc;
}
template <typename E>
[[gnu::always_inline]] inline bool fp_enabled(const E& e) {
  return E::kFpKnownOn || (e.s->msr & kMsrFp) != 0;
}
// The exception is always left pending: saying so lets a page's code after the instruction meet only
// the way on which the state's floating-point registers are as the page last stored them.
template <typename E>
[[gnu::always_inline]] inline u32 fp_unavailable_exit(const E& e) {
  e.sync();
  const u32 vector = fp_unavailable_at(e.s, e.cia);
  if (e.s->pending_exceptions == 0) __builtin_unreachable();
  return vector;
}

// A double word as one host load, where a page knows that no store of its block before the load wrote a
// part of it (see read64_tested for why the two word loads serve otherwise): at a D-form's address through
// the fault range, else as read64.
template <typename E>
[[gnu::always_inline]] inline u64 read64_whole(const E& e, Displaced a) {
#if defined(__OPTIMIZE__)
  if constexpr (FaultingAccess<E>) {
    if (folds(a)) {
      u64 v;
      const u64 offset = a.base;
      asm volatile goto(SABLON_ACCESS_SITE("movq %c[d](%[base],%[offset]), %[v]")
                        : [v] "=r"(v)
                        : [offset] "r"(offset), [base] "r"(e.fault_range()), [d] "i"(host_displacement(a.displacement))
                        :
                        : slow);
      return byte_swap(v);
    slow:
      // (Rarely taken, as access.hpp's sites tell GCC.)
#if !defined(__clang__)
      __attribute__((cold));
#endif
      e.enter_slow_way();
      return read64_tested(e, a.ea());
    }
  }
#endif
  return read64(e, a);
}

template <Form F, bool Double, typename E, bool Whole = false>
[[gnu::always_inline]] inline u32 load_float(const E& e, u32 i) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  CPUState* s = e.s;
  const auto ea = address<F>(e, i);
  GcnFpr& fr = s->fpr[rd(i)];
  if constexpr (Double && Whole) {
    fr.ps0 = std::bit_cast<f64>(read64_whole(e, ea));
  } else if constexpr (Double) {
    fr.ps0 = std::bit_cast<f64>(read64(e, ea));
  } else {
    // (A page may owe the second half on the access's own way: on a slow way apart, it does not go on.)
    read32_then(e, ea, [&](u32 bits) __attribute__((always_inline)) {
      const f64 value = single_to_double(bits);
      fr.ps0 = value;
      if (!e.owes_half || e.slow_access) fr.ps1 = value;
    });
  }
  if constexpr (kUpdates<F>) e.gpr(ra(i)) = ea.ea();
  return next(e.cia);
}
template <Form F, bool Double, typename E>
[[gnu::always_inline]] inline u32 store_float(const E& e, u32 i) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  CPUState* s = e.s;
  const auto ea = address<F>(e, i);
  const f64 value = s->fpr[rs(i)].ps0;
  if constexpr (Double) {
    write_sized(e, ea, std::bit_cast<u64>(value));
  } else {
    write_sized(e, ea, double_to_single(value));
  }
  if constexpr (kUpdates<F>) e.gpr(ra(i)) = ea.ea();
  return next(e.cia);
}
SABLON_SEMANTICS(op_lfs) { return load_float<Form::kD, false>(e, i); }
SABLON_SEMANTICS(op_lfsu) { return load_float<Form::kDU, false>(e, i); }
SABLON_SEMANTICS(op_lfsx) { return load_float<Form::kX, false>(e, i); }
SABLON_SEMANTICS(op_lfsux) { return load_float<Form::kXU, false>(e, i); }
SABLON_SEMANTICS(op_lfd) { return load_float<Form::kD, true>(e, i); }
SABLON_SEMANTICS(op_lfdu) { return load_float<Form::kDU, true>(e, i); }
SABLON_SEMANTICS(op_lfdx) { return load_float<Form::kX, true>(e, i); }
SABLON_SEMANTICS(op_lfdux) { return load_float<Form::kXU, true>(e, i); }
// lfd and lfdu where a page loads the double word whole (see read64_whole).
SABLON_SEMANTICS(op_lfd_whole) { return load_float<Form::kD, true, E, true>(e, i); }
SABLON_SEMANTICS(op_lfdu_whole) { return load_float<Form::kDU, true, E, true>(e, i); }
SABLON_SEMANTICS(op_stfs) { return store_float<Form::kD, false>(e, i); }
SABLON_SEMANTICS(op_stfsu) { return store_float<Form::kDU, false>(e, i); }
SABLON_SEMANTICS(op_stfsx) { return store_float<Form::kX, false>(e, i); }
SABLON_SEMANTICS(op_stfsux) { return store_float<Form::kXU, false>(e, i); }
SABLON_SEMANTICS(op_stfd) { return store_float<Form::kD, true>(e, i); }
SABLON_SEMANTICS(op_stfdu) { return store_float<Form::kDU, true>(e, i); }
SABLON_SEMANTICS(op_stfdx) { return store_float<Form::kX, true>(e, i); }
SABLON_SEMANTICS(op_stfdux) { return store_float<Form::kXU, true>(e, i); }
SABLON_SEMANTICS(op_stfiwx) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  write32(e, ea_x(e, i), static_cast<u32>(std::bit_cast<u64>(e.s->fpr[rs(i)].ps0)));
  return next(e.cia);
}

}  // namespace sablon::isa
