// The floating-point unit: IEEE arithmetic as this processor performs it, with every FPSCR effect
// (result class, rounding and inexact bits, the sticky exception bits and their summaries, enabled
// exceptions), the 750CL's own rounding of frC in single-precision products, and the conversions.
// The arithmetic runs on the host's SSE unit in the guest's rounding mode; NaN choice, invalid
// operations, tininess before rounding and single-precision rounding are done the guest's way here.
#pragma once

#include <emmintrin.h>
#if defined(__SSE3__)
#include <pmmintrin.h>
#endif
#if defined(__AVX__)
#include <immintrin.h>
#endif

#include <bit>
#include <cmath>
#include <limits>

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
Result arithmetic(u32& fpscr, Op op, f64 a, f64 b, f64 c, bool single);
inline Result arithmetic(CPUState* cpu, Op op, f64 a, f64 b, f64 c, bool single) {
  return arithmetic(cpu->fpscr, op, a, b, c, single);
}
// a * c + b rounded once, in the guest rounding mode `mode`.
f64 fused(f64 a, f64 c, f64 b, u32 mode);

// frC as a single-precision product operand of this processor: its mantissa rounded to 24 bits.
[[gnu::always_inline]] inline f64 round_product_operand(f64 c) {
  const u64 b = std::bit_cast<u64>(c);
  if (((b >> 52) & 0x7FF) == 0x7FF || (b & 0x7FFFFFFFFFFFFFFFull) == 0) return c;
  return std::bit_cast<f64>((b + 0x0000000008000000ull) & 0xFFFFFFFFF0000000ull);
}
// Rounds to single precision with the FPSCR's mode and effects.
Result round_to_single(u32& fpscr, f64 value);
inline Result round_to_single(CPUState* cpu, f64 value) { return round_to_single(cpu->fpscr, value); }
// fctiw / fctiwz: the 32-bit integer in the low word.
Result to_integer(u32& fpscr, f64 value, bool toward_zero);
inline Result to_integer(CPUState* cpu, f64 value, bool toward_zero) {
  return to_integer(cpu->fpscr, value, toward_zero);
}
// The order of two doubles that are not unordered, for a compare: 0 where equal, 1 where a is greater, 2 where
// less (the shift of the equal bit that gives the LT GT EQ field); false where unordered. From one comparison
// of the host's, whose flags give all three answers, where the compiler makes one for each of its tests.
[[gnu::always_inline]] inline bool compare_order(f64 a, f64 b, u32& order) {
#if defined(__GCC_ASM_FLAG_OUTPUTS__) && defined(__x86_64__)
  bool unordered;
  bool below;
  bool above;
#if defined(__AVX__)
  asm("vucomisd %[b], %[a]" : "=@ccp"(unordered), "=@ccb"(below), "=@cca"(above) : [a] "x"(a), [b] "x"(b));
#else
  asm("ucomisd %[b], %[a]" : "=@ccp"(unordered), "=@ccb"(below), "=@cca"(above) : [a] "x"(a), [b] "x"(b));
#endif
  order = u32{above} + 2 * u32{below};
  return !unordered;
#else
  if (__builtin_isunordered(a, b)) return false;
  order = u32{a > b} + 2 * u32{a < b};
  return true;
#endif
}
// fcmpu / fcmpo: the four-bit comparison result (LT GT EQ UN), with FPCC and the invalid bits.
u32 compare(u32& fpscr, f64 a, f64 b, bool ordered);
inline u32 compare(CPUState* cpu, f64 a, f64 b, bool ordered) { return compare(cpu->fpscr, a, b, ordered); }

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

// The FPRF bits of a zero or a normal number: one byte of four (+normal, -normal, +zero, -zero), picked by
// shifting rather than by a branch, which would follow the data: runs of zeros come among other results.
[[gnu::always_inline]] constexpr u32 zero_or_normal_class(bool zero, u32 negative) {
  constexpr u32 kClasses = 0x12020804;
  return (kClasses >> (16 * u32{zero} + 8 * negative)) & 0xFF;
}
// The FPRF bits of a result of the common case below, which is a zero or a normal number.
[[gnu::always_inline]] inline u32 common_result_class(f64 value) {
  const u64 bits = std::bit_cast<u64>(value);
  return zero_or_normal_class((bits << 1) == 0, static_cast<u32>(bits >> 63));
}

[[gnu::always_inline]] inline void set_result_class(u32& fpscr, f64 value, bool single = false) {
  fpscr = (fpscr & ~kFpscrFprf) | (result_class(value, single) << 12);
}
[[gnu::always_inline]] inline void set_result_class(CPUState* cpu, f64 value, bool single = false) {
  set_result_class(cpu->fpscr, value, single);
}

