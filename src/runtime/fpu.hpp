// The floating-point unit: IEEE arithmetic as this processor performs it, with every FPSCR effect
// (result class, rounding and inexact bits, the sticky exception bits and their summaries, enabled
// exceptions), the 750CL's own rounding of frC in single-precision products, and the conversions.
// The arithmetic runs on the host's SSE unit in the guest's rounding mode; NaN choice, invalid
// operations, tininess before rounding and single-precision rounding are done the guest's way here.
#pragma once

#include <bit>
#include <cmath>

#include "runtime/cpu_state.hpp"

// FPSCR bits.
inline constexpr u32 kFpscrFx = 1u << 31;
inline constexpr u32 kFpscrFex = 1u << 30;
inline constexpr u32 kFpscrVx = 1u << 29;
inline constexpr u32 kFpscrOx = 1u << 28;
inline constexpr u32 kFpscrUx = 1u << 27;
inline constexpr u32 kFpscrZx = 1u << 26;
inline constexpr u32 kFpscrXx = 1u << 25;
inline constexpr u32 kFpscrVxSnan = 1u << 24;
inline constexpr u32 kFpscrVxIsi = 1u << 23;
inline constexpr u32 kFpscrVxIdi = 1u << 22;
inline constexpr u32 kFpscrVxZdz = 1u << 21;
inline constexpr u32 kFpscrVxImz = 1u << 20;
inline constexpr u32 kFpscrVxVc = 1u << 19;
inline constexpr u32 kFpscrFr = 1u << 18;
inline constexpr u32 kFpscrFi = 1u << 17;
inline constexpr u32 kFpscrFprf = 0x1Fu << 12;
inline constexpr u32 kFpscrFpcc = 0xFu << 12;
inline constexpr u32 kFpscrVxSoft = 1u << 10;
inline constexpr u32 kFpscrVxSqrt = 1u << 9;
inline constexpr u32 kFpscrVxCvi = 1u << 8;
inline constexpr u32 kFpscrVe = 1u << 7;
inline constexpr u32 kFpscrOe = 1u << 6;
inline constexpr u32 kFpscrUe = 1u << 5;
inline constexpr u32 kFpscrZe = 1u << 4;
inline constexpr u32 kFpscrXe = 1u << 3;
inline constexpr u32 kFpscrNi = 1u << 2;
inline constexpr u32 kFpscrRn = 0x3;
inline constexpr u32 kFpscrVxAll = kFpscrVxSnan | kFpscrVxIsi | kFpscrVxIdi | kFpscrVxZdz | kFpscrVxImz | kFpscrVxVc |
                                   kFpscrVxSoft | kFpscrVxSqrt | kFpscrVxCvi;

// Multiplies the first halves of frA and frC in single precision as this processor does (frC's
// mantissa rounded to 24 bits first) into the first half of frD, updating the FPSCR.
void ppc_fmuls(CPUState* cpu, u32 frd, u32 fra, u32 frc);
// Rounds the first half of frB to single precision into the first half of frD, honouring FPSCR[NI].
void ppc_frsp(CPUState* cpu, u32 frd, u32 frb);

