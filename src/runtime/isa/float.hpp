// Floating-point arithmetic, rounding, conversion, compare, move and FPSCR instructions.
#pragma once

#include <bit>

#include "runtime/fpu.hpp"
#include "runtime/isa/common.hpp"
#include "runtime/isa/load_store.hpp"

namespace sablon::isa {

using runtime::fpu::Op;

// CR1 takes FX, FEX, VX and OX on the record forms.
[[gnu::always_inline]] inline void set_cr1(CPUState* s, u32 fpscr) {
  s->cr = (s->cr & 0xF0FFFFFF) | ((fpscr >> 28) << 24);
}
[[gnu::always_inline]] inline void set_cr1(CPUState* s) { set_cr1(s, s->fpscr); }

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

// How an enabled floating-point exception leaves an instruction. The exception is always left pending,
// and saying so lets the compiler send this way straight to a page's exception exit: the page's code
// after the instruction then meets only ways that changed nothing of the state but the instruction's
// results, and it keeps those in registers rather than read them back.
template <typename E>
[[gnu::always_inline]] inline u32 raise_floating_point(const E& e) {
  e.sync();
  gcn_raise_program(e.s, e.cia, kGcnProgramFloatingPoint);
  if (e.s->pending_exceptions == 0) __builtin_unreachable();
  return e.s->pc;
}

// An arithmetic instruction past the common case as a page takes it: frD's new value (its old one where
// an enabled exception keeps the target), the FPSCR after the instruction, and whether frD is written and
// whether the instruction raises. It reads the state and changes none of it (the host's rounding mode and
// flags are as they were after it), so that a page needs to read nothing back after it.
struct FpOutcome {
  f64 value;
  u32 fpscr;
  u32 status;
};
inline constexpr u32 kFpWrites = 1;
inline constexpr u32 kFpRaises = 2;
template <Op O, bool Single, bool RoundsC>
[[gnu::noinline, gnu::pure]] FpOutcome fp_outcome(const CPUState* s, u32 i, u32 fpscr) {
  const GcnFpr* f = s->fpr;
  const f64 a = f[ra(i)].ps0, b = f[rb(i)].ps0, c = general_c<O, RoundsC>(f[rc_field(i)].ps0);
  const u32 before = fpscr;
  const runtime::fpu::Result r = runtime::fpu::arithmetic(fpscr, O, a, b, c, Single);
  f64 value = f[rd(i)].ps0;
  if (r.write) {
    value = r.value;
    runtime::fpu::set_result_class(fpscr, value, Single);
  }
  const bool raises = runtime::fpu::finish(fpscr, s->msr, before);
  return {value, fpscr, (r.write ? kFpWrites : 0) | (raises ? kFpRaises : 0)};
}

// The arithmetic whose common case a page runs in its own code, leaving the FPSCR pending: every
// single-precision operation but the estimate. Only where pages are optimised: unoptimised (the sanitizer
// builds), the common case in the line of every instruction takes the compiler much more memory for a page,
// and there every instruction calls it out of line.
#if defined(__OPTIMIZE__)
inline constexpr bool kPagesDeferFpscr = true;
#else
inline constexpr bool kPagesDeferFpscr = false;
#endif
template <Op O, bool Single>
inline constexpr bool kPageDefersFpscr = kPagesDeferFpscr && Single && O != Op::kReciprocal;
// Where a page may leave the FPSCR pending: in the common case's mode, and once XX (and so FX) is set, so
// that an inexact result changes neither and only the last instruction's FI, FR and class are left to set.
inline constexpr u32 kFpscrDeferring = runtime::fpu::kFpscrOutsideCommonCase | kFpscrXx | kFpscrFx;
inline constexpr u32 kFpscrDeferrable = kFpscrXx | kFpscrFx;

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
    // Past the common case the instruction may raise an exception.
    e.sync();
    return fp_arithmetic_general<O, Single, RoundsC>(s, e.cia, i);
  } else {
    u32& fpscr = e.fpscr();
    if constexpr (kPageDefersFpscr<O, Single>) {
      // The common case in the page's own code: it calls nothing and touches no memory but frD, so that the
      // floating-point values of one instruction meet the next in host registers, and the FPSCR is left
      // pending (PageEnv::pending), to be settled where something reads it. Once pending, the FPSCR stays
      // as the test found it until it is settled.
      if ((fpscr & kFpscrDeferring) == kFpscrDeferrable) [[likely]] {
        f64 value;
        if (u64 pending; runtime::fpu::single_common<O, !E::kOperandsHoldSingles, false, E::kAddendHoldsSingle>(
                a, b, c, value, pending)) [[likely]] {
          e.pending() = pending;
          s->fpr[rd(i)].ps0 = value;
          if (!e.owes_half) s->fpr[rd(i)].ps1 = value;
          // (CR1 takes FX, FEX, VX and OX, which no pending word changes.)
          if (rc(i)) set_cr1(s, fpscr);
          return next(e.cia);
        }
      }
      // Anything else goes to the interpreter (kRunsOnInterpreter) rather than join the page's code again:
      // the code after the instruction then meets only the common case, which leaves the FPSCR as the next
      // instruction's test found it and changes nothing but frD, so that a run's values stay in host
      // registers. An FPSCR outside the common case (a rounding mode other than to nearest, the non-IEEE
      // mode, an enabled exception) thus runs this arithmetic on the interpreter throughout.
      if constexpr (E::kMayRunOnInterpreter) {
        e.sync();
        return kRunsOnInterpreter;
      }
    }
    // (The ways that give frD's value join before it is stored, so that the compiler sees the one value each
    // holds: see below.)
    f64 value = 0;
    f64 upper = 0;
    bool exact = false;
    if constexpr (kPagesDeferFpscr && !Single && (O == Op::kAdd || O == Op::kSub)) {
      // An exact difference in the page's own code, in every mode of the FPSCR (see exact_difference). It
      // sets FI, FR and the class, all that a pending word would set (see PageEnv::pending), and so
      // replaces what is pending rather than settle it: where the FPSCR may be left pending, with a word of
      // its own (what comes next mostly sets them again), and otherwise at once.
      if (runtime::fpu::exact_difference<O>(a, b, fpscr, value)) [[likely]] {
        if ((fpscr & kFpscrDeferring) == kFpscrDeferrable) [[likely]] {
          e.pending() = runtime::fpu::exact_pending(value);
        } else {
          e.drop_pending_fpscr();
          fpscr = runtime::fpu::common_fpscr(fpscr, false, false, value);
        }
        upper = value;
        exact = true;
      }
    }
    // The common case out of line, away from the page's integer code, and past it the general path, also
    // out of line; both give back what the instruction leaves, and it is stored here, where the next
    // instructions find it without reading it back. The FPSCR is the page's local.
    if (!exact) {
      e.settle_fpscr();
      if (u32 after; runtime::fpu::page_common<O, Single>(fpscr, a, b, c, value, after)) [[likely]] {
        fpscr = after;
        upper = value;
      } else {
        const FpOutcome g = fp_outcome<O, Single, RoundsC>(s, i, fpscr);
        // A result withheld (an exception enabled that MSR does not take, or takes) keeps both halves of frD
        // as they were, and they may differ: where the page counts frD's second half owed after the
        // instruction (PageEnv::owes_half, which only an instruction whose answer the page tests may), the
        // interpreter runs it instead, as at the common case's other ways out, for nothing has changed yet.
        if constexpr (E::kTestsAnswer) {
          if (e.owes_half && (g.status & kFpWrites) == 0) {
            e.sync();
            return kRunsOnInterpreter;
          }
        }
        fpscr = g.fpscr;
        value = g.value;
        upper = (g.status & kFpWrites) != 0 ? value : second_half(e, rd(i));
        if ((g.status & kFpRaises) != 0) [[unlikely]] {
          s->fpr[rd(i)].ps0 = value;
          if constexpr (Single) s->fpr[rd(i)].ps1 = upper;
          return raise_floating_point(e);
        }
      }
    }
    // Stored once, after the two ways have joined, so that the compiler sees the one value each holds.
    s->fpr[rd(i)].ps0 = value;
    if constexpr (Single) s->fpr[rd(i)].ps1 = upper;
    if (rc(i)) set_cr1(s, fpscr);
    return next(e.cia);
  }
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