// Recomputes FX, FEX and VX after the instruction changed the exception bits from `before`. True when
// the instruction must raise the floating-point enabled program exception (MSR allows it).
[[gnu::always_inline]] inline bool finish(u32& fpscr, u32 msr, u32 before) {
  constexpr u32 kExceptionBits = kFpscrOx | kFpscrUx | kFpscrZx | kFpscrXx | kFpscrVxAll;
  // VX, OX, UX, ZX and XX sit 22 bits above their enable bits VE, OE, UE, ZE and XE.
  constexpr u32 kEnableShift = 22;
  constexpr u32 kEnables = kFpscrVe | kFpscrOe | kFpscrUe | kFpscrZe | kFpscrXe;
  static_assert((kFpscrVx >> kEnableShift) == kFpscrVe && (kFpscrXx >> kEnableShift) == kFpscrXe);
  u32 f = fpscr;
  const u32 raised = f & ~before & kExceptionBits;
  f |= raised != 0 ? kFpscrFx : 0;
  f = (f & ~kFpscrVx) | ((f & kFpscrVxAll) != 0 ? kFpscrVx : 0);
  const bool enabled = ((f >> kEnableShift) & f & kEnables) != 0;
  f = (f & ~kFpscrFex) | (enabled ? kFpscrFex : 0);
  fpscr = f;
  return enabled && raised && (msr & (kMsrFe0 | kMsrFe1));
}
[[gnu::always_inline]] inline bool finish(CPUState* cpu, u32 before) { return finish(cpu->fpscr, cpu->msr, before); }

// The FPSCR after an instruction of the common case below: no exception is enabled there and only XX
// can be newly set, so that `finish` reduces to FX for a new XX. FEX and VX stay as they are: every
// writer of the FPSCR keeps them the summaries they are (FEX clear with no exception enabled, VX set
// exactly when an invalid-operation bit is), and the common case sets no invalid-operation bit. The
// result is a zero or a normal number, which gives its class.
[[gnu::always_inline]] inline u32 common_fpscr_of_class(u32 before, bool inexact, bool up, u32 result_class) {
  constexpr u32 kXxToFx = 6;
  constexpr u32 kFrShift = 18;
  static_assert((kFpscrXx << kXxToFx) == kFpscrFx && (1u << kFrShift) == kFpscrFr);
  // What the instruction sets besides FX and XX, apart from the FPSCR before it, so that the chain from
  // one instruction's FPSCR to the next one's stays short: every floating-point instruction is a link
  // of it. (A mask rather than a choice: inexactness follows the data, and a branch on it would miss.)
  const u32 inexact_mask = 0u - u32{inexact};
  const u32 set = (result_class << 12) | (u32{up} << kFrShift) | (inexact_mask & kFpscrFi);
  const u32 kept = before & ~(kFpscrFr | kFpscrFi | kFpscrFprf);
  // Once a program has had an inexact result, XX and FX stay set until it clears them, and an inexact
  // result changes neither: the usual case, taken on the FPSCR before, which the branch predictor
  // learns, rather than on the data.
  if ((before & (kFpscrXx | kFpscrFx)) == (kFpscrXx | kFpscrFx)) [[likely]] {
    return kept | set;
  }
  // Otherwise an inexact result sets XX, and FX unless XX was set already.
  const u32 inexact_bits = (kFpscrXx | kFpscrFx) ^ ((before << kXxToFx) & kFpscrFx);
  return kept | set | (inexact_mask & inexact_bits);
}
[[gnu::always_inline]] inline u32 common_fpscr(u32 before, bool inexact, bool up, f64 result) {
  return common_fpscr_of_class(before, inexact, up, common_result_class(result));
}

// The FPSCR bits that rule the common case out: a rounding mode other than to nearest, the non-IEEE
// mode, an enabled exception.
inline constexpr u32 kFpscrOutsideCommonCase =
    kFpscrRn | kFpscrNi | kFpscrVe | kFpscrOe | kFpscrUe | kFpscrZe | kFpscrXe;

// frsp's common case: one rounding of the double, to a zero from a zero or to a single in
// [2^-125, 2^127), so that nothing overflows or is tiny. False with nothing changed otherwise.
[[gnu::always_inline]] inline bool fast_round_to_single(u32& fpscr, f64 value, f64& out) {
  if ((fpscr & kFpscrOutsideCommonCase) != 0) return false;
  const f32 narrowed = static_cast<f32>(value);
  const u32 bits = std::bit_cast<u32>(narrowed);
  const f64 result = narrowed;
  if ((bits << 1) == 0 ? value != 0 : ((bits >> 23) & 0xFF) - 2 >= 252) return false;
  fpscr = common_fpscr(fpscr, result != value, std::fabs(result) > std::fabs(value), result);
  out = result;
  return true;
}

