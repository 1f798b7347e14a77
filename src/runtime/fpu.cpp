#include "runtime/fpu.hpp"

#include <immintrin.h>

#include <bit>
#include <cfenv>
#include <cmath>

#include "runtime/exceptions.hpp"

namespace sablon::runtime::fpu {
namespace {

constexpr u64 kDefaultNan = 0x7FF8000000000000ull;
constexpr u64 kQuietBit = 1ull << 51;
constexpr f64 kMinNormalDouble = 0x1p-1022;
constexpr f64 kMinNormalSingle = 0x1p-126;
// Exponent adjustment of results delivered with overflow or underflow enabled.
constexpr int kDoubleBias = 1536;
constexpr int kSingleBias = 192;

u64 bits_of(f64 v) { return std::bit_cast<u64>(v); }
f64 from_bits(u64 b) { return std::bit_cast<f64>(b); }
bool is_nan(f64 v) { return std::isnan(v); }
bool is_snan(f64 v) { return is_nan(v) && (bits_of(v) & kQuietBit) == 0; }
f64 quieted(f64 v) { return from_bits(bits_of(v) | kQuietBit); }
// A double NaN as a single result keeps the top 23 fraction bits.
f64 single_nan(f64 v) { return from_bits(bits_of(v) & 0xFFFFFFFFE0000000ull); }

// Host MXCSR: exception flags, all exceptions masked, and the rounding field.
constexpr u32 kMxcsrInvalid = 0x01;
constexpr u32 kMxcsrDivide = 0x04;
constexpr u32 kMxcsrOverflow = 0x08;
constexpr u32 kMxcsrUnderflow = 0x10;
constexpr u32 kMxcsrInexact = 0x20;
constexpr u32 kMxcsrMasks = 0x1F80;
constexpr u32 kMxcsrFlags = 0x3F;
// The guest's rounding modes (nearest, toward zero, up, down) as MXCSR rounding fields.
constexpr u32 kHostRounding[4] = {0u << 13, 3u << 13, 2u << 13, 1u << 13};
constexpr u32 kTowardZero = 1;

struct Host {
  f64 value;
  u32 flags;
};

// The host's fused multiply-add instruction, which rounds in the MXCSR's mode and sets its flags. Hosts
// without it take the library's, which reads the mode of the x87 unit as well, so both are set.
[[gnu::target("fma")]] f64 fused_hardware(f64 a, f64 c, f64 b) {
  return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(c), _mm_set_sd(b)));
}
const bool kHostHasFma = __builtin_cpu_supports("fma");
constexpr int kLibraryRounding[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};

f64 fused(f64 a, f64 c, f64 b, u32 mode) {
  if (kHostHasFma) return fused_hardware(a, c, b);
  const int saved = std::fegetround();
  std::fesetround(kLibraryRounding[mode & 3]);
  const f64 r = std::fma(a, c, b);
  std::fesetround(saved);
  return r;
}

// Runs one host operation in the given guest rounding mode and collects its flags. The empty asm
// statements keep the compiler from moving the arithmetic across the MXCSR writes.
Host host(Op op, f64 a, f64 b, f64 c, u32 mode) {
  const u32 saved = _mm_getcsr();
  _mm_setcsr(kMxcsrMasks | kHostRounding[mode & 3]);
  asm volatile("" : "+x"(a), "+x"(b), "+x"(c));
  f64 r;
  switch (op) {
    case Op::kAdd: r = a + b; break;
    case Op::kSub: r = a - b; break;
    case Op::kMul: r = a * c; break;
    case Op::kDiv: r = a / b; break;
    case Op::kMulAdd:
    case Op::kNegMulAdd: r = fused(a, c, b, mode); break;
    case Op::kMulSub:
    case Op::kNegMulSub: r = fused(a, c, -b, mode); break;
    case Op::kReciprocal: r = 1.0 / b; break;
    case Op::kRsqrt: r = 1.0 / std::sqrt(b); break;
  }
  asm volatile("" : "+x"(r));
  const u32 flags = _mm_getcsr() & kMxcsrFlags;
  _mm_setcsr(saved);
  return {r, flags};
}

