// Floating-point arithmetic, rounding, conversion, compare, move and FPSCR instructions.
#pragma once

#include <bit>

#include "runtime/fpu.hpp"
#include "runtime/isa/common.hpp"
#include "runtime/isa/load_store.hpp"

namespace sablon::isa {

using runtime::fpu::Op;

// CR1 takes FX, FEX, VX and OX on the record forms.
[[gnu::always_inline]] inline void set_cr1(CPUState* s) { s->cr = (s->cr & 0xF0FFFFFF) | ((s->fpscr >> 28) << 24); }

// Ends an FPSCR-changing instruction: summaries, the enabled exception, CR1.
template <typename E>
[[gnu::always_inline]] inline u32 fp_done(const E& e, u32 i, u32 before) {
  if (runtime::fpu::finish(e.s, before)) return raise_program(e, kGcnProgramFloatingPoint);
  if (rc(i)) set_cr1(e.s);
  return next(e.cia);
}

// Writes an arithmetic result (single results fill both halves) and its class.
template <bool Single, typename E>
[[gnu::always_inline]] inline void fp_write(const E& e, u32 i, f64 value) {
  CPUState* s = e.s;
  s->fpr[rd(i)].ps0 = value;
  if constexpr (Single) s->fpr[rd(i)].ps1 = value;
  runtime::fpu::set_result_class(s, value, Single);
}
// The same for a result that may be withheld (an enabled exception), then the instruction's end.
template <bool Single, typename E>
[[gnu::always_inline]] inline u32 fp_result(const E& e, u32 i, u32 before, const runtime::fpu::Result& r) {
  if (r.write) fp_write<Single>(e, i, r.value);
  return fp_done(e, i, before);
}

// frC as the general path takes it: only products read it, and `RoundsC` (a single-precision product)
// rounds its mantissa to 24 bits first, as this processor does.
template <Op O, bool RoundsC>
[[gnu::always_inline]] inline f64 general_c(f64 c) {
  if constexpr (!runtime::fpu::is_product(O)) return 0.0;
  return RoundsC ? runtime::fpu::round_product_operand(c) : c;
}

// An instruction past the common case, out of line so that the common case needs no frame (in the
// interpreter) and stays small (in a page). The state must be current: it runs as interpreted. The
// operands are read again here, so that a page need not keep them across its call of the common case.
template <Op O, bool Single, bool RoundsC>
[[gnu::noinline]] u32 fp_arithmetic_general(CPUState* s, u32 cia, u32 i) {
  const GcnFpr* f = s->fpr;
  const f64 a = f[ra(i)].ps0, b = f[rb(i)].ps0, c = general_c<O, RoundsC>(f[rc_field(i)].ps0);
  const u32 before = s->fpscr;
  const runtime::fpu::Result r = runtime::fpu::arithmetic(s, O, a, b, c, Single);
  return fp_result<Single>(InterpreterEnv{s, cia}, i, before, r);
}

// frD = frA op frB (products frA * frC), in double or single precision. `RoundsC`: a single-precision
// product, whose frC this processor rounds to 24 bits first; the common case needs no rounding, as its
// operands are singles already.
template <Op O, bool Single, bool RoundsC = false, typename E>
[[gnu::always_inline]] inline u32 fp_arithmetic(const E& e, u32 i) {
  CPUState* s = e.s;
  const GcnFpr* f = s->fpr;
  const f64 a = f[ra(i)].ps0, b = f[rb(i)].ps0, c = f[rc_field(i)].ps0;
  if constexpr (E::kInlineArithmetic) {
    if (f64 quick; runtime::fpu::fast_arithmetic<O, Single>(s, a, b, c, quick)) {
      s->fpr[rd(i)].ps0 = quick;
      if constexpr (Single) s->fpr[rd(i)].ps1 = quick;
      if (rc(i)) set_cr1(s);
      return next(e.cia);
    }
  } else {
    // The common case out of line, away from the page's integer code; what it gives back is stored
    // here, where the next instructions find it.
    if (f64 value; runtime::fpu::page_common<O, Single>(s->fpscr, a, b, c, value)) {
      s->fpr[rd(i)].ps0 = value;
      if constexpr (Single) s->fpr[rd(i)].ps1 = value;
      if (rc(i)) set_cr1(s);
      return next(e.cia);
    }
  }
  // Past the common case the instruction may raise an exception.
  e.sync();
  return fp_arithmetic_general<O, Single, RoundsC>(s, e.cia, i);
}

#define SABLON_FP_ARITHMETIC(name, op, single)         \
  SABLON_SEMANTICS(name) {                             \
    if (!fp_enabled(e)) return fp_unavailable_exit(e); \
    return fp_arithmetic<op, single>(e, i);            \
  }

SABLON_FP_ARITHMETIC(op_fadd, Op::kAdd, false)
SABLON_FP_ARITHMETIC(op_fsub, Op::kSub, false)
SABLON_FP_ARITHMETIC(op_fmul, Op::kMul, false)
SABLON_FP_ARITHMETIC(op_fdiv, Op::kDiv, false)
SABLON_FP_ARITHMETIC(op_fmadd, Op::kMulAdd, false)
SABLON_FP_ARITHMETIC(op_fmsub, Op::kMulSub, false)
SABLON_FP_ARITHMETIC(op_fnmadd, Op::kNegMulAdd, false)
SABLON_FP_ARITHMETIC(op_fnmsub, Op::kNegMulSub, false)
SABLON_FP_ARITHMETIC(op_frsqrte, Op::kRsqrt, false)
SABLON_FP_ARITHMETIC(op_fadds, Op::kAdd, true)
SABLON_FP_ARITHMETIC(op_fsubs, Op::kSub, true)
SABLON_FP_ARITHMETIC(op_fdivs, Op::kDiv, true)
SABLON_FP_ARITHMETIC(op_fres, Op::kReciprocal, true)

// Single-precision products round frC's mantissa to 24 bits first.
#define SABLON_FP_PRODUCT_SINGLE(name, op)             \
  SABLON_SEMANTICS(name) {                             \
    if (!fp_enabled(e)) return fp_unavailable_exit(e); \
    return fp_arithmetic<op, true, true>(e, i);        \
  }
SABLON_FP_PRODUCT_SINGLE(op_fmuls, Op::kMul)
SABLON_FP_PRODUCT_SINGLE(op_fmadds, Op::kMulAdd)
SABLON_FP_PRODUCT_SINGLE(op_fmsubs, Op::kMulSub)
SABLON_FP_PRODUCT_SINGLE(op_fnmadds, Op::kNegMulAdd)
SABLON_FP_PRODUCT_SINGLE(op_fnmsubs, Op::kNegMulSub)

#undef SABLON_FP_ARITHMETIC
#undef SABLON_FP_PRODUCT_SINGLE

SABLON_SEMANTICS(op_frsp) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  CPUState* s = e.s;
  const u32 before = s->fpscr;
  const runtime::fpu::Result r = runtime::fpu::round_to_single(s, s->fpr[rb(i)].ps0);
  if (r.write) {
    s->fpr[rd(i)].ps0 = r.value;
    runtime::fpu::set_result_class(s, r.value, true);
  }
  return fp_done(e, i, before);
}