// What the host's conversions to a 32-bit integer give for a NaN and outside the range (and for the one
// integer they give it for): those go the general way, which takes the guest's answer.
inline constexpr s32 kHostIntegerIndefinite = std::numeric_limits<s32>::min();
// The common case of fctiw and fctiwz, inside the 32-bit range, rounding to nearest or toward zero:
// the host's conversions round so in its own mode, which needs no change. The result's bits, with FI,
// FR and XX set in `fpscr` (the caller finishes the instruction). False with nothing changed otherwise.
[[gnu::always_inline]] inline bool fast_to_integer(u32& fpscr, f64 value, bool toward_zero, u64& out) {
  constexpr u32 kTowardZeroMode = 1;
  const u32 mode = toward_zero ? kTowardZeroMode : (fpscr & kFpscrRn);
  if (mode > kTowardZeroMode) return false;
  const s32 result = mode == 0 ? _mm_cvtsd_si32(_mm_set_sd(value)) : _mm_cvttsd_si32(_mm_set_sd(value));
  if (result == kHostIntegerIndefinite) return false;
  const f64 integral = result;
  // (Masks rather than choices: inexactness and its side follow the data, and a branch on them would miss. The
  // operand is no NaN here, and the quiet test of inequality of ordered operands needs no test of parity.)
  const u32 inexact = __builtin_islessgreater(integral, value) ? kFpscrFi | kFpscrXx : 0;
  const u32 up = std::fabs(integral) > std::fabs(value) ? kFpscrFr : 0;
  fpscr = (fpscr & ~(kFpscrFr | kFpscrFi)) | inexact | up;
  out = static_cast<u64>(s64{result});
  return true;
}

// The common case in round-to-nearest with no exception enabled: ordinary operands whose result stays
// well inside the normal range. The host's default rounding gives the result, and an exact error term
// (the two-sum of an addition, the fused residue of a product or quotient) gives FI and FR, so that no
// rounding mode is switched and no host flag is read.
[[gnu::always_inline]] inline bool ordinary(f64 x) {
  const f64 m = std::fabs(x);
  return m == 0 || (m > 0x1p-400 && m < 0x1p400);
}
// The sign bit of x, always in line: std::signbit is an ordinary function, which a page's compiler, at
// the limits of its inlining in a function as large as a page, may leave a call.
[[gnu::always_inline]] inline bool sign_bit(f64 x) { return (std::bit_cast<u64>(x) >> 63) != 0; }
// Whether no lane of a comparison's mask is set: one test of both lanes' sign bits.
[[gnu::always_inline]] inline bool no_lane_set(__m128d mask) {
#if defined(__AVX__)
  return _mm_testz_pd(mask, mask) != 0;
#else
  return _mm_movemask_pd(mask) == 0;
#endif
}
// Whether x and y are single-precision values held as doubles: they survive narrowing unchanged.
// Zeros, normal and denormal singles and infinities do; NaNs and values with more bits do not.
[[gnu::always_inline]] inline bool hold_singles(f64 x, f64 y) {
  const __m128d v = _mm_set_pd(y, x);
  return no_lane_set(_mm_cmpneq_pd(_mm_cvtps_pd(_mm_cvtpd_ps(v)), v));
}
// The high word of a double: its sign, exponent and the top of its mantissa. Where the host has it, taken
// from the vector register the double is in, in one instruction where a move and a shift take two.
// (Written out: the intrinsics would first clear the register's upper half, one instruction more.)
[[gnu::always_inline]] inline u32 high_word(f64 x) {
#if defined(__AVX__) && defined(__GNUC__)
  u32 high;
  asm("vpextrd $1, %[x], %[high]" : [high] "=r"(high) : [x] "x"(x));
  return high;
#elif defined(__SSE4_1__) && defined(__GNUC__)
  u32 high;
  asm("pextrd $1, %[x], %[high]" : [high] "=r"(high) : [x] "x"(x));
  return high;
#else
  return static_cast<u32>(std::bit_cast<u64>(x) >> 32);
#endif
}