// The FPSCR as an instruction reaches it: the state's in the interpreter, in a page the page's local (or the
// state's, outside a run of arithmetic); and what is pending of it settled, where a page left it so.
template <typename E>
[[gnu::always_inline]] inline u32& fpscr_of(const E& e) {
  if constexpr (E::kInlineArithmetic) {
    return e.s->fpscr;
  } else {
    return e.fpscr();
  }
}
template <typename E>
[[gnu::always_inline]] inline void settle_fpscr_of(const E& e) {
  if constexpr (!E::kInlineArithmetic) e.settle_fpscr();
}

// frsp, fctiw and fctiwz: frB rounded or converted into frD's first half, in one call out of line that,
// like the general path of the arithmetic, reads the state and changes none of it.
enum class Rounding : u8 { kToSingle, kToInteger, kToIntegerTowardZero };
template <Rounding K>
[[gnu::noinline, gnu::pure]] FpOutcome fp_rounded(const CPUState* s, u32 i, u32 fpscr) {
  const u32 before = fpscr;
  const f64 operand = s->fpr[rb(i)].ps0;
  // The common cases first, without a call. frsp's sets FX itself where it sets XX, and with no exception
  // enabled it leaves nothing to finish.
  if constexpr (K == Rounding::kToSingle) {
    if (f64 quick; runtime::fpu::fast_round_to_single(fpscr, operand, quick)) return {quick, fpscr, kFpWrites};
  } else {
    if (u64 quick; runtime::fpu::fast_to_integer(fpscr, operand, K == Rounding::kToIntegerTowardZero, quick)) {
      const bool raises = runtime::fpu::finish(fpscr, s->msr, before);
      return {std::bit_cast<f64>(quick), fpscr, kFpWrites | (raises ? kFpRaises : 0)};
    }
  }
  const runtime::fpu::Result r = K == Rounding::kToSingle
                                     ? runtime::fpu::round_to_single(fpscr, operand)
                                     : runtime::fpu::to_integer(fpscr, operand, K == Rounding::kToIntegerTowardZero);
  f64 value = s->fpr[rd(i)].ps0;
  if (r.write) {
    value = r.value;
    // The conversions leave FPRF as it was: the architecture leaves it undefined there.
    if constexpr (K == Rounding::kToSingle) runtime::fpu::set_result_class(fpscr, value, true);
  }
  const bool raises = runtime::fpu::finish(fpscr, s->msr, before);
  return {value, fpscr, (r.write ? kFpWrites : 0) | (raises ? kFpRaises : 0)};
}
// In a page these keep the FPSCR in the page's local, as the arithmetic does, and frsp leaves its common
// case pending: its operand's bits serve as the pending word, as the exact result's do in single_common,
// and the page settles FI, FR and the class from them where something reads them.
template <Rounding K, typename E>
[[gnu::always_inline]] inline u32 fp_round(const E& e, u32 i) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  CPUState* s = e.s;
  u32& fpscr = fpscr_of(e);
  // frD's new value, stored once after the ways have joined, so that the compiler sees the one value each
  // holds and the instruction after takes it from a host register rather than reload it.
  f64 value = 0;
  bool common = false;
  if constexpr (K == Rounding::kToSingle && !E::kInlineArithmetic && kPagesDeferFpscr) {
    if ((fpscr & kFpscrDeferring) == kFpscrDeferrable) [[likely]] {
      const f64 operand = s->fpr[rb(i)].ps0;
      const f32 narrowed = static_cast<f32>(operand);
      // The range of the common case (see fast_round_to_single): a normal single of a biased exponent from 2
      // to 253, or a zero from a zero.
      const u32 magnitude = std::bit_cast<u32>(narrowed) << 1;
      const u64 pending = std::bit_cast<u64>(operand);
      // (One test of both, so that a run of zeros among other values costs no branch of its own.)
      if ((magnitude - (2u << 24) < (252u << 24)) | ((pending << 1) == 0)) [[likely]] {
        e.pending() = pending;
        value = static_cast<f64>(narrowed);
        common = true;
      }
    }
  }
  // The conversions' common case in the page's own code, as fast_to_integer has it (the deferring mode rounds
  // to nearest and has XX set): they set FI and FR and keep the class, so that what is pending needs settling
  // of its class only. (Written out here: with fast_to_integer on the FPSCR settled but for FI and FR before
  // its range test, the gradient noise of the guest-code benchmark ran 6 % slower.)
  if constexpr (K != Rounding::kToSingle && !E::kInlineArithmetic && kPagesDeferFpscr) {
    if ((fpscr & kFpscrDeferring) == kFpscrDeferrable) [[likely]] {
      const f64 operand = s->fpr[rb(i)].ps0;
      const s32 result =
          K == Rounding::kToInteger ? _mm_cvtsd_si32(_mm_set_sd(operand)) : _mm_cvttsd_si32(_mm_set_sd(operand));
      if (result != runtime::fpu::kHostIntegerIndefinite) [[likely]] {
        const f64 integral = result;
        // (Ordered operands: the quiet test of inequality alone, which takes no test of the parity flag.)
        const u32 inexact = __builtin_islessgreater(integral, operand) ? kFpscrFi : 0;
        // (Toward zero the magnitude never goes up.)
        const u32 up = K == Rounding::kToInteger && std::fabs(integral) > std::fabs(operand) ? kFpscrFr : 0;
        fpscr = (e.fpscr_but_fi_and_fr() & ~(kFpscrFi | kFpscrFr)) | inexact | up;
        e.drop_pending_fpscr();
        value = std::bit_cast<f64>(static_cast<u64>(s64{result}));
        common = true;
      }
    }
  }
  if (!common) {
    settle_fpscr_of(e);
    const FpOutcome r = fp_rounded<K>(s, i, fpscr);
    fpscr = r.fpscr;
    if ((r.status & kFpRaises) != 0) [[unlikely]] {
      s->fpr[rd(i)].ps0 = r.value;
      return raise_floating_point(e);
    }
    value = r.value;
  }
  s->fpr[rd(i)].ps0 = value;
  if (rc(i)) set_cr1(s, fpscr);
  return next(e.cia);
}
SABLON_SEMANTICS(op_frsp) { return fp_round<Rounding::kToSingle>(e, i); }
SABLON_SEMANTICS(op_fctiw) { return fp_round<Rounding::kToInteger>(e, i); }
SABLON_SEMANTICS(op_fctiwz) { return fp_round<Rounding::kToIntegerTowardZero>(e, i); }

