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

}  // namespace

f64 fused(f64 a, f64 c, f64 b, u32 mode) {
  if (kHostHasFma) return fused_hardware(a, c, b);
  const int saved = std::fegetround();
  std::fesetround(kLibraryRounding[mode & 3]);
  const f64 r = std::fma(a, c, b);
  std::fesetround(saved);
  return r;
}

namespace {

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

namespace {

template <bool Single>
bool fast_any(u32& fpscr, Op op, f64 a, f64 b, f64 c, f64& out) {
  switch (op) {
    case Op::kAdd: return fast_arithmetic<Op::kAdd, Single>(fpscr, a, b, c, out);
    case Op::kSub: return fast_arithmetic<Op::kSub, Single>(fpscr, a, b, c, out);
    case Op::kMul: return fast_arithmetic<Op::kMul, Single>(fpscr, a, b, c, out);
    case Op::kDiv: return fast_arithmetic<Op::kDiv, Single>(fpscr, a, b, c, out);
    case Op::kMulAdd: return fast_arithmetic<Op::kMulAdd, Single>(fpscr, a, b, c, out);
    case Op::kMulSub: return fast_arithmetic<Op::kMulSub, Single>(fpscr, a, b, c, out);
    case Op::kNegMulAdd: return fast_arithmetic<Op::kNegMulAdd, Single>(fpscr, a, b, c, out);
    case Op::kNegMulSub: return fast_arithmetic<Op::kNegMulSub, Single>(fpscr, a, b, c, out);
    default: return false;
  }
}

}  // namespace

Result arithmetic(u32& state, Op op, f64 a, f64 b, f64 c, bool single) {
  if (f64 quick; single ? fast_any<true>(state, op, a, b, c, quick) : fast_any<false>(state, op, a, b, c, quick)) {
    return {quick, true};
  }
  u32 fpscr = state & ~(kFpscrFr | kFpscrFi);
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
  // Infinity times zero is invalid even when the addend is a NaN, whose value then stands.
  const bool invalid_product =
      is_product(op) && !is_nan(a) && !is_nan(c) && ((std::isinf(a) && c == 0) || (a == 0 && std::isinf(c)));
  if (invalid_product) fpscr |= kFpscrVxImz;
  for (int k = 0; k < 3; ++k) {
    if (!used[k] || !is_nan(candidates[k])) continue;
    const bool trapped = (fpscr & (kFpscrVxSnan | kFpscrVxImz)) && (fpscr & kFpscrVe);
    state = fpscr;
    const f64 nan = quieted(candidates[k]);
    return {single ? single_nan(nan) : nan, !trapped};
  }
  if (const u32 invalid = invalid_bits(op, a, b, c)) {
    state = fpscr | invalid;
    return {from_bits(kDefaultNan), (fpscr & kFpscrVe) == 0};
  }
  const bool divides_by_zero =
      (op == Op::kDiv && b == 0 && a != 0 && !std::isinf(a)) || ((op == Op::kReciprocal || op == Op::kRsqrt) && b == 0);
  if (divides_by_zero) {
    state = fpscr | kFpscrZx;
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
  state = fpscr;
  return {value, true};
}

Result round_to_single(u32& state, f64 value) {
  if (f64 quick; fast_round_to_single(state, value, quick)) return {quick, true};
  return arithmetic(state, Op::kMul, value, 0, 1.0, true);
}

Result to_integer(u32& state, f64 value, bool toward_zero) {
  u32 fpscr = state & ~(kFpscrFr | kFpscrFi);
  const u32 mode = toward_zero ? kTowardZero : (fpscr & kFpscrRn);
  auto invalid = [&](u64 result, bool snan) {
    fpscr |= kFpscrVxCvi | (snan ? kFpscrVxSnan : 0);
    state = fpscr;
    return Result{from_bits(result), (fpscr & kFpscrVe) == 0};
  };
  if (is_nan(value)) return invalid(0x80000000ull, is_snan(value));
  if (u64 quick; fast_to_integer(state, value, toward_zero, quick)) return {from_bits(quick), true};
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
  state = fpscr;
  // The upper word is undefined in the architecture; like the reference model, this sign-extends every
  // answer but a NaN's, whose upper word is zero.
  return {from_bits(static_cast<u64>(s64{result})), true};
}

u32 compare(u32& state, f64 a, f64 b, bool ordered) {
  u32 result;
  if (is_nan(a) || is_nan(b)) {
    result = 1;
    const bool snan = is_snan(a) || is_snan(b);
    if (snan) state |= kFpscrVxSnan;
    if (ordered && (!snan || (state & kFpscrVe) == 0)) state |= kFpscrVxVc;
  } else {
    result = a < b ? 8 : a > b ? 4 : 2;
  }
  state = (state & ~kFpscrFpcc) | (result << 12);
  return result;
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