// The single-precision common case: operands held as singles, a result that is an exact zero or a
// normal single in [2^-125, 2^127), so that nothing overflows or is tiny. Infinite operands never get
// through: their results are infinite or invalid, and a quotient by infinity fails the exactness test.
// Sums, products and quotients of singles round to single correctly through one rounding to double.
// The exact result's place is found without the host's flags: products of singles are exact in
// double, the two-sum gives the error of a sum, and the quotient times the divisor is exact.
//
// What the instruction does to the FPSCR beside FX and XX (FI, FR and the class) follows from one word,
// `pending`: the bits of the double that the single result was rounded from (the exact result, or where
// that is no double, the double next to it toward zero with its last bit set: rounded to odd, which
// rounds to the same single and lies on the same side of it), with the sign of the result. A quotient
// has its result's bits there, with the dropped bits standing for its place: none when exact, the lowest
// one where the exact quotient lies above it in magnitude, all where below. A page keeps that word and
// settles the FPSCR from it only where something reads the FPSCR (settled_fpscr).
inline constexpr u64 kDroppedBySingle = (u64{1} << 29) - 1;
// The exact sum of x and y rounded to odd, from their rounded sum `sum`: `sum` itself where it is exact, or
// else moved toward zero by the error's sign with its last bit set.
[[gnu::always_inline]] inline f64 sum_to_odd(f64 x, f64 y, f64 sum) {
  const f64 z = sum - x;
  const f64 error = (x - (sum - z)) + (y - z);
  const u64 error_bits = std::bit_cast<u64>(error);
  const u64 sum_bits = std::bit_cast<u64>(sum);
  const u64 sticky = (error_bits << 1) != 0;
  const u64 toward_zero = sticky & ((error_bits ^ sum_bits) >> 63);
  return std::bit_cast<f64>((sum_bits - toward_zero) | sticky);
}
[[gnu::always_inline]] inline u32 biased_exponent(f64 v) {
  return static_cast<u32>(std::bit_cast<u64>(v) >> 52) & 0x7FF;
}
// The difference of two doubles of one sign and one exponent (a - b, or a + b of the other sign), where it
// is a normal number: then it is exact, and no rounding mode, exception enable or the non-IEEE mode changes
// it or raises anything, so that the instruction sets FI and FR clear and the class of a normal number,
// and nothing else. The conversion of an integer to a double that compilers for this processor make (the
// integer as the low word of 2^52 and the difference with 2^52 or 2^52 + 2^31) is such a difference.
// A zero result (of operands equal in magnitude) is exact as well: a positive zero, but for rounding toward
// minus infinity (the FPSCR's `rounding`), where it is a negative one, and it too sets FI and FR clear and
// its class. False, with nothing changed, for anything else: a difference of another sign or exponent, a
// NaN or an infinity (the largest exponent), zeros and denormals (the smallest), and a denormal result.
template <Op op>
[[gnu::always_inline]] inline bool exact_difference(f64 a, f64 b, u32 rounding, f64& out) {
  static_assert(op == Op::kAdd || op == Op::kSub);
  const u64 x = std::bit_cast<u64>(a);
  const u64 y = std::bit_cast<u64>(b);
  // Sign and exponent: the same for a - b, the signs apart for a + b.
  constexpr u64 kApart = op == Op::kSub ? 0 : 0x800;
  if (((x ^ y) >> 52) != kApart || biased_exponent(a) - 1 >= 0x7FE) return false;
  const f64 r = op == Op::kSub ? a - b : a + b;
  if (biased_exponent(r) == 0) [[unlikely]] {
    if ((std::bit_cast<u64>(r) << 1) != 0) return false;
    constexpr u32 kTowardMinusInfinity = 3;
    out = (rounding & kFpscrRn) == kTowardMinusInfinity ? -0.0 : 0.0;
    return true;
  }
  out = r;
  return true;
}
// Whether the exact sum x + y is the double `sum` it was rounded to: then both differences are exact and
// give back the other operand, and otherwise the one of them that is exact (that of the operand larger in
// magnitude) does not. The two differences and their comparisons are made side by side in one vector, with
// one branch on both answers where two scalar comparisons take four (each tests for an unordered pair too):
// a lane that differs (or is unordered) has its sign bit set, which one test finds.
[[gnu::always_inline]] inline bool exact_sum(f64 x, f64 y, f64 sum) {
  const __m128d differences = _mm_sub_pd(_mm_set1_pd(sum), _mm_set_pd(y, x));
  return no_lane_set(_mm_cmpneq_pd(differences, _mm_set_pd(x, y)));
}
// The same for the difference x - b, the exact sum of x and -b being `difference`: x - difference is b and
// difference + b is x. The host's alternating subtraction and addition makes both in one, where the sum's form
// would first negate b, with a constant of its own, on the way of every subtraction.
[[gnu::always_inline]] inline bool exact_difference_of(f64 x, f64 b, f64 difference) {
#if defined(__SSE3__)
  const __m128d back = _mm_addsub_pd(_mm_set_pd(difference, x), _mm_set_pd(b, difference));
  return no_lane_set(_mm_cmpneq_pd(back, _mm_set_pd(x, b)));
#else
  return exact_sum(x, -b, difference);
#endif
}
// Whether the double `bits` that a single-precision result is rounded from gives a single of the common case:
// an exact zero, or a normal single from 2^-125 to below 2^127, so that nothing overflows or is tiny. The
// bounds are taken on the double's high word without its sign (its exponent and the top 21 bits of its
// mantissa): from 2^-125 less 2^-147, which rounds to at least 2^-125, to below 2^127 less 2^106, which rounds
// below 2^127. In two tests that follow the results' magnitudes, not whether they are zeros: zeros come among
// other results as the data has them (products by the zero parts of gradients), and a branch on them would
// miss. The word less one wraps a zero round to the largest, which passes the lower bound, and a zero is below
// the upper one. `NormalUnlessZero`: the double is a zero or a normal number, so that its high word alone tells
// it from a zero; otherwise the lower bound takes the high word of the whole double less one, which stays below
// the bound for every nonzero double whose own high word is zero, and wraps a zero of either sign round to the
// largest (it may pass a step lower, at 2^-125 less 2^-146, which rounds to a normal single as well).
template <bool NormalUnlessZero>
[[gnu::always_inline]] inline bool in_single_range(u64 bits) {
  constexpr u32 kLowest = (u32{1023 - 125} << 21) - 1;  // the high words' bounds: exponent from bit 21
  constexpr u32 kAbove = (u32{1023 + 127} << 21) - 1;
  // (The high word without its sign, taken in one rotation.)
  const u32 high = static_cast<u32>(std::rotr(bits, 31));
  if constexpr (NormalUnlessZero) {
    return high - 1 >= kLowest - 1 && high < kAbove;
  } else {
    const u32 lower = static_cast<u32>(std::rotr(bits - 1, 31));
    return lower >= kLowest - 1 && high < kAbove;
  }
}