namespace sablon::runtime::fpu {

enum class Op : u8 { kAdd, kSub, kMul, kDiv, kMulAdd, kMulSub, kNegMulAdd, kNegMulSub, kReciprocal, kRsqrt };

constexpr bool negates(Op op) { return op == Op::kNegMulAdd || op == Op::kNegMulSub; }
constexpr bool is_product(Op op) { return op == Op::kMul || op >= Op::kMulAdd; }

struct Result {
  f64 value;
  bool write;  // false when an enabled invalid or zero-divide exception keeps the target
};

// One arithmetic result: a op b (products are a * c, with b the addend), rounded to double or single.
// Updates the sticky bits and FI, FR; the caller sets the class and finishes the instruction.
Result arithmetic(CPUState* cpu, Op op, f64 a, f64 b, f64 c, bool single);
// a * c + b rounded once, in the guest rounding mode `mode`.
f64 fused(f64 a, f64 c, f64 b, u32 mode);

// frC as a single-precision product operand of this processor: its mantissa rounded to 24 bits.
[[gnu::always_inline]] inline f64 round_product_operand(f64 c) {
  const u64 b = std::bit_cast<u64>(c);
  if (((b >> 52) & 0x7FF) == 0x7FF || (b & 0x7FFFFFFFFFFFFFFFull) == 0) return c;
  return std::bit_cast<f64>((b + 0x0000000008000000ull) & 0xFFFFFFFFF0000000ull);
}
// Rounds to single precision with the FPSCR's mode and effects.
Result round_to_single(CPUState* cpu, f64 value);
// fctiw / fctiwz: the 32-bit integer in the low word.
Result to_integer(CPUState* cpu, f64 value, bool toward_zero);
// fcmpu / fcmpo: the four-bit comparison result (LT GT EQ UN), with FPCC and the invalid bits.
u32 compare(CPUState* cpu, f64 a, f64 b, bool ordered);

// The FPRF bits (class and sign) of a value, classed in the single format for single results.
[[gnu::always_inline]] inline u32 result_class(f64 value, bool single = false) {
  const u64 bits = std::bit_cast<u64>(value);
  const bool negative = (bits >> 63) != 0;
  // Normal numbers first: their biased exponent is neither 0 nor all ones.
  if (((bits >> 52) & 0x7FF) - 1 < 0x7FE) return negative ? 0x08 : 0x04;
  switch (std::fpclassify(value)) {
    case FP_NAN: return 0x11;
    case FP_INFINITE: return negative ? 0x09 : 0x05;
    case FP_ZERO: return negative ? 0x12 : 0x02;
    case FP_SUBNORMAL: return negative ? 0x18 : 0x14;
    default:
      // Single-precision results are classed as the double-format values they are held as, as the
      // reference model does.
      (void)single;
      return negative ? 0x08 : 0x04;
  }
}

[[gnu::always_inline]] inline void set_result_class(CPUState* cpu, f64 value, bool single = false) {
  cpu->fpscr = (cpu->fpscr & ~kFpscrFprf) | (result_class(value, single) << 12);
}

// Recomputes FX, FEX and VX after the instruction changed the exception bits from `before`. True when
// the instruction must raise the floating-point enabled program exception (MSR allows it).
[[gnu::always_inline]] inline bool finish(CPUState* cpu, u32 before) {
  constexpr u32 kExceptionBits = kFpscrOx | kFpscrUx | kFpscrZx | kFpscrXx | kFpscrVxAll;
  // VX, OX, UX, ZX and XX sit 22 bits above their enable bits VE, OE, UE, ZE and XE.
  constexpr u32 kEnableShift = 22;
  constexpr u32 kEnables = kFpscrVe | kFpscrOe | kFpscrUe | kFpscrZe | kFpscrXe;
  static_assert((kFpscrVx >> kEnableShift) == kFpscrVe && (kFpscrXx >> kEnableShift) == kFpscrXe);
  u32 f = cpu->fpscr;
  const u32 raised = f & ~before & kExceptionBits;
  f |= raised != 0 ? kFpscrFx : 0;
  f = (f & ~kFpscrVx) | ((f & kFpscrVxAll) != 0 ? kFpscrVx : 0);
  const bool enabled = ((f >> kEnableShift) & f & kEnables) != 0;
  f = (f & ~kFpscrFex) | (enabled ? kFpscrFex : 0);
  cpu->fpscr = f;
  return enabled && raised && (cpu->msr & (kMsrFe0 | kMsrFe1));
}

// `finish` after the common case below: no exception is enabled there and only XX can be newly set.
[[gnu::always_inline]] inline void finish_common(CPUState* cpu, u32 before) {
  u32 f = cpu->fpscr;
  f |= (f & ~before & kFpscrXx) != 0 ? kFpscrFx : 0;
  f = (f & ~(kFpscrVx | kFpscrFex)) | ((f & kFpscrVxAll) != 0 ? kFpscrVx : 0);
  cpu->fpscr = f;
}

// The common case in round-to-nearest with no exception enabled: ordinary operands whose result stays
// well inside the normal range. The host's default rounding gives the result, and an exact error term
// (the two-sum of an addition, the fused residue of a product or quotient) gives FI and FR, so that no
// rounding mode is switched and no host flag is read.
[[gnu::always_inline]] inline bool ordinary(f64 x) {
  const f64 m = std::fabs(x);
  return m == 0 || (m > 0x1p-400 && m < 0x1p400);
}
// Whether the used operands are all zeros or normal single-precision numbers held as doubles (the low
// 29 fraction bits clear, the exponent in the single range): the single-precision common case. Tested
// without branches, all operands at once.
template <bool UsesB, bool UsesC>
[[gnu::always_inline]] inline bool single_operands(f64 a, f64 b, f64 c) {
  constexpr u64 kBelowSingle = (u64{1} << 29) - 1;
  constexpr u32 kSmallestExponent = 1023 - 126;
  const auto in_range = [](u64 x) {
    return (static_cast<u32>((x >> 52) & 0x7FF) - kSmallestExponent < 254) | ((x << 1) == 0);
  };
  const u64 xa = std::bit_cast<u64>(a);
  const u64 xb = UsesB ? std::bit_cast<u64>(b) : 0;
  const u64 xc = UsesC ? std::bit_cast<u64>(c) : 0;
  return (((xa | xb | xc) & kBelowSingle) == 0) & in_range(xa) & in_range(xb) & in_range(xc);
}

// False, with nothing changed, when the operands or the result need the exact path of `arithmetic`.
template <Op op, bool single>
[[gnu::always_inline]] inline bool fast_arithmetic(CPUState* cpu, f64 a, f64 b, f64 c, f64& out) {
  constexpr u32 kSlowBits = kFpscrRn | kFpscrNi | kFpscrVe | kFpscrOe | kFpscrUe | kFpscrZe | kFpscrXe;
  if ((cpu->fpscr & kSlowBits) != 0) return false;
  const bool product = is_product(op);
  const bool fused_op = product && op != Op::kMul;
  if (op == Op::kReciprocal || op == Op::kRsqrt) return false;
  if constexpr (single) {
    constexpr bool kUsesAddend = op != Op::kMul;
    if (!single_operands<kUsesAddend, is_product(op)>(a, b, c)) return false;
  } else {
    if (!ordinary(a) || (op != Op::kMul && !ordinary(b)) || (product && !ordinary(c))) return false;
    if (fused_op) return false;
  }
  f64 value;
  // The exact result lies beyond `value` away from zero when `away` > 0, toward zero when < 0.
  int away = 0;
  // The fraction bits of a double below single precision, and their pattern halfway between singles.
  // A double result whose low bits are neither of those is no single, so the exact result is none
  // either (inexact), and it rounds to the same single as the double does: no error term is needed.
  constexpr u64 kBelowSingle = (u64{1} << 29) - 1;
  constexpr u64 kSingleHalfway = u64{1} << 28;
  const auto low_bits = [](f64 v) { return std::bit_cast<u64>(v) & kBelowSingle; };
  const auto direction = [](f64 rounded, f64 error) {
    if (error == 0) return 0;
    return std::signbit(error) == std::signbit(rounded) ? 1 : -1;
  };
  switch (op) {
    case Op::kAdd:
    case Op::kSub: {
      const f64 y = op == Op::kAdd ? b : -b;
      value = a + y;
      // The sum of two singles rounds to single correctly through double.
      if (single && low_bits(value) != 0) break;
      const f64 z = value - a;
      away = direction(value, (a - (value - z)) + (y - z));
      break;
    }
    case Op::kMul:
      value = a * c;
      // Two singles multiply exactly in double.
      away = single ? 0 : direction(value, fused(a, c, -value, 0));
      break;
    case Op::kDiv: {
      if (b == 0) return false;
      value = a / b;
      if (single) {
        // The quotient of two singles rounds to single correctly through double. When it is a single,
        // it times the divisor is exact in double: the quotient is exact when that product is the
        // dividend, and above the true quotient when its magnitude is larger.
        if (low_bits(value) != 0) break;
        const f64 back = value * b;
        away = back == a ? 0 : (std::fabs(back) > std::fabs(a) ? -1 : 1);
        break;
      }
      // The residue a - value * b is exact; the quotient's error has its sign times b's.
      const f64 residue = fused(-value, b, a, 0);
      away = direction(value, std::signbit(b) ? -residue : residue);
      break;
    }
    default: {
      // Single operands: the product is exact in double, and the sum is rounded to odd so that the
      // one rounding to single is correct.
      const f64 exact_product = a * c;
      const f64 y = (op == Op::kMulSub || op == Op::kNegMulSub) ? -b : b;
      const f64 sum = exact_product + y;
      if (const u64 low = low_bits(sum); low != 0 && low != kSingleHalfway) {
        value = sum;
        break;
      }
      const f64 z = sum - exact_product;
      const f64 residue = (exact_product - (sum - z)) + (y - z);
      if (sum == 0 && residue != 0) return false;
      value = sum;
      away = direction(sum, residue);
      if (away != 0 && (std::bit_cast<u64>(sum) & 1) == 0) {
        value = std::bit_cast<f64>(away > 0 ? std::bit_cast<u64>(sum) + 1 : std::bit_cast<u64>(sum) - 1);
        away = away > 0 ? -1 : 1;
      }
      break;
    }
  }
  f64 result = value;
  if constexpr (single) {
    // The rounded single must be zero (from an exact zero only) or lie in [2^-125, 2^127): no overflow,
    // no tininess.
    const f32 narrowed = static_cast<f32>(value);
    const u32 bits = std::bit_cast<u32>(narrowed);
    if ((bits << 1) == 0) {
      if (value != 0 || away != 0) return false;
    } else if (((bits >> 23) & 0xFF) - 2 >= 252) {
      return false;
    }
    result = static_cast<f64>(narrowed);
  } else {
    const f64 magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude < 0x1p-1000 || magnitude > 0x1p1000)) return false;
    if (result == 0 && away != 0) return false;
  }
  u32 fpscr = cpu->fpscr & ~(kFpscrFr | kFpscrFi);
  if (result != value || away != 0) {
    fpscr |= kFpscrFi | kFpscrXx;
    // The magnitude went up when the result passed the exact value away from zero.
    const bool up = result != value ? std::fabs(result) > std::fabs(value) : away < 0;
    if (up) fpscr |= kFpscrFr;
  }
  cpu->fpscr = fpscr;
  if (negates(op)) result = -result;
  out = result;
  return true;
}

// `arithmetic` with the common case first, one function for each operation and precision. It stays out of
// line: inlined into every floating-point instruction of a page, it slows the page's integer code.
template <Op O, bool Single>
[[gnu::always_inline]] inline Result compute_inline(CPUState* cpu, f64 a, f64 b, f64 c) {
  if (f64 quick; fast_arithmetic<O, Single>(cpu, a, b, c, quick)) return {quick, true};
  return arithmetic(cpu, O, a, b, c, Single);
}
template <Op O, bool Single>
[[gnu::noinline]] inline Result compute(CPUState* cpu, f64 a, f64 b, f64 c) {
  return compute_inline<O, Single>(cpu, a, b, c);
}
// The form an environment asks for (see kInlineArithmetic).
template <typename E, Op O, bool Single>
[[gnu::always_inline]] inline Result compute_for(CPUState* cpu, f64 a, f64 b, f64 c) {
  if constexpr (E::kInlineArithmetic) return compute_inline<O, Single>(cpu, a, b, c);
  return compute<O, Single>(cpu, a, b, c);
}

}  // namespace sablon::runtime::fpu
