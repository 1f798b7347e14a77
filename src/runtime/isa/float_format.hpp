// Conversions between the single and double formats as the load and store instructions do them: bit
// for bit, without rounding and without quieting signalling NaNs.
#pragma once

#include <bit>

#include "base/types.hpp"

namespace sablon::isa {

// A single-precision bit pattern widened to double (lfs, psq_l of floats).
constexpr u64 single_to_double_bits(u32 w) {
  const u64 sign = u64{w >> 31} << 63;
  const u32 exponent = (w >> 23) & 0xFF;
  u64 fraction = w & 0x7FFFFF;
  if (exponent == 0xFF) return sign | (u64{0x7FF} << 52) | (fraction << 29);
  if (exponent != 0) return sign | (u64{exponent - 127 + 1023} << 52) | (fraction << 29);
  if (fraction == 0) return sign;
  // Denormal single: normalise.
  s32 e = 1 - 127;
  while ((fraction & 0x800000) == 0) {
    fraction <<= 1;
    e -= 1;
  }
  fraction &= 0x7FFFFF;
  return sign | (u64{static_cast<u32>(e + 1023)} << 52) | (fraction << 29);
}

// A double bit pattern narrowed to single as stfs does: exponents in the single range (and infinities
// and NaNs) keep their top bits, smaller ones denormalise, truncating in both cases.
constexpr u32 double_to_single_bits(u64 d) {
  const u32 exponent = static_cast<u32>((d >> 52) & 0x7FF);
  if (exponent > 896 || (d & 0x7FFFFFFFFFFFFFFFull) == 0) {
    return static_cast<u32>(((d >> 32) & 0xC0000000u) | ((d >> 29) & 0x3FFFFFFFu));
  }
  // Below the smallest single denormal the architecture leaves the result undefined; denormalising on
  // down gives the signed zero.
  const u32 sign = static_cast<u32>(d >> 32) & 0x80000000u;
  if (exponent < 874) return sign;
  u64 fraction = (d & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
  fraction >>= (897 - exponent);
  return sign | static_cast<u32>((fraction >> 29) & 0x007FFFFFu);
}

// The host's conversion widens every single but a NaN exactly (it would quiet a signalling one). (The test
// is the host's comparison of the single with itself, on the register that the conversion reads: a test of
// its bits takes one instruction more.)
[[gnu::always_inline]] inline f64 single_to_double(u32 w) {
  const f32 single = std::bit_cast<f32>(w);
  if (!__builtin_isnan(single)) [[likely]] {
    return static_cast<f64>(single);
  }
  return std::bit_cast<f64>(single_to_double_bits(w));
}
// stfs's narrowing with its common cases in line: a single held as a double (what single-precision code
// stores) is the host's narrowing, which is exact there and gives the same bits; past it, a single's exponent
// or a zero keeps the top bits, and only what denormalises (or lies below) goes out of line. (A NaN, which
// the host's narrowing would quiet, is no single held so: it compares unequal to itself.)
[[gnu::noinline]] inline u32 double_to_single_denormalising(u64 d) { return double_to_single_bits(d); }
// (One test for both, so that zeros stay on the common way in the code as well: the bits without the sign, less
// one, lie at or above those of the smallest exponent that keeps its top bits, a zero's wrapping round to the
// largest value.)
[[gnu::always_inline]] inline u32 double_to_single(f64 v) {
  if (const f32 narrowed = static_cast<f32>(v); static_cast<f64>(narrowed) == v) [[likely]] {
    return std::bit_cast<u32>(narrowed);
  }
  const u64 d = std::bit_cast<u64>(v);
  constexpr u64 kSmallestKept = u64{897} << 53;  // of the bits without the sign
  if ((d << 1) - 1 >= kSmallestKept - 1) [[likely]] {
    return (static_cast<u32>(std::rotr(d, 32)) & 0xC0000000u) | (static_cast<u32>(d >> 29) & 0x3FFFFFFFu);
  }
  return double_to_single_denormalising(d);
}

}  // namespace sablon::isa