// `TestsOperands`: whether the operands are to be tested; a caller that knows them to hold singles or NaNs
// (a NaN operand gives a NaN, which the range test turns away) need not. `PlacesRareSums`: whether a sum
// whose double lands on a single or halfway between two while the exact sum does not is placed here (its
// error term computed) or turned away; a page's own code turns it away, to the interpreter, and so stays
// short. `AddendHoldsSingle`: a fused product's addend is known to hold a single (or a NaN), as its operands do.
template <Op op, bool TestsOperands = true, bool PlacesRareSums = true, bool AddendHoldsSingle = false>
[[gnu::always_inline]] inline bool single_common(f64 a, f64 b, f64 c, f64& result, u64& pending) {
  constexpr bool kUsesC = is_product(op);
  // Products test frA and frC at once (a NaN fails the comparison). The addend of a fused product may be
  // any double: the product is exact, and the sum is placed below as the sum of any two doubles is. An
  // infinite or NaN addend gives a result outside the range below.
  if (TestsOperands && !hold_singles(a, kUsesC ? c : b)) return false;
  f32 narrowed;
  if constexpr (op == Op::kDiv) {
    // A quotient by zero is infinite or a NaN, which the range test below turns away.
    narrowed = static_cast<f32>(a / b);
    // The quotient times the divisor has the dividend's sign (a zero quotient's as well), so that the
    // bits order as the magnitudes do.
    const u64 back = std::bit_cast<u64>(static_cast<f64>(narrowed) * b);
    const u64 dividend = std::bit_cast<u64>(a);
    const bool inexact = back != dividend;
    const bool below = back > dividend;  // the exact quotient lies below the result in magnitude
    // (A mask rather than a choice: the side follows the data, and a branch on it would miss.)
    pending =
        std::bit_cast<u64>(static_cast<f64>(narrowed)) | ((u64{0} - u64{below}) & kDroppedBySingle) | u64{inexact};
    const bool exact_zero = !inexact && (std::bit_cast<u32>(narrowed) << 1) == 0;
    // The single's range in one test that the branch predictor takes off the result's path: without its
    // sign it is a normal one of a biased exponent from 2 to 253 in one unsigned comparison, or an exact
    // zero (whose single is a zero).
    const u32 magnitude = std::bit_cast<u32>(narrowed) << 1;
    if (magnitude - (2u << 24) >= (252u << 24) && !exact_zero) return false;
  } else {
    f64 odd;
    if constexpr (op == Op::kMul) {
      odd = a * c;
    } else {
      const f64 x = kUsesC ? a * c : a;
      const f64 y = (op == Op::kSub || op == Op::kMulSub || op == Op::kNegMulSub) ? -b : b;
      const f64 sum = x + y;
      odd = sum;
      bool apart;  // the sum needs placing: its double may lie on the other side of a single than it does
      if constexpr (!kUsesC && !PlacesRareSums) {
        // A page's own code serves a sum of singles on its exactness alone, tested on every sum: about as
        // many instructions as the exponents' test below, with a branch almost never taken. The exponents'
        // test follows the data, and its branch, missed often in the gradient noise of the guest-code
        // benchmark, cost that a tenth of its time; the exactness test, on the vector unit, costs the
        // single-precision maths there a few percent.
        apart = true;
      } else if constexpr (!kUsesC) {
        // A sum of two singles is exact when their exponents lie within 28 of each other (the 24-bit
        // mantissas and a carry span at most 53 bits); only the others need the error term to place it.
        // The test takes the operands' high words without their signs, exponent and the top of the
        // mantissa: their difference lies within one exponent's step of the exponents' difference, so
        // that a difference of less than 27 steps either way is one of exponents within 27 of each other.
        // (Fewer instructions than the exponents' own difference, and as well predicted: it follows the
        // operands' magnitudes, not their bits. An infinity beside a zero wraps round to a difference that
        // passes: their sum is exact, or no result of the common case.) y is b or -b, of the same exponent.
        constexpr u32 kExponentStep = 1u << 21;  // of a high word shifted out of its sign
        constexpr u32 kWithin = 27 * kExponentStep;
        const u32 high_x = high_word(x);
        const u32 high_b = high_word(b);
        apart = 2 * (high_x - high_b) + kWithin >= 2 * kWithin;
      } else {
        // A product's sum whose dropped bits are neither all zero nor those of a point halfway between two
        // singles is inexact, and lies on the side of the single that the exact sum does: it serves as the
        // odd one. Only the others need the error term.
        constexpr u64 kBelowHalfway = (u64{1} << 28) - 1;
        apart = (std::bit_cast<u64>(sum) & kBelowHalfway) == 0;
      }
      if constexpr (PlacesRareSums) {
        if (apart) [[unlikely]]
          odd = sum_to_odd(x, y, sum);
      } else if (apart) {
        // Exact, the sum serves as it is. (Not unlikely: the sums of products of small integers and of
        // singles of one exponent are exact, and they come in runs; turned away, rarely.)
        constexpr bool kSubtracts = op == Op::kSub || op == Op::kMulSub || op == Op::kNegMulSub;
        if (!(kSubtracts ? exact_difference_of(x, b, sum) : exact_sum(x, y, sum))) [[unlikely]]
          return false;
      }
    }
    narrowed = static_cast<f32>(odd);
    const u64 odd_bits = std::bit_cast<u64>(odd);
    // (The single has the sign of the double it rounds; the negated forms flip both.)
    pending = odd_bits ^ (u64{negates(op)} << 63);
    // (A zero double is the exact result here: a product of singles is exact, and a sum of doubles that
    // rounds to zero is zero.) Nonzero products and sums of singles are normal doubles (at least 2^-298), so
    // that their high word tells a zero; a fused product's addend may be any double (only frA and frC are
    // known or tested to hold singles), a denormal one too, the sum where the product is a zero; but not one
    // known to hold a single: the product is a multiple of 2^-298 and the single of 2^-149, and a nonzero sum
    // of them, exact or rounded, is at least 2^-298.
    constexpr bool kNormalUnlessZero = !kUsesC || op == Op::kMul || AddendHoldsSingle;
    if (!in_single_range<kNormalUnlessZero>(odd_bits)) return false;
  }
  result = negates(op) ? -static_cast<f64>(narrowed) : static_cast<f64>(narrowed);
  return true;
}

