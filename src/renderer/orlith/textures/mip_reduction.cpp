#include "renderer/orlith/textures/mip_reduction.hpp"

#include <algorithm>
#include <cstring>

#include "renderer/orlith/textures/vector_lanes.hpp"

namespace orlith::gfx {
namespace {

using namespace lanes;

void reduce_texel(const u8* row0, const u8* row1, u32 x0, u32 x1, u8* dst) {
  for (u32 c = 0; c < 4; ++c) {
    const u32 sum = row0[4 * x0 + c] + row0[4 * x1 + c] + row1[4 * x0 + c] + row1[4 * x1 + c];
    dst[c] = static_cast<u8>((sum + 2) >> 2);
  }
}

// Four output texels from eight of each of two rows: the rows add lane by lane, then each texel's
// channels add to its neighbour's.
void reduce_four(const u8* row0, const u8* row1, u8* dst) {
  Bytes16 a[2], b[2];
  std::memcpy(a, row0, 32);
  std::memcpy(b, row1, 32);
  Bytes8 out[2];
  for (u32 half = 0; half < 2; ++half) {
    const Lanes16 first = low_bytes(a[half]) + low_bytes(b[half]);     // texels 0 and 1 of the four
    const Lanes16 second = high_bytes(a[half]) + high_bytes(b[half]);  // texels 2 and 3
    const Lanes16 sums = __builtin_shufflevector(first, second, 0, 1, 2, 3, 8, 9, 10, 11) +
                         __builtin_shufflevector(first, second, 4, 5, 6, 7, 12, 13, 14, 15);
    out[half] = __builtin_convertvector((sums + 2) >> 2, Bytes8);
  }
  std::memcpy(dst, out, 16);
}

}  // namespace

void reduce_level(const u8* src, u32 w, u32 h, u32 out_w, u32 out_h, u8* out) {
  for (u32 y = 0; y < out_h; ++y) {
    const u8* row0 = src + u64{std::min(2 * y, h - 1)} * w * 4;
    const u8* row1 = src + u64{std::min(2 * y + 1, h - 1)} * w * 4;
    u8* dst = out + u64{y} * out_w * 4;
    u32 x = 0;
    // With two or more columns no footprint reaches past the right edge.
    if (w >= 2) {
      for (; x + 4 <= out_w; x += 4) reduce_four(row0 + 8 * x, row1 + 8 * x, dst + 4 * x);
    }
    for (; x < out_w; ++x) reduce_texel(row0, row1, std::min(2 * x, w - 1), std::min(2 * x + 1, w - 1), dst + 4 * x);
  }
}

u64 squared_difference(const u8* a, const u8* b, u64 bytes) {
  // A square is at most 255 squared, and each 32-bit lane takes four a chunk: 4096 chunks stay below 2^32.
  constexpr u64 kChunksPerSum = 4096;
  u64 total = 0;
  u64 i = 0;
  while (i + 16 <= bytes) {
    const u64 end = std::min(bytes & ~u64{15}, i + 16 * kChunksPerSum);
    Lanes32 sum{};
    for (; i < end; i += 16) {
      Bytes16 x, y;
      std::memcpy(&x, a + i, 16);
      std::memcpy(&y, b + i, 16);
      // A difference wraps in its 16-bit lane, but its square, at most 255 squared, comes out exact.
      const Lanes16 low = low_bytes(x) - low_bytes(y), high = high_bytes(x) - high_bytes(y);
      const Lanes16 low_squares = low * low, high_squares = high * high;
      sum += low_words(low_squares) + high_words(low_squares) + low_words(high_squares) + high_words(high_squares);
    }
    total += u64{sum[0]} + sum[1] + sum[2] + sum[3];
  }
  for (; i < bytes; ++i) {
    const s32 d = s32{a[i]} - s32{b[i]};
    total += static_cast<u64>(d * d);
  }
  return total;
}

}  // namespace orlith::gfx