Host host_to_single(f64 v, u32 mode) {
  const u32 saved = _mm_getcsr();
  _mm_setcsr(kMxcsrMasks | kHostRounding[mode & 3]);
  asm volatile("" : "+x"(v));
  f32 narrowed = static_cast<f32>(v);
  asm volatile("" : "+x"(narrowed));
  const u32 flags = _mm_getcsr() & kMxcsrFlags;
  _mm_setcsr(saved);
  return {static_cast<f64>(narrowed), flags};
}

bool negates(Op op) { return op == Op::kNegMulAdd || op == Op::kNegMulSub; }
bool is_product(Op op) { return op == Op::kMul || op >= Op::kMulAdd; }

// The invalid-operation bits of an operation on non-NaN operands.
u32 invalid_bits(Op op, f64 a, f64 b, f64 c) {
  switch (op) {
    case Op::kAdd: return std::isinf(a) && std::isinf(b) && std::signbit(a) != std::signbit(b) ? kFpscrVxIsi : 0;
    case Op::kSub: return std::isinf(a) && std::isinf(b) && std::signbit(a) == std::signbit(b) ? kFpscrVxIsi : 0;
    case Op::kMul: return (std::isinf(a) && c == 0) || (a == 0 && std::isinf(c)) ? kFpscrVxImz : 0;
    case Op::kDiv:
      if (std::isinf(a) && std::isinf(b)) return kFpscrVxIdi;
      return a == 0 && b == 0 ? kFpscrVxZdz : 0;
    case Op::kRsqrt: return std::signbit(b) && b != 0 ? kFpscrVxSqrt : 0;
    case Op::kReciprocal: return 0;
    default: {
      if ((std::isinf(a) && c == 0) || (a == 0 && std::isinf(c))) return kFpscrVxImz;
      const bool product_infinite = std::isinf(a) || std::isinf(c);
      if (!product_infinite || !std::isinf(b)) return 0;
      const bool product_negative = std::signbit(a) != std::signbit(c);
      const bool addend_negative = std::signbit(b) != (op == Op::kMulSub || op == Op::kNegMulSub);
      return product_negative != addend_negative ? kFpscrVxIsi : 0;
    }
  }
}

// Operands scaled by a power of two so that an enabled overflow or underflow yields the result with its
// exponent adjusted, as the architecture delivers it.
Host scaled(Op op, f64 a, f64 b, f64 c, u32 mode, int exponent) {
  switch (op) {
    case Op::kAdd:
    case Op::kSub: return host(op, std::ldexp(a, exponent), std::ldexp(b, exponent), c, mode);
    case Op::kDiv: return host(op, std::ldexp(a, exponent), b, c, mode);
    case Op::kReciprocal:
    case Op::kRsqrt: return host(Op::kMul, host(op, a, b, c, mode).value, 0, std::ldexp(1.0, exponent), mode);
    default: return host(op, std::ldexp(a, exponent), std::ldexp(b, exponent), c, mode);
  }
}

}  // namespace

f64 round_product_operand(f64 c) {
  const u64 b = bits_of(c);
  if (((b >> 52) & 0x7FF) == 0x7FF || (b & 0x7FFFFFFFFFFFFFFFull) == 0) return c;
  return from_bits((b + 0x0000000008000000ull) & 0xFFFFFFFFF0000000ull);
}