// fcmpu and fcmpo, the same way: the FPSCR after the compare, the CR field and whether it raises.
struct Compared {
  u32 fpscr;
  u16 field;
  bool raises;
};
template <bool Ordered>
[[gnu::noinline, gnu::pure]] Compared fp_compared(const CPUState* s, u32 i, u32 fpscr) {
  const u32 before = fpscr;
  const u32 field = runtime::fpu::compare(fpscr, s->fpr[ra(i)].ps0, s->fpr[rb(i)].ps0, Ordered);
  const bool raises = runtime::fpu::finish(fpscr, s->msr, before);
  return {fpscr, static_cast<u16>(field), raises};
}
template <bool Ordered, typename E>
[[gnu::always_inline]] inline u32 fp_compare(const E& e, u32 i) {
  if (!fp_enabled(e)) return fp_unavailable_exit(e);
  CPUState* s = e.s;
  // In a page, the FPSCR of the page's local (see fp_round); FPCC is a part of the class that the pending
  // word sets, which every compare sets itself: what is pending is settled but for it.
  u32& fpscr = fpscr_of(e);
  if constexpr (!E::kInlineArithmetic && kPagesDeferFpscr) {
    fpscr = e.fpscr_but_fpcc();
    e.drop_pending_fpscr();
  }
  // Ordered operands, the usual case, in line: they set FPCC and nothing else.
  if (u32 order; runtime::fpu::compare_order(s->fpr[ra(i)].ps0, s->fpr[rb(i)].ps0, order)) [[likely]] {
    // (Less than is equal shifted by two, greater than by one.)
    static_assert(kCrLt == kCrEq << 2 && kCrGt == kCrEq << 1);
    const u32 field = kCrEq << order;
    fpscr = (fpscr & ~kFpscrFpcc) | (field << 12);
    e.set_cr_field(crfd(i), field);
    return next(e.cia);
  }
  const Compared r = fp_compared<Ordered>(s, i, fpscr);
  fpscr = r.fpscr;
  e.set_cr_field(crfd(i), r.field);
  if (r.raises) [[unlikely]] {
    return raise_floating_point(e);
  }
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