// The class of the result that a pending word stands for (see single_common): a zero's or a normal
// number's, by the sign.
[[gnu::always_inline]] inline u32 pending_class(u64 pending) {
  return zero_or_normal_class((pending << 1) == 0, static_cast<u32>(pending >> 63));
}
// The FPSCR after an instruction of the single-precision common case from the one before it and the
// instruction's `pending` word (see single_common): past halfway, or at halfway with the last kept bit odd
// (to even), the magnitude went up; the class is the pending word's.
[[gnu::always_inline]] inline u32 settled_fpscr(u32 before, u64 pending) {
  constexpr u64 kHalfway = u64{1} << 28;
  const u64 dropped = pending & kDroppedBySingle;
  const bool up = dropped + ((pending >> 29) & 1) > kHalfway;
  return common_fpscr_of_class(before, dropped != 0, up, pending_class(pending));
}
// FI and FR as a pending word sets them, in place. Each is the carry out of the dropped bits into the bit above
// them of a sum that passes it exactly when the bit is to be set: the dropped bits and the last kept one past
// halfway for FR (the magnitude went up), the dropped bits past none for FI. (Sums rather than choices: the
// rounding follows the data, and a branch on it would miss; and sums rather than comparisons, which take a
// flag to a register and a shift each.)
[[gnu::always_inline]] inline u32 pending_rounding(u64 pending) {
  constexpr u32 kDroppedBits = 29;
  constexpr u32 kHalfway = 1u << (kDroppedBits - 1);
  constexpr u32 kFrShift = 18;
  constexpr u32 kFiShift = 17;
  static_assert((1u << kFrShift) == kFpscrFr && (1u << kFiShift) == kFpscrFi);
  static_assert(kDroppedBySingle == (1u << kDroppedBits) - 1);
  const u32 dropped = static_cast<u32>(pending) & static_cast<u32>(kDroppedBySingle);
  const u32 last_kept = (static_cast<u32>(pending) >> kDroppedBits) & 1;
  // (Neither sum reaches past the carry's bit: both stay below 2^30.)
  const u32 up = ((dropped + last_kept + (kHalfway - 1)) >> (kDroppedBits - kFrShift)) & kFpscrFr;
  const u32 inexact = ((dropped + static_cast<u32>(kDroppedBySingle)) >> (kDroppedBits - kFiShift)) & kFpscrFi;
  return up | inexact;
}
// The FPSCR where a page left a word pending: the page does so only with XX and FX set (and keeps its FPSCR as
// it was until the word is settled), so that an inexact result changes neither, and the word gives FI, FR
// and the class alone.
[[gnu::always_inline]] inline u32 settled_deferred_fpscr(u32 before, u64 pending) {
  return (before & ~(kFpscrFr | kFpscrFi | kFpscrFprf)) | pending_rounding(pending) | (pending_class(pending) << 12);
}
// The same for a compare, which sets FPCC itself: FI, FR and the class's first bit, which only a negative
// zero sets of the classes a pending word stands for; FPCC is left as it was.
[[gnu::always_inline]] inline u32 settled_deferred_fpscr_but_fpcc(u32 before, u64 pending) {
  constexpr u32 kClassFirstBit = 0x10u << 12;
  static_assert(
      (zero_or_normal_class(true, 1) << 12 & kClassFirstBit) != 0 &&
      ((zero_or_normal_class(true, 0) | zero_or_normal_class(false, 0) | zero_or_normal_class(false, 1)) << 12 &
       kClassFirstBit) == 0);
  constexpr u32 kClassFirstBitShift = 16;
  static_assert((1u << kClassFirstBitShift) == kClassFirstBit);
  const u32 negative_zero = u32{pending == u64{1} << 63} << kClassFirstBitShift;
  return (before & ~(kFpscrFr | kFpscrFi | kClassFirstBit)) | pending_rounding(pending) | negative_zero;
}