template <bool TowardZero, typename E>
[[gnu::always_inline]] inline u32 convert_to_integer(const E& e, u32 i) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  CPUState* s = e.s;
  const u32 before = s->fpscr;
  const runtime::fpu::Result r = runtime::fpu::to_integer(s, s->fpr[rb(i)].ps0, TowardZero);
  if (r.write) {
    s->fpr[rd(i)].ps0 = r.value;
  }
  // FPRF is undefined here and keeps its value.
  return fp_done(e, i, before);
}
SABLON_SEMANTICS(op_fctiw) { return convert_to_integer<false>(e, i); }
SABLON_SEMANTICS(op_fctiwz) { return convert_to_integer<true>(e, i); }

template <bool Ordered, typename E>
[[gnu::always_inline]] inline u32 fp_compare(const E& e, u32 i) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  CPUState* s = e.s;
  const u32 before = s->fpscr;
  gcn_set_cr_field(s, crfd(i), runtime::fpu::compare(s, s->fpr[ra(i)].ps0, s->fpr[rb(i)].ps0, Ordered));
  if (runtime::fpu::finish(s, before)) return raise_program(e, kGcnProgramFloatingPoint);
  return next(e.cia);
}
SABLON_SEMANTICS(op_fcmpu) { return fp_compare<false>(e, i); }
SABLON_SEMANTICS(op_fcmpo) { return fp_compare<true>(e, i); }

