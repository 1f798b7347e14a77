// The compiler's vector types for the texel code: the same code runs on every target, in its SIMD
// registers where it has them.
#pragma once

#include <bit>

#include "base/types.hpp"

namespace orlith::gfx::lanes {

using Bytes8 = u8 __attribute__((vector_size(8)));
using Bytes16 = u8 __attribute__((vector_size(16)));
using Lanes16 = u16 __attribute__((vector_size(16)));
using Signed16 = s16 __attribute__((vector_size(16)));
using Lanes32 = u32 __attribute__((vector_size(16)));
using Lanes64 = u64 __attribute__((vector_size(16)));

// Bytes 0-7, or 8-15, in 16-bit lanes.
inline Lanes16 low_bytes(Bytes16 b) {
  return std::bit_cast<Lanes16>(
      __builtin_shufflevector(b, Bytes16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
}
inline Lanes16 high_bytes(Bytes16 b) {
  return std::bit_cast<Lanes16>(
      __builtin_shufflevector(b, Bytes16{}, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
}

// 16-bit lanes 0-3, or 4-7, in 32-bit lanes.
inline Lanes32 low_words(Lanes16 w) {
  return std::bit_cast<Lanes32>(__builtin_shufflevector(w, Lanes16{}, 0, 8, 1, 9, 2, 10, 3, 11));
}
inline Lanes32 high_words(Lanes16 w) {
  return std::bit_cast<Lanes32>(__builtin_shufflevector(w, Lanes16{}, 4, 12, 5, 13, 6, 14, 7, 15));
}

}  // namespace orlith::gfx::lanes