// The pending word of an exact result that is a zero or a normal number (of either format): its bits
// without those that a single drops, so that it stands for no rounding and the class of its sign and zero.
[[gnu::always_inline]] inline u64 exact_pending(f64 value) { return std::bit_cast<u64>(value) & ~kDroppedBySingle; }

template <Op op>
[[gnu::always_inline]] inline bool fast_single(u32& fpscr, f64 a, f64 b, f64 c, f64& out) {
  u64 pending;
  if (!single_common<op>(a, b, c, out, pending)) return false;
  fpscr = settled_fpscr(fpscr, pending);
  return true;
}

// The double-precision common case: ordinary operands, no fused product, a result well inside the
// normal range.
template <Op op>
[[gnu::always_inline]] inline bool fast_double(u32& fpscr, f64 a, f64 b, f64 c, f64& out) {
  if constexpr (op != Op::kAdd && op != Op::kSub && op != Op::kMul && op != Op::kDiv) {
    return false;
  } else {
    if (!ordinary(a) || (op != Op::kMul && !ordinary(b)) || (op == Op::kMul && !ordinary(c))) return false;
    f64 value;
    f64 error;  // the exact result minus `value`, or a value of its sign
    if constexpr (op == Op::kAdd || op == Op::kSub) {
      const f64 y = op == Op::kAdd ? b : -b;
      value = a + y;
      const f64 z = value - a;
      error = (a - (value - z)) + (y - z);
    } else if constexpr (op == Op::kMul) {
      value = a * c;
      error = fused(a, c, -value, 0);
    } else {
      if (b == 0) return false;
      value = a / b;
      // The residue a - value * b is exact; the quotient's error has its sign times b's.
      const f64 residue = fused(-value, b, a, 0);
      error = sign_bit(b) ? -residue : residue;
    }
    const f64 magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude < 0x1p-1000 || magnitude > 0x1p1000)) return false;
    if (value == 0 && error != 0) return false;
    // The magnitude went up when the exact result lies toward zero from it.
    const bool inexact = error != 0;
    fpscr = common_fpscr(fpscr, inexact, inexact && sign_bit(error) != sign_bit(value), value);
    out = value;
    return true;
  }
}

