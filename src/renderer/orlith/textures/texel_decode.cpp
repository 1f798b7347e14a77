#include "renderer/orlith/textures/texel_decode.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "base/big_endian.hpp"
#include "renderer/orlith/textures/texture_formats.hpp"
#include "renderer/orlith/textures/vector_lanes.hpp"

namespace orlith::gfx {
namespace {

using sablon::load_be16;

using namespace lanes;

constexpr u8 expand4(u32 v) { return static_cast<u8>(v << 4 | v); }
constexpr u8 expand3(u32 v) { return static_cast<u8>((v << 5) | (v << 2) | (v >> 1)); }
constexpr u8 expand5(u32 v) { return static_cast<u8>((v << 3) | (v >> 2)); }
constexpr u8 expand6(u32 v) { return static_cast<u8>((v << 2) | (v >> 4)); }

static_assert(std::endian::native == std::endian::little, "texels and indices are stored as little-endian words");

constexpr u32 texel(u32 r, u32 g, u32 b, u32 a) { return r | g << 8 | b << 16 | a << 24; }
constexpr u32 grey(u32 i, u32 a) { return i * 0x010101u | a << 24; }

inline void store32(u8* dst, u32 value) { std::memcpy(dst, &value, 4); }
inline void store64(u8* dst, u64 value) { std::memcpy(dst, &value, 8); }
inline u64 pair(u32 left, u32 right) { return u64{left} | u64{right} << 32; }

void put(u8* rgba, u32 r, u32 g, u32 b, u32 a) { store32(rgba, texel(r, g, b, a)); }

void rgb565(u16 w, u8* rgba) { put(rgba, expand5(w >> 11), expand6((w >> 5) & 0x3F), expand5(w & 0x1F), 255); }

void rgb5a3(u16 w, u8* rgba) {
  if (w & 0x8000) {
    put(rgba, expand5((w >> 10) & 0x1F), expand5((w >> 5) & 0x1F), expand5(w & 0x1F), 255);
  } else {
    put(rgba, expand4((w >> 8) & 0xF), expand4((w >> 4) & 0xF), expand4(w & 0xF), expand3((w >> 12) & 7));
  }
}

void ia8(u16 w, u8* rgba) { store32(rgba, grey(w & 0xFF, w >> 8)); }

template <typename T, std::size_t N, typename F>
constexpr std::array<T, N> table_of(F entry) {
  std::array<T, N> table{};
  for (u32 i = 0; i < N; ++i) table[i] = entry(i);
  return table;
}

// Each byte of I4 holds two texels, the high nibble on the left.
constexpr auto kI4Pairs = table_of<u64, 256>([](u32 b) {
  return u64{grey(expand4(b >> 4), expand4(b >> 4))} | u64{grey(expand4(b & 0xF), expand4(b & 0xF))} << 32;
});

// An RGB565 colour splits into a part decided by its high byte and one by its low byte, ORed: red and
// blue come from one byte each, and the widened green's bits from the two bytes are disjoint.
constexpr auto kRgb565High = table_of<u32, 256>([](u32 h) {
  const u32 green_high = h & 7;  // green bits 5-3
  return texel(expand5(h >> 3), green_high << 5 | green_high >> 1, 0, 255);
});
constexpr auto kRgb565Low = table_of<u32, 256>([](u32 l) { return texel(0, (l >> 5) << 2, expand5(l & 0x1F), 0); });
inline u32 rgb565_texel(const u8* be) { return kRgb565High[be[0]] | kRgb565Low[be[1]]; }

// Each tiled format's block shape and how one full row of a block decodes: `row` reads the block's
// bytes for row r and writes the row's kWidth output texels.
struct I4 {
  static constexpr u32 kWidth = 8, kHeight = 8, kBlockBytes = 32, kOutBytes = 4;
  static u64 row_end(u32 r) { return 4 * (r + 1); }
  static void row(const u8* block, u32 r, u8* dst) {
    const u8* src = block + 4 * r;
    for (u32 i = 0; i < 4; ++i) store64(dst + 8 * i, kI4Pairs[src[i]]);
  }
};

template <typename Vector>
inline void store16(u8* dst, Vector value) {
  static_assert(sizeof(Vector) == 16);
  std::memcpy(dst, &value, 16);
}

// The formats below decode sixteen input bytes at a time, kChunkRows rows of a block, with `chunk`; a
// lone edge row goes through the same code from a zero-padded copy.
template <typename Format>
void lone_row(const u8* block, u32 r, u8* dst) {
  constexpr u32 kRowBytes = 16 / Format::kChunkRows;
  constexpr u32 kRowOut = Format::kWidth * Format::kOutBytes;
  u8 src[16] = {};
  std::memcpy(src, block + kRowBytes * r, kRowBytes);
  u8 rows[Format::kChunkRows * kRowOut];
  Format::chunk(src, rows, kRowOut);
  std::memcpy(dst, rows, kRowOut);
}

template <typename Format>
void block_by_chunks(const u8* src, u8* dst, u64 stride) {
  for (u32 r = 0; r < Format::kHeight; r += Format::kChunkRows, src += 16) Format::chunk(src, dst + r * stride, stride);
}

// What every chunked format shares: the block walk calls `row` for edge rows and `block` for whole blocks.
template <typename Format>
struct Chunked {
  static u64 row_end(u32 r) { return 16 / Format::kChunkRows * (r + 1); }
  static void row(const u8* block, u32 r, u8* dst) { lone_row<Format>(block, r, dst); }
  static void block(const u8* src, u8* dst, u64 stride) { block_by_chunks<Format>(src, dst, stride); }
};

// Eight bytes a row, each a texel.
struct I8 : Chunked<I8> {
  static constexpr u32 kWidth = 8, kHeight = 4, kBlockBytes = 32, kOutBytes = 4, kChunkRows = 2;
  static void spread_row(Bytes16 doubled, u8* dst) {
    const Lanes16 pairs = std::bit_cast<Lanes16>(doubled);
    store16(dst, __builtin_shufflevector(pairs, pairs, 0, 0, 1, 1, 2, 2, 3, 3));
    store16(dst + 16, __builtin_shufflevector(pairs, pairs, 4, 4, 5, 5, 6, 6, 7, 7));
  }
  static void chunk(const u8* src, u8* dst, u64 stride) {
    Bytes16 bytes;
    std::memcpy(&bytes, src, 16);
    spread_row(__builtin_shufflevector(bytes, bytes, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7), dst);
    spread_row(__builtin_shufflevector(bytes, bytes, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15),
               dst + stride);
  }
};
// Eight bytes a row, each alpha in its high nibble and intensity in its low one.
struct IA4 : Chunked<IA4> {
  static constexpr u32 kWidth = 8, kHeight = 4, kBlockBytes = 32, kOutBytes = 4, kChunkRows = 2;
  static void chunk(const u8* src, u8* dst, u64 stride) {
    Bytes16 bytes;
    std::memcpy(&bytes, src, 16);
    const Bytes16 low = bytes & 0xF, high = bytes >> 4;
    const Bytes16 intensity = low << 4 | low, alpha = high << 4 | high;
    // (I, I) and (I, A) pairs, then both pairs side by side.
    const Lanes16 ii[2] = {std::bit_cast<Lanes16>(__builtin_shufflevector(intensity, intensity, 0, 0, 1, 1, 2, 2, 3, 3,
                                                                          4, 4, 5, 5, 6, 6, 7, 7)),
                           std::bit_cast<Lanes16>(__builtin_shufflevector(intensity, intensity, 8, 8, 9, 9, 10, 10, 11,
                                                                          11, 12, 12, 13, 13, 14, 14, 15, 15))};
    const Lanes16 ia[2] = {std::bit_cast<Lanes16>(__builtin_shufflevector(intensity, alpha, 0, 16, 1, 17, 2, 18, 3, 19,
                                                                          4, 20, 5, 21, 6, 22, 7, 23)),
                           std::bit_cast<Lanes16>(__builtin_shufflevector(intensity, alpha, 8, 24, 9, 25, 10, 26, 11,
                                                                          27, 12, 28, 13, 29, 14, 30, 15, 31))};
    for (u32 r = 0; r < 2; ++r, dst += stride) {
      store16(dst, __builtin_shufflevector(ii[r], ia[r], 0, 8, 1, 9, 2, 10, 3, 11));
      store16(dst + 16, __builtin_shufflevector(ii[r], ia[r], 4, 12, 5, 13, 6, 14, 7, 15));
    }
  }
};

constexpr Lanes16 expand5(Lanes16 v) { return v << 3 | v >> 2; }

// The 16-bit colour formats: four big-endian words a row, made into (R, G) and (B, A) byte pairs and
// interleaved into texels.
template <typename Channels>
struct Colour16 : Chunked<Colour16<Channels>> {
  static constexpr u32 kWidth = 4, kHeight = 4, kBlockBytes = 32, kOutBytes = 4, kChunkRows = 2;
  static void chunk(const u8* src, u8* dst, u64 stride) {
    Lanes16 words;
    std::memcpy(&words, src, 16);
    words = words << 8 | words >> 8;
    Lanes16 rg, ba;
    Channels::split(words, rg, ba);
    store16(dst, __builtin_shufflevector(rg, ba, 0, 8, 1, 9, 2, 10, 3, 11));
    store16(dst + stride, __builtin_shufflevector(rg, ba, 4, 12, 5, 13, 6, 14, 7, 15));
  }
};
struct Ia8Channels {
  static void split(Lanes16 w, Lanes16& rg, Lanes16& ba) {
    const Lanes16 i = w & 0xFF;
    rg = i | i << 8;
    ba = w;
  }
};
struct Rgb565Channels {
  static void split(Lanes16 w, Lanes16& rg, Lanes16& ba) {
    const Lanes16 g = (w >> 5) & 0x3F;
    rg = expand5(w >> 11) | (g << 2 | g >> 4) << 8;
    ba = expand5(w & 0x1F) | 0xFF00;
  }
};
// Bit 15 set: five bits a colour channel, opaque; clear: three bits of alpha and four a channel.
struct Rgb5a3Channels {
  static void split(Lanes16 w, Lanes16& rg, Lanes16& ba) {
    const Lanes16 opaque = std::bit_cast<Lanes16>(std::bit_cast<Signed16>(w) >> 15);
    // Red and green side by side in one lane's two bytes widen together; the bits that a right shift
    // carries from green into red are masked off.
    const Lanes16 rg5 = ((w >> 10) & 0x1F) | ((w << 3) & 0x1F00);
    const Lanes16 b5 = w & 0x1F;
    const Lanes16 rg4 = ((w >> 8) & 0xF) | ((w << 4) & 0xF00);
    const Lanes16 b4 = w & 0xF;
    const Lanes16 a3 = (w >> 4) & 0x700;
    const Lanes16 rg_opaque = rg5 << 3 | ((rg5 >> 2) & 0x0707);
    const Lanes16 ba_opaque = b5 << 3 | b5 >> 2 | 0xFF00;
    const Lanes16 rg_alpha = rg4 << 4 | rg4;
    const Lanes16 ba_alpha = b4 << 4 | b4 | ((a3 << 5 | a3 << 2 | a3 >> 1) & 0xFF00);
    rg = rg_alpha ^ ((rg_alpha ^ rg_opaque) & opaque);
    ba = ba_alpha ^ ((ba_alpha ^ ba_opaque) & opaque);
  }
};
using IA8 = Colour16<Ia8Channels>;
using RGB565 = Colour16<Rgb565Channels>;
using RGB5A3 = Colour16<Rgb5a3Channels>;

// Sixteen (A, R) pairs, then sixteen (G, B) pairs, both in texel order: interleaving the two halves'
// 16-bit pairs gives A, R, G, B texels, which one byte rotation turns into R, G, B, A.
struct RGBA8 {
  static constexpr u32 kWidth = 4, kHeight = 4, kBlockBytes = 64, kOutBytes = 4;
  static u64 row_end(u32 r) { return 32 + 8 * (r + 1); }
  static void store_rotated(u8* dst, Lanes16 argb) {
    const Lanes32 texels = std::bit_cast<Lanes32>(argb);
    store16(dst, texels >> 8 | texels << 24);
  }
  static void row(const u8* block, u32 r, u8* dst) {
    Lanes16 ar{}, gb{};
    std::memcpy(&ar, block + 8 * r, 8);
    std::memcpy(&gb, block + 32 + 8 * r, 8);
    store_rotated(dst, __builtin_shufflevector(ar, gb, 0, 8, 1, 9, 2, 10, 3, 11));
  }
  static void block(const u8* src, u8* dst, u64 stride) {
    for (u32 half = 0; half < 2; ++half) {
      Lanes16 ar, gb;
      std::memcpy(&ar, src + 16 * half, 16);
      std::memcpy(&gb, src + 32 + 16 * half, 16);
      store_rotated(dst + 2 * half * stride, __builtin_shufflevector(ar, gb, 0, 8, 1, 9, 2, 10, 3, 11));
      store_rotated(dst + (2 * half + 1) * stride, __builtin_shufflevector(ar, gb, 4, 12, 5, 13, 6, 14, 7, 15));
    }
  }
};
// Four bytes a row, two indices each, the high nibble on the left.
struct C4 : Chunked<C4> {
  static constexpr u32 kWidth = 8, kHeight = 8, kBlockBytes = 32, kOutBytes = 2, kChunkRows = 4;
  static void chunk(const u8* src, u8* dst, u64 stride) {
    Bytes8 pairs_of_rows[2];
    std::memcpy(pairs_of_rows, src, 16);
    for (const Bytes8 bytes : pairs_of_rows) {
      const Lanes16 wide = __builtin_convertvector(bytes, Lanes16);
      const Lanes16 left = wide >> 4, right = wide & 0xF;
      store16(dst, __builtin_shufflevector(left, right, 0, 8, 1, 9, 2, 10, 3, 11));
      store16(dst + stride, __builtin_shufflevector(left, right, 4, 12, 5, 13, 6, 14, 7, 15));
      dst += 2 * stride;
    }
  }
};
// Eight byte indices a row, widened to 16 bits.
struct C8 : Chunked<C8> {
  static constexpr u32 kWidth = 8, kHeight = 4, kBlockBytes = 32, kOutBytes = 2, kChunkRows = 2;
  static void chunk(const u8* src, u8* dst, u64 stride) {
    Bytes8 rows[2];
    std::memcpy(rows, src, 16);
    store16(dst, __builtin_convertvector(rows[0], Lanes16));
    store16(dst + stride, __builtin_convertvector(rows[1], Lanes16));
  }
};
// Four big-endian words a row, masked to their 14 index bits.
struct C14X2 : Chunked<C14X2> {
  static constexpr u32 kWidth = 4, kHeight = 4, kBlockBytes = 32, kOutBytes = 2, kChunkRows = 2;
  static void chunk(const u8* src, u8* dst, u64 stride) {
    Lanes16 words;
    std::memcpy(&words, src, 16);
    const Lanes16 indexes = (words << 8 | words >> 8) & 0x3FFF;
    std::memcpy(dst, &indexes, 8);
    std::memcpy(dst + stride, reinterpret_cast<const u8*>(&indexes) + 8, 8);
  }
};

// Walks the padded grid of blocks of one level. Blocks wholly inside the level and the input decode
// row after row without further tests; edge blocks decode each present row into a scratch row first.
template <typename Format>
LevelDecode decode_blocks(u32 width, u32 height, std::span<const u8> in, std::span<u8> out) {
  constexpr u32 kW = Format::kWidth, kH = Format::kHeight, kBytes = Format::kBlockBytes, kBpp = Format::kOutBytes;
  LevelDecode result;
  result.complete = true;
  const u32 blocks_x = (width + kW - 1) / kW;
  const u32 blocks_y = (height + kH - 1) / kH;
  const u64 stride = u64{width} * kBpp;
  u64 block = 0;
  for (u32 by = 0; by < blocks_y; ++by) {
    const u32 y0 = by * kH;
    const u32 rows = std::min(kH, height - y0);
    for (u32 bx = 0; bx < blocks_x; ++bx, block += kBytes) {
      const u32 x0 = bx * kW;
      const u32 count = std::min(kW, width - x0);
      u8* dst = out.data() + u64{y0} * stride + u64{x0} * kBpp;
      if (rows == kH && count == kW && block + kBytes <= in.size()) {
        const u8* src = in.data() + block;
        if constexpr (requires { Format::block(src, dst, stride); }) {
          Format::block(src, dst, stride);
        } else {
          for (u32 r = 0; r < kH; ++r) Format::row(src, r, dst + r * stride);
        }
        continue;
      }
      for (u32 r = 0; r < rows; ++r) {
        if (block + Format::row_end(r) > in.size()) {
          result.complete = false;
          continue;
        }
        u8 scratch[kW * kBpp];
        Format::row(in.data() + block, r, scratch);
        std::memcpy(dst + r * stride, scratch, u64{count} * kBpp);
      }
    }
  }
  result.consumed = block;
  return result;
}

// The eight bytes of a word in 16-bit lanes.
Lanes16 widen_bytes(u64 bytes) { return low_bytes(std::bit_cast<Bytes16>(Lanes64{bytes, 0})); }

// Which colour index 3 of a three-colour block is: CMPR's average made transparent, or BC1's
// transparent black.
enum class ThirdColour { TransparentAverage, TransparentBlack };

// The four colours of a compressed block, one a lane: the end points (c0 and c1, also as texels), then
// their 5:3 and 3:5 blends, or, when c1 is not below c0, their average and the transparent colour. The
// end points sit side by side in 16-bit lanes, so that each blend serves both mixed colours at once;
// both sets are made and one is picked by mask, since which one varies from block to block.
template <ThirdColour kThird>
Lanes32 block_colours(u16 c0, u16 c1, u64 ends) {
  const Lanes16 v = widen_bytes(ends);
  const Lanes16 swapped = widen_bytes(std::rotl(ends, 32));
  const Lanes16 blends = (5 * v + 3 * swapped) >> 3;
  const Lanes16 average = (v + swapped) >> 1;
  const Lanes16 four_colours = Lanes16{} + static_cast<u16>(-static_cast<s32>(c1 < c0));
  constexpr u16 kAll = 0xFFFF;
  constexpr Lanes16 kKeptOfThree = kThird == ThirdColour::TransparentAverage
                                       ? Lanes16{kAll, kAll, kAll, kAll, kAll, kAll, kAll, 0}
                                       : Lanes16{kAll, kAll, kAll, kAll, 0, 0, 0, 0};
  const Lanes16 mixed = ((blends & four_colours) | (average & ~four_colours)) & (kKeptOfThree | four_colours);
  const Bytes8 mixed_bytes = __builtin_convertvector(mixed, Bytes8);
  return std::bit_cast<Lanes32>(__builtin_shufflevector(std::bit_cast<Bytes8>(ends), mixed_bytes, 0, 1, 2, 3, 4, 5, 6,
                                                        7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// For each byte of four 2-bit indices, a full-lane mask per texel for each index bit. CMPR puts texel 0
// in a row byte's top bits, BC1 in its bottom bits.
struct IndexMasks {
  std::array<u32, 4> low, high;
};
constexpr std::array<IndexMasks, 256> index_masks(bool texel0_on_top) {
  std::array<IndexMasks, 256> table{};
  for (u32 b = 0; b < 256; ++b) {
    for (u32 c = 0; c < 4; ++c) {
      const u32 index = (b >> (texel0_on_top ? 6 - 2 * c : 2 * c)) & 3;
      table[b].low[c] = (index & 1) ? ~0u : 0u;
      table[b].high[c] = (index & 2) ? ~0u : 0u;
    }
  }
  return table;
}
constexpr auto kCmprIndexMasks = index_masks(true);
constexpr auto kBc1IndexMasks = index_masks(false);

// A 4 x 4 block's texels from its colours and a byte of four indices per row. The low index bit picks between colours 0
// and 1 and between 2 and 3, the high bit between those two, four texels at a time. Edge blocks go through a scratch
// copy, so that whole ones keep fixed-size stores.
void block_rows(Lanes32 colours, const std::array<IndexMasks, 256>& masks_of, const u8* rows, u8* dst, u64 stride) {
  const Lanes32 p0 = __builtin_shufflevector(colours, colours, 0, 0, 0, 0);
  const Lanes32 p2 = __builtin_shufflevector(colours, colours, 2, 2, 2, 2);
  const Lanes32 p01 = __builtin_shufflevector(colours, colours, 1, 1, 1, 1) ^ p0;
  const Lanes32 p23 = __builtin_shufflevector(colours, colours, 3, 3, 3, 3) ^ p2;
  for (u32 r = 0; r < 4; ++r, dst += stride) {
    const IndexMasks& masks = masks_of[rows[r]];
    const Lanes32 low = std::bit_cast<Lanes32>(masks.low), high = std::bit_cast<Lanes32>(masks.high);
    const Lanes32 first = p0 ^ (p01 & low);
    const Lanes32 second = p2 ^ (p23 & low);
    store16(dst, first ^ ((first ^ second) & high));
  }
}

// The in-level part of a block decoded into a 4 x 4 scratch.
void copy_edge(const u8* scratch, u8* dst, u64 stride, u32 rows, u32 columns) {
  for (u32 r = 0; r < rows; ++r) std::memcpy(dst + r * stride, scratch + 16 * r, 4 * columns);
}

// One 8-byte CMPR sub-block: two big-endian end points, then the four index rows.
void cmpr_sub_block(const u8* sub, u8* dst, u64 stride) {
  const u64 ends = pair(rgb565_texel(sub), rgb565_texel(sub + 2));
  block_rows(block_colours<ThirdColour::TransparentAverage>(load_be16(sub), load_be16(sub + 2), ends), kCmprIndexMasks,
             sub + 4, dst, stride);
}

// One 8-byte BC1 block: two little-endian end points, then the index rows.
void bc1_block(const u8* block, u8* dst, u64 stride) {
  const u16 c0 = static_cast<u16>(block[0] | block[1] << 8), c1 = static_cast<u16>(block[2] | block[3] << 8);
  const u64 ends = pair(kRgb565High[block[1]] | kRgb565Low[block[0]], kRgb565High[block[3]] | kRgb565Low[block[2]]);
  block_rows(block_colours<ThirdColour::TransparentBlack>(c0, c1, ends), kBc1IndexMasks, block + 4, dst, stride);
}

LevelDecode decode_cmpr(u32 width, u32 height, std::span<const u8> in, std::span<u8> out) {
  LevelDecode result;
  result.complete = true;
  const u32 blocks_x = (width + 7) / 8;
  const u32 blocks_y = (height + 7) / 8;
  const u64 stride = u64{width} * 4;
  u64 offset = 0;
  for (u32 by = 0; by < blocks_y; ++by) {
    for (u32 bx = 0; bx < blocks_x; ++bx) {
      u8* block_dst = out.data() + u64{by} * 8 * stride + u64{bx} * 32;
      if (bx * 8 + 8 <= width && by * 8 + 8 <= height && offset + 32 <= in.size()) {
        const u8* block = in.data() + offset;
        cmpr_sub_block(block, block_dst, stride);
        cmpr_sub_block(block + 8, block_dst + 16, stride);
        cmpr_sub_block(block + 16, block_dst + 4 * stride, stride);
        cmpr_sub_block(block + 24, block_dst + 4 * stride + 16, stride);
        offset += 32;
        continue;
      }
      for (u32 quarter = 0; quarter < 4; ++quarter, offset += 8) {
        if (offset + 8 > in.size()) {
          result.complete = false;
          continue;
        }
        const u32 x0 = bx * 8 + (quarter & 1) * 4;
        const u32 y0 = by * 8 + (quarter >> 1) * 4;
        if (x0 >= width || y0 >= height) continue;
        u8 scratch[4 * 16];
        cmpr_sub_block(in.data() + offset, scratch, 16);
        copy_edge(scratch, block_dst + (quarter >> 1) * 4 * stride + (quarter & 1) * 16, stride,
                  std::min(4u, height - y0), std::min(4u, width - x0));
      }
    }
  }
  result.consumed = offset;
  return result;
}

}  // namespace

bool is_tiled_format(u32 format) { return format <= 6 || (format >= 8 && format <= 10) || format == 14; }

TexelOutput tiled_output(u32 format) { return format >= 8 && format <= 10 ? TexelOutput::Index16 : TexelOutput::Rgba8; }

u32 output_bytes_per_texel(TexelOutput output) { return output == TexelOutput::Rgba8 ? 4 : 2; }

LevelDecode decode_tiled_level(u32 format, u32 width, u32 height, std::span<const u8> in, std::span<u8> out) {
  switch (format) {
    case 0: return decode_blocks<I4>(width, height, in, out);
    case 1: return decode_blocks<I8>(width, height, in, out);
    case 2: return decode_blocks<IA4>(width, height, in, out);
    case 3: return decode_blocks<IA8>(width, height, in, out);
    case 4: return decode_blocks<RGB565>(width, height, in, out);
    case 5: return decode_blocks<RGB5A3>(width, height, in, out);
    case 6: return decode_blocks<RGBA8>(width, height, in, out);
    case 8: return decode_blocks<C4>(width, height, in, out);
    case 9: return decode_blocks<C8>(width, height, in, out);
    case 10: return decode_blocks<C14X2>(width, height, in, out);
    case 14: return decode_cmpr(width, height, in, out);
    default: return {};
  }
}

void decode_entry16(u32 layout, u16 word, u8* rgba) {
  if (layout == 3) {
    ia8(word, rgba);
  } else if (layout == 4) {
    rgb565(word, rgba);
  } else {
    rgb5a3(word, rgba);
  }
}

void expand_indexes(std::span<const u8> indexes, std::span<const u8> colours, std::span<u8> out) {
  // The colours and one transparent black past them: indexes clamp to it rather than branch.
  const u32 count = static_cast<u32>(colours.size() / 4);
  std::vector<u32> colour_of(u64{count} + 1, 0);
  std::memcpy(colour_of.data(), colours.data(), u64{count} * 4);
  const u64 texels = std::min<u64>(indexes.size() / 2, out.size() / 4);
  for (u64 t = 0; t < texels; ++t) {
    u16 index;
    std::memcpy(&index, indexes.data() + 2 * t, 2);
    store32(out.data() + 4 * t, colour_of[std::min<u32>(index, count)]);
  }
}

void decode_grey_run(u32 in_bytes_per_texel, std::span<const u8> in, std::span<u8> out) {
  const u64 texels = std::min<u64>(in.size() / in_bytes_per_texel, out.size() / 4);
  // Sixteen input bytes at a time: sixteen R8 texels as two 8-texel I8 rows side by side, or eight RG8
  // (intensity, alpha) pairs, little-endian, as IA8's words are once swapped.
  const u64 per_chunk = 16 / in_bytes_per_texel;
  auto chunk = [&](const u8* src, u8* dst) {
    if (in_bytes_per_texel == 1) {
      I8::chunk(src, dst, 32);
      return;
    }
    Lanes16 words;
    std::memcpy(&words, src, 16);
    Lanes16 rg, ba;
    Ia8Channels::split(words, rg, ba);
    store16(dst, __builtin_shufflevector(rg, ba, 0, 8, 1, 9, 2, 10, 3, 11));
    store16(dst + 16, __builtin_shufflevector(rg, ba, 4, 12, 5, 13, 6, 14, 7, 15));
  };
  u64 t = 0;
  for (; t + per_chunk <= texels; t += per_chunk) chunk(in.data() + t * in_bytes_per_texel, out.data() + 4 * t);
  if (t == texels) return;
  u8 src[16] = {};
  u8 dst[64];
  std::memcpy(src, in.data() + t * in_bytes_per_texel, (texels - t) * in_bytes_per_texel);
  chunk(src, dst);
  std::memcpy(out.data() + 4 * t, dst, (texels - t) * 4);
}

LevelDecode decode_bc1_level(u32 width, u32 height, std::span<const u8> in, std::span<u8> out) {
  LevelDecode result;
  result.complete = true;
  const u32 blocks_x = (width + 3) / 4;
  const u32 blocks_y = (height + 3) / 4;
  const u64 stride = u64{width} * 4;
  u64 offset = 0;
  for (u32 by = 0; by < blocks_y; ++by) {
    for (u32 bx = 0; bx < blocks_x; ++bx, offset += 8) {
      if (offset + 8 > in.size()) {
        result.complete = false;
        continue;
      }
      u8* dst = out.data() + u64{by} * 4 * stride + u64{bx} * 16;
      if (bx * 4 + 4 <= width && by * 4 + 4 <= height) {
        bc1_block(in.data() + offset, dst, stride);
        continue;
      }
      u8 scratch[4 * 16];
      bc1_block(in.data() + offset, scratch, 16);
      copy_edge(scratch, dst, stride, std::min(4u, height - by * 4), std::min(4u, width - bx * 4));
    }
  }
  result.consumed = offset;
  return result;
}

}  // namespace orlith::gfx