namespace {

// The common case in round-to-nearest with no exception enabled: ordinary operands whose result stays
// well inside the normal range. The host's default rounding gives the result, and an exact error term
// (the two-sum of an addition, the fused residue of a product or quotient) gives FI and FR, so that no
// rounding mode is switched and no host flag is read.
bool ordinary(f64 x) {
  const f64 m = std::fabs(x);
  return m == 0 || (m > 0x1p-400 && m < 0x1p400);
}
bool fits_single(f64 x) { return static_cast<f64>(static_cast<f32>(x)) == x; }

bool fast_arithmetic(CPUState* cpu, Op op, f64 a, f64 b, f64 c, bool single, f64& out) {
  constexpr u32 kSlowBits = kFpscrRn | kFpscrNi | kFpscrVe | kFpscrOe | kFpscrUe | kFpscrZe | kFpscrXe;
  if ((cpu->fpscr & kSlowBits) != 0) return false;
  const bool product = is_product(op);
  const bool fused_op = product && op != Op::kMul;
  if (op == Op::kReciprocal || op == Op::kRsqrt) return false;
  if (!ordinary(a) || (op != Op::kMul && !ordinary(b)) || (product && !ordinary(c))) return false;
  if (single && (!fits_single(a) || (op != Op::kMul && !fits_single(b)) || (product && !fits_single(c)))) {
    return false;
  }
  if (fused_op && !single) return false;
  f64 value;
  // The exact result lies beyond `value` away from zero when `away` > 0, toward zero when < 0.
  int away = 0;
  const auto direction = [](f64 rounded, f64 error) {
    if (error == 0) return 0;
    return std::signbit(error) == std::signbit(rounded) ? 1 : -1;
  };
  switch (op) {
    case Op::kAdd:
    case Op::kSub: {
      const f64 y = op == Op::kAdd ? b : -b;
      value = a + y;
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
        // A single-sized quotient times a single divisor is exact in double: the quotient is exact
        // when that product is the dividend, and above the true quotient when its magnitude is larger.
        const f64 back = value * b;
        away = back == a ? 0 : (std::fabs(back) > std::fabs(a) ? -1 : 1);
        if (!fits_single(value)) away = 0;  // the rounding to single below decides alone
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
      const f64 z = sum - exact_product;
      const f64 residue = (exact_product - (sum - z)) + (y - z);
      if (sum == 0 && residue != 0) return false;
      value = sum;
      away = direction(sum, residue);
      if (away != 0 && (bits_of(sum) & 1) == 0) {
        value = from_bits(away > 0 ? bits_of(sum) + 1 : bits_of(sum) - 1);
        away = away > 0 ? -1 : 1;
      }
      break;
    }
  }
  f64 result = value;
  const f64 magnitude = std::fabs(single ? static_cast<f64>(static_cast<f32>(value)) : value);
  if (magnitude != 0 && (magnitude < (single ? 0x1p-125 : 0x1p-1000) || magnitude > (single ? 0x1p126 : 0x1p1000))) {
    return false;
  }
  if (single) result = static_cast<f64>(static_cast<f32>(value));
  if (result == 0 && (value != 0 || away != 0)) return false;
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

}  // namespace

Result arithmetic(CPUState* cpu, Op op, f64 a, f64 b, f64 c, bool single) {
  if (f64 quick; fast_arithmetic(cpu, op, a, b, c, single, quick)) return {quick, true};
  u32 fpscr = cpu->fpscr & ~(kFpscrFr | kFpscrFi);
  const u32 mode = fpscr & kFpscrRn;
  // NaN operands, in the architecture's order of preference: frA, frB, frC.
  const bool uses_a = op != Op::kReciprocal && op != Op::kRsqrt;
  const bool uses_b = op != Op::kMul;
  const bool uses_c = is_product(op);
  const f64 candidates[3] = {a, b, c};
  const bool used[3] = {uses_a, uses_b, uses_c};
  for (int k = 0; k < 3; ++k) {
    if (used[k] && is_snan(candidates[k])) fpscr |= kFpscrVxSnan;
  }
  for (int k = 0; k < 3; ++k) {
    if (!used[k] || !is_nan(candidates[k])) continue;
    const bool trapped = (fpscr & kFpscrVxSnan) && (fpscr & kFpscrVe);
    cpu->fpscr = fpscr;
    const f64 nan = quieted(candidates[k]);
    return {single ? single_nan(nan) : nan, !trapped};
  }
  if (const u32 invalid = invalid_bits(op, a, b, c)) {
    cpu->fpscr = fpscr | invalid;
    return {from_bits(kDefaultNan), (fpscr & kFpscrVe) == 0};
  }
  const bool divides_by_zero =
      (op == Op::kDiv && b == 0 && a != 0 && !std::isinf(a)) || ((op == Op::kReciprocal || op == Op::kRsqrt) && b == 0);
  if (divides_by_zero) {
    cpu->fpscr = fpscr | kFpscrZx;
    const bool negative = op == Op::kDiv ? std::signbit(a) != std::signbit(b) : std::signbit(b);
    return {negative ? -INFINITY : INFINITY, (fpscr & kFpscrZe) == 0};
  }

  Host r = host(op, a, b, c, mode);
  f64 value = r.value;
  bool inexact = (r.flags & kMxcsrInexact) != 0;
  bool overflow = (r.flags & kMxcsrOverflow) != 0;
  bool tiny;
  f64 reference;  // the exact result, or one that compares with the rounded value as it does
  if (!single) {
    const Host toward_zero = mode == kTowardZero ? r : host(op, a, b, c, kTowardZero);
    reference = toward_zero.value;
    tiny = std::fabs(toward_zero.value) < kMinNormalDouble && (toward_zero.value != 0 || inexact);
  } else {
    // Round to odd in double, then to single: one correct rounding of the exact result.
    const Host toward_zero = host(op, a, b, c, kTowardZero);
    f64 odd = toward_zero.value;
    const bool inexact_double = (toward_zero.flags & kMxcsrInexact) != 0;
    if (inexact_double) odd = from_bits(bits_of(odd) | 1);
    // An exact zero takes its sign from the guest's mode (x - x is -0 rounding down).
    if (odd == 0 && !inexact_double) odd = r.value;
    const Host narrowed = host_to_single(odd, mode);
    value = narrowed.value;
    inexact = inexact_double || (narrowed.flags & kMxcsrInexact);
    overflow = (narrowed.flags & kMxcsrOverflow) != 0;
    reference = odd;
    tiny = std::fabs(odd) < kMinNormalSingle && odd != 0;
  }
  if (negates(op) && !is_nan(value)) value = -value, reference = -reference;
  const bool enabled_overflow = overflow && (fpscr & kFpscrOe);
  const bool underflow = tiny && ((fpscr & kFpscrUe) || inexact);
  const bool enabled_underflow = underflow && (fpscr & kFpscrUe);
  if (enabled_overflow || enabled_underflow) {
    const int bias = single ? kSingleBias : kDoubleBias;
    Host adjusted = scaled(op, a, b, c, mode, enabled_overflow ? -bias : bias);
    if (single) {
      const Host narrowed = host_to_single(adjusted.value, mode);
      adjusted = {narrowed.value, adjusted.flags | narrowed.flags};
    }
    value = negates(op) ? -adjusted.value : adjusted.value;
    reference = value;
    inexact = (adjusted.flags & kMxcsrInexact) != 0;
  }
  if ((fpscr & kFpscrNi) && tiny && value != 0 && !enabled_underflow) {
    value = std::signbit(value) ? -0.0 : 0.0;
    inexact = true;
  }
  if (overflow) fpscr |= kFpscrOx;
  if (underflow) fpscr |= kFpscrUx;
  if (inexact) {
    fpscr |= kFpscrFi | kFpscrXx;
    if (std::fabs(value) > std::fabs(reference)) fpscr |= kFpscrFr;
  }
  cpu->fpscr = fpscr;
  return {value, true};
}

Result round_to_single(CPUState* cpu, f64 value) { return arithmetic(cpu, Op::kMul, value, 0, 1.0, true); }

Result to_integer(CPUState* cpu, f64 value, bool toward_zero) {
  u32 fpscr = cpu->fpscr & ~(kFpscrFr | kFpscrFi);
  const u32 mode = toward_zero ? kTowardZero : (fpscr & kFpscrRn);
  auto invalid = [&](u64 result, bool snan) {
    fpscr |= kFpscrVxCvi | (snan ? kFpscrVxSnan : 0);
    cpu->fpscr = fpscr;
    return Result{from_bits(result), (fpscr & kFpscrVe) == 0};
  };
  if (is_nan(value)) return invalid(0x80000000ull, is_snan(value));
  // Far outside the 32-bit range the answer saturates without rounding; inside it the host's convert
  // rounds in the guest's mode.
  f64 integral;
  if (std::fabs(value) >= 0x1p40) {
    integral = value;
  } else {
    const u32 saved = _mm_getcsr();
    _mm_setcsr(kMxcsrMasks | kHostRounding[mode]);
    __m128d operand = _mm_set_sd(value);
    asm volatile("" : "+x"(operand));
    s64 converted = _mm_cvtsd_si64(operand);
    asm volatile("" : "+r"(converted));
    _mm_setcsr(saved);
    integral = static_cast<f64>(converted);
  }
  if (integral > 2147483647.0) return invalid(0x7FFFFFFFull, false);
  if (integral < -2147483648.0) return invalid(0xFFFFFFFF80000000ull, false);
  const s32 result = static_cast<s32>(integral);
  if (integral != value) {
    fpscr |= kFpscrFi | kFpscrXx;
    if (std::fabs(integral) > std::fabs(value)) fpscr |= kFpscrFr;
  }
  cpu->fpscr = fpscr;
  // The upper word is undefined in the architecture; like the reference model, this sign-extends every
  // answer but a NaN's, whose upper word is zero.
  return {from_bits(static_cast<u64>(s64{result})), true};
}

u32 compare(CPUState* cpu, f64 a, f64 b, bool ordered) {
  u32 result;
  if (is_nan(a) || is_nan(b)) {
    result = 1;
    const bool snan = is_snan(a) || is_snan(b);
    if (snan) cpu->fpscr |= kFpscrVxSnan;
    if (ordered && (!snan || (cpu->fpscr & kFpscrVe) == 0)) cpu->fpscr |= kFpscrVxVc;
  } else {
    result = a < b ? 8 : a > b ? 4 : 2;
  }
  cpu->fpscr = (cpu->fpscr & ~kFpscrFpcc) | (result << 12);
  return result;
}

u32 result_class(f64 value, bool single) {
  const bool negative = std::signbit(value);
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

void set_result_class(CPUState* cpu, f64 value, bool single) {
  cpu->fpscr = (cpu->fpscr & ~kFpscrFprf) | (result_class(value, single) << 12);
}

bool finish(CPUState* cpu, u32 before) {
  constexpr u32 kExceptionBits = kFpscrOx | kFpscrUx | kFpscrZx | kFpscrXx | kFpscrVxAll;
  u32 f = cpu->fpscr;
  const u32 raised = f & ~before & kExceptionBits;
  if (raised) f |= kFpscrFx;
  f = (f & kFpscrVxAll) ? (f | kFpscrVx) : (f & ~kFpscrVx);
  const bool enabled = ((f & kFpscrVx) && (f & kFpscrVe)) || ((f & kFpscrOx) && (f & kFpscrOe)) ||
                       ((f & kFpscrUx) && (f & kFpscrUe)) || ((f & kFpscrZx) && (f & kFpscrZe)) ||
                       ((f & kFpscrXx) && (f & kFpscrXe));
  f = enabled ? (f | kFpscrFex) : (f & ~kFpscrFex);
  cpu->fpscr = f;
  return enabled && raised && (cpu->msr & (kMsrFe0 | kMsrFe1));
}

}  // namespace sablon::runtime::fpu

using namespace sablon::runtime;

void ppc_fmuls(CPUState* cpu, u32 frd, u32 fra, u32 frc) {
  const u32 before = cpu->fpscr;
  const fpu::Result r =
      fpu::arithmetic(cpu, fpu::Op::kMul, cpu->fpr[fra].ps0, 0, fpu::round_product_operand(cpu->fpr[frc].ps0), true);
  if (r.write) {
    cpu->fpr[frd].ps0 = r.value;
    fpu::set_result_class(cpu, r.value, true);
  }
  if (fpu::finish(cpu, before)) gcn_raise_program(cpu, cpu->pc, kGcnProgramFloatingPoint);
}

void ppc_frsp(CPUState* cpu, u32 frd, u32 frb) {
  const u32 before = cpu->fpscr;
  const fpu::Result r = fpu::round_to_single(cpu, cpu->fpr[frb].ps0);
  if (r.write) {
    cpu->fpr[frd].ps0 = r.value;
    fpu::set_result_class(cpu, r.value, true);
  }
  if (fpu::finish(cpu, before)) gcn_raise_program(cpu, cpu->pc, kGcnProgramFloatingPoint);
}