// False, with nothing changed, when the operands or the result need the exact path of `arithmetic`.
// Otherwise `fpscr` is as the whole instruction leaves it with this result (callers that go on to set
// the class or the summaries again find them so).
template <Op op, bool single>
[[gnu::always_inline]] inline bool fast_arithmetic(u32& fpscr, f64 a, f64 b, f64 c, f64& out) {
  if ((fpscr & kFpscrOutsideCommonCase) != 0) return false;
  if constexpr (op == Op::kReciprocal || op == Op::kRsqrt) {
    return false;
  } else if constexpr (single) {
    return fast_single<op>(fpscr, a, b, c, out);
  } else {
    return fast_double<op>(fpscr, a, b, c, out);
  }
}
template <Op op, bool single>
[[gnu::always_inline]] inline bool fast_arithmetic(CPUState* cpu, f64 a, f64 b, f64 c, f64& out) {
  return fast_arithmetic<op, single>(cpu->fpscr, a, b, c, out);
}

// The common case as a value, for a page: the result and the FPSCR after the instruction. A result of
// the common case is a zero or a normal number, so that a NaN can stand for "not done": the page tests
// the value it needs anyway instead of a flag that would widen the result. It touches no memory, so
// the page keeps both in registers for the next instruction.
struct Common {
  f64 value;
  u32 fpscr;
  [[gnu::always_inline]] bool done() const { return value == value; }
};
// (Out of line and cold, so that the NaN is not made ready on the way of the common case.)
[[gnu::noinline, gnu::cold]] inline Common not_common(u32 fpscr) {
  return {std::numeric_limits<f64>::quiet_NaN(), fpscr};
}
template <Op O, bool Single>
[[gnu::noinline]] inline Common common(u32 fpscr, f64 a, f64 b, f64 c) {
  Common r{0, fpscr};
  if (fast_arithmetic<O, Single>(r.fpscr, a, b, c, r.value)) [[likely]] {
    return r;
  }
  return not_common(fpscr);
}

// The same with the FPSCR updated in place, for the Windows convention: there a 16-byte value comes
// back through memory, and the hidden pointer to it pushes the last operand onto the stack, which
// puts two stores and reloads on the way of every floating-point instruction (its FPSCR is the
// next one's). One value comes back in a register and every operand goes in one, and the FPSCR makes
// the one trip through memory that the page makes anyway. The NaN again stands for "not done", with
// the FPSCR as it was.
[[gnu::noinline, gnu::cold]] inline f64 not_common_value() { return std::numeric_limits<f64>::quiet_NaN(); }
template <Op O, bool Single>
[[gnu::noinline]] inline f64 common_in_place(u32& fpscr, f64 a, f64 b, f64 c) {
  u32 after = fpscr;
  if (f64 value; fast_arithmetic<O, Single>(after, a, b, c, value)) [[likely]] {
    fpscr = after;
    return value;
  }
  return not_common_value();
}

// The common case as a page calls it, in the form that suits the host's calling convention: true
// with the result in `out` and in `fpscr` the FPSCR as the instruction leaves it, false otherwise.
// `state` is the state's FPSCR, which the Windows form updates in place (then a local copy would
// make two more trips through memory on the way from one instruction's FPSCR to the next's), and
// which the other form leaves to the page, that keeps the FPSCR in a register in between.
template <Op O, bool Single>
[[gnu::always_inline]] inline bool page_common(u32& state, f64 a, f64 b, f64 c, f64& out, u32& fpscr) {
#if defined(_WIN32)
  out = common_in_place<O, Single>(state, a, b, c);
  fpscr = state;
  return out == out;
#else
  const Common r = common<O, Single>(state, a, b, c);
  if (!r.done()) return false;
  fpscr = r.fpscr;
  out = r.value;
  return true;
#endif
}

// Both lanes of a paired-single instruction in the common case, for a page: FI and FR gather both
// lanes', the class is the first lane's. The lanes come back together in one vector register, on either
// host's convention (three values would come back through memory, and the lanes feed the next
// instructions), with the FPSCR updated in place, its one trip through memory, and a NaN in the first
// lane again standing for "not done", with the FPSCR as it was.
[[gnu::noinline, gnu::cold]] inline __m128d not_common_lanes() {
  return _mm_set1_pd(std::numeric_limits<f64>::quiet_NaN());
}
template <Op O>
[[gnu::noinline]] inline __m128d paired_common_in_place(u32& fpscr, f64 a0, f64 b0, f64 c0, f64 a1, f64 b1, f64 c1) {
  u32 first = fpscr;
  f64 value0;
  f64 value1;
  if (!fast_arithmetic<O, true>(first, a0, b0, c0, value0)) [[unlikely]] {
    return not_common_lanes();
  }
  u32 second = first;
  if (!fast_arithmetic<O, true>(second, a1, b1, c1, value1)) [[unlikely]] {
    return not_common_lanes();
  }
  fpscr = ((second | (first & (kFpscrFi | kFpscrFr))) & ~kFpscrFprf) | (first & kFpscrFprf);
  return _mm_set_pd(value1, value0);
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