// Moves work on the bits and leave the FPSCR alone (the record forms copy it to CR1).
inline constexpr u64 kSignBit = 1ull << 63;
template <typename E, typename F>
[[gnu::always_inline]] inline u32 fp_move(const E& e, u32 i, F f) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  CPUState* s = e.s;
  s->fpr[rd(i)].ps0 = std::bit_cast<f64>(f(std::bit_cast<u64>(s->fpr[rb(i)].ps0)));
  if (rc(i)) set_cr1(s);
  return next(e.cia);
}
SABLON_SEMANTICS(op_fmr) {
  return fp_move(e, i, [](u64 b) { return b; });
}
SABLON_SEMANTICS(op_fneg) {
  return fp_move(e, i, [](u64 b) { return b ^ kSignBit; });
}
SABLON_SEMANTICS(op_fabs) {
  return fp_move(e, i, [](u64 b) { return b & ~kSignBit; });
}
SABLON_SEMANTICS(op_fnabs) {
  return fp_move(e, i, [](u64 b) { return b | kSignBit; });
}

SABLON_SEMANTICS(op_fsel) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  CPUState* s = e.s;
  const f64 a = s->fpr[ra(i)].ps0;
  s->fpr[rd(i)].ps0 = a >= 0.0 ? s->fpr[rc_field(i)].ps0 : s->fpr[rb(i)].ps0;
  if (rc(i)) set_cr1(s);
  return next(e.cia);
}

// FPSCR moves. FEX and VX are summaries and cannot be written directly.
inline constexpr u32 kFpscrSummaries = kFpscrFex | kFpscrVx;
template <typename E>
[[gnu::always_inline]] inline u32 fpscr_write(const E& e, u32 i, u32 mask, u32 value) {
  CPUState* s = e.s;
  const u32 before = s->fpscr;
  const u32 writable = mask & ~kFpscrSummaries;
  s->fpscr = (s->fpscr & ~writable) | (value & writable);
  // Setting an exception bit sets FX as well, except where the move writes FX itself: then FX is the
  // value moved, even when OX or another exception bit goes from 0 to 1 with it.
  bool trap = runtime::fpu::finish(s, before);
  s->fpscr = (s->fpscr & ~(mask & kFpscrFx)) | (value & mask & kFpscrFx);
  // A move that enables an exception whose bit is already set raises it too: FEX goes from 0 to 1.
  trap |= (s->fpscr & ~before & kFpscrFex) != 0 && (s->msr & (kMsrFe0 | kMsrFe1)) != 0;
  if (trap) return raise_program(e, kGcnProgramFloatingPoint);
  if (rc(i)) set_cr1(s);
  return next(e.cia);
}
SABLON_SEMANTICS(op_mtfsf) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  u32 mask = 0;
  for (u32 field = 0; field < 8; ++field) {
    if (fm(i) & (0x80u >> field)) mask |= 0xF0000000u >> (4 * field);
  }
  return fpscr_write(e, i, mask, static_cast<u32>(std::bit_cast<u64>(e.s->fpr[rb(i)].ps0)));
}
SABLON_SEMANTICS(op_mtfsfi) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  const u32 shift = 28 - 4 * crfd(i);
  return fpscr_write(e, i, 0xFu << shift, ((i >> 12) & 0xF) << shift);
}
SABLON_SEMANTICS(op_mtfsb0) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  return fpscr_write(e, i, 1u << (31 - crbd(i)), 0);
}
SABLON_SEMANTICS(op_mtfsb1) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  const u32 bit = 1u << (31 - crbd(i));
  return fpscr_write(e, i, bit, bit);
}
SABLON_SEMANTICS(op_mffs) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  CPUState* s = e.s;
  s->fpr[rd(i)].ps0 = std::bit_cast<f64>(u64{s->fpscr});
  if (rc(i)) set_cr1(s);
  return next(e.cia);
}
SABLON_SEMANTICS(op_mcrfs) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  CPUState* s = e.s;
  const u32 shift = 28 - 4 * crfs(i);
  gcn_set_cr_field(s, crfd(i), s->fpscr >> shift);
  constexpr u32 kClearable = kFpscrFx | kFpscrOx | kFpscrUx | kFpscrZx | kFpscrXx | kFpscrVxAll;
  const u32 before = s->fpscr;
  s->fpscr &= ~(kClearable & (0xFu << shift));
  runtime::fpu::finish(s, before);
  return next(e.cia);
}

}  // namespace sablon::isa
