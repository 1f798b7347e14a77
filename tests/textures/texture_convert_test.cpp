/*
 * Checks texture conversion, mip analysis, palette handling and replacement names against separate
 * models and values worked out by hand. A per-texel model finds each texel's bytes and widens
 * them, and the converter's output is compared with it over many formats, odd sizes, mip chains
 * and cut-off input. The mip tests rebuild the reduction and the score in plain loops, and the
 * rest pin down palette hashes, built names and the names the parser takes or refuses. Random
 * input comes from fixed seeds, so a failure repeats. Palette slots are global, and the test that
 * loads them resets them at both ends.
 */
#include "renderer/orlith/textures/texture_convert.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "renderer/orlith/textures/mip_reduction.hpp"
#include "renderer/orlith/textures/replacement_names.hpp"
#include "renderer/orlith/textures/texture_decode.hpp"

namespace {

using orlith::gfx::convert_texture;
using orlith::gfx::TextureCaps;
using Rgba = std::array<u8, 4>;

// A second, per-texel model of the GX layouts: where texel (x, y) of a level lives and what it means.
struct Layout {
  // Width and height count texels and block_bytes is the stored size. Blocks are stored whole and
  // row by row, even where the image covers only part of one.
  u32 block_w, block_h, block_bytes;
};

// A block fills 32 bytes at each depth: 8 x 8 at 4 bits, 8 x 4 at 8 bits or 4 x 4 at 16 bits.
// Format 6 has 32 bits a texel and takes 64 bytes for 4 x 4.
Layout layout_of(u32 format) {
  switch (format) {
    case 0:
    case 8:
    case 14: return {8, 8, 32};
    case 1:
    case 2:
    case 9: return {8, 4, 32};
    case 6: return {4, 4, 64};
    default: return {4, 4, 32};
  }
}

// Multiplying by 17 repeats the four bits: 0xA becomes 0xAA, and 15 becomes 255.
u8 e4(u32 v) { return static_cast<u8>(v * 17); }
// Narrow fields widen by repeating their top bits below them.
u8 e5(u32 v) { return static_cast<u8>((v << 3) | (v >> 2)); }
// 63 gives 252 | 3 = 255, so the full field value reaches full brightness.
u8 e6(u32 v) { return static_cast<u8>((v << 2) | (v >> 4)); }
// Three bits need two repeats to fill a byte: 3 gives 96 | 12 | 1 = 109.
u8 e3(u32 v) { return static_cast<u8>((v << 5) | (v << 2) | (v >> 1)); }

// Layout 3 is IA8 with alpha in the high byte, 4 is RGB565, and anything else is read as RGB5A3.
// There the top bit picks opaque 5-bit channels, or 4-bit channels with 3 bits of alpha. The word
// 0x3000 has that bit clear and alpha 3, giving {0, 0, 0, 109}.
Rgba color16(u32 layout, u16 w) {
  if (layout == 3) return {static_cast<u8>(w), static_cast<u8>(w), static_cast<u8>(w), static_cast<u8>(w >> 8)};
  if (layout == 4) return {e5(w >> 11), e6((w >> 5) & 63), e5(w & 31), 255};
  if (w & 0x8000) return {e5((w >> 10) & 31), e5((w >> 5) & 31), e5(w & 31), 255};
  return {e4((w >> 8) & 15), e4((w >> 4) & 15), e4(w & 15), e3((w >> 12) & 7)};
}

// The texel's colour (or, for palette formats, its index in the first channel) from the raw bytes.
std::array<u32, 4> reference_texel(u32 format, const u8* level, u32 width, u32 x, u32 y) {
  const Layout l = layout_of(format);
  // Rounding up counts a partly used block at the right edge: 13 texels in blocks 8 wide take 2
  // blocks.
  const u32 blocks_x = (width + l.block_w - 1) / l.block_w;
  // For format 1 at width 13, texel (9, 5) is in block 1 * 2 + 1 = 3, at byte 96. Its place k
  // inside the block is 1 * 8 + 1 = 9, so its byte is 105.
  const u8* block = level + (u64{y / l.block_h} * blocks_x + x / l.block_w) * l.block_bytes;
  const u32 k = (y % l.block_h) * l.block_w + x % l.block_w;
  auto be16 = [](const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); };
  // The even texel of a pair is in the high half of the byte.
  auto nibble = [&](u32 i) { return (block[i / 2] >> ((i & 1) ? 0 : 4)) & 15u; };
  switch (format) {
    case 0: {
      const u8 i = e4(nibble(k));
      return {i, i, i, i};
    }
    case 1: return {block[k], block[k], block[k], block[k]};
    // The low half of the byte is the intensity and the high half the alpha.
    case 2: return {e4(block[k] & 15), e4(block[k] & 15), e4(block[k] & 15), e4(block[k] >> 4)};
    case 3:
    case 4:
    case 5: {
      const Rgba c = color16(format, be16(block + 2 * k));
      return {c[0], c[1], c[2], c[3]};
    }
    // The block comes in two 32-byte halves, alpha and red pairs first, then green and blue. Texel
    // 0 has alpha at byte 0, red at 1, green at 32 and blue at 33.
    case 6: return {block[2 * k + 1], block[32 + 2 * k], block[33 + 2 * k], block[2 * k]};
    case 8: return {nibble(k), 0, 0, 0};
    case 9: return {block[k], 0, 0, 0};
    // Indexes have 14 bits; the top two bits of the word are dropped.
    case 10: return {be16(block + 2 * k) & 0x3FFFu, 0, 0, 0};
    case 14: {
      // The 8 x 8 block is four 4 x 4 quarters of 8 bytes, left to right and then down. Texel (5,
      // 2) is in quarter 1, at byte 8.
      const u8* sub = block + 8 * (((y % 8) / 4) * 2 + (x % 8) / 4);
      const u16 c0 = be16(sub), c1 = be16(sub + 2);
      // Each row of a quarter has one index byte with its leftmost texel in the top two bits, so
      // the shift runs 6, 4, 2, 0.
      const u32 index = (sub[4 + y % 4] >> (6 - 2 * (x % 4))) & 3;
      const Rgba a = color16(4, c0), b = color16(4, c1);
      std::array<u32, 4> out{};
      for (int ch = 0; ch < 3; ++ch) {
        // The raw colour words choose the mode. With the first larger, indexes 2 and 3 blend 5/8
        // to 3/8 each way: 255 and 0 give 159 and 95. Otherwise both take the midpoint, 127, and
        // index 3 has alpha 0 but keeps that colour.
        const u32 values[4] = {a[ch], b[ch], c1 < c0 ? (5u * a[ch] + 3u * b[ch]) / 8 : (a[ch] + b[ch]) / 2u,
                               c1 < c0 ? (3u * a[ch] + 5u * b[ch]) / 8 : (a[ch] + b[ch]) / 2u};
        out[ch] = values[index];
      }
      out[3] = index == 3 && !(c1 < c0) ? 0 : 255;
      return out;
    }
    default: return {};
  }
}

// Formats 65 and 67 are plain rows without padding, while the others round up to whole blocks. A
// 13 x 7 level of format 14 covers 2 x 1 blocks and takes 64 bytes.
u64 level_bytes(u32 format, u32 w, u32 h) {
  if (format == 65 || format == 67) return u64{w} * h * (format == 65 ? 1 : 2);
  if (format == 78) return u64{(w + 3) / 4} * ((h + 3) / 4) * 8;
  const Layout l = layout_of(format);
  return u64{(w + l.block_w - 1) / l.block_w} * ((h + l.block_h - 1) / l.block_h) * l.block_bytes;
}

// The C++ standard fixes what mt19937 yields for a seed, so the bytes are the same on each
// platform.
std::vector<u8> random_bytes(std::size_t n, u32 seed) {
  std::mt19937 rng(seed);
  std::vector<u8> out(n);
  for (auto& b : out) b = static_cast<u8>(rng());
  return out;
}

// The host formats in RGBA8: R8 and RG8 texel by texel through the whole chain, BC1 in rows of
// little-endian 4 x 4 blocks, its palette made as CMPR's but with transparent black as a third colour.
std::array<u32, 4> reference_host_texel(u32 format, const u8* level, u32 width, u32 x, u32 y) {
  const u64 t = u64{y} * width + x;
  if (format == 65) return {level[t], level[t], level[t], level[t]};
  if (format == 67) return {level[2 * t], level[2 * t], level[2 * t], level[2 * t + 1]};
  const u8* block = level + (u64{y / 4} * ((width + 3) / 4) + x / 4) * 8;
  const u16 c0 = static_cast<u16>(block[0] | block[1] << 8), c1 = static_cast<u16>(block[2] | block[3] << 8);
  const u32 bits = u32{block[4]} | u32{block[5]} << 8 | u32{block[6]} << 16 | u32{block[7]} << 24;
  // Here the first texel has the lowest two bits, the reverse of the GX block. Texel (1, 2) is
  // number 9, so its index starts at bit 18.
  const u32 index = (bits >> (2 * ((y % 4) * 4 + x % 4))) & 3;
  const Rgba a = color16(4, c0), b = color16(4, c1);
  std::array<u32, 4> out{};
  for (int ch = 0; ch < 3; ++ch) {
    const u32 values[4] = {a[ch], b[ch], c1 < c0 ? (5u * a[ch] + 3u * b[ch]) / 8 : (a[ch] + b[ch]) / 2u,
                           c1 < c0 ? (3u * a[ch] + 5u * b[ch]) / 8 : 0u};
    out[ch] = values[index];
  }
  out[3] = index == 3 && !(c1 < c0) ? 0 : 255;
  return out;
}

// The tiled formats, then the host formats that a device without their texture formats gets in RGBA8.
TEST(TextureConvert, EveryFormatAgreesWithThePerTexelModelAtOddSizesWithMips) {
  for (u32 format : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 14u, 65u, 67u, 78u}) {
    // The sizes cover partial blocks, a single texel, sides that reach 1 before the chain ends,
    // and whole blocks. 9 x 17 runs through 4 x 8, 2 x 4 and 1 x 2 to 1 x 1.
    for (auto [width, height, mips] : {std::array<u32, 3>{13, 7, 3}, {1, 1, 1}, {9, 17, 5}, {64, 8, 2}}) {
      u64 total = 0;
      for (u32 m = 0; m < mips; ++m) total += level_bytes(format, std::max(1u, width >> m), std::max(1u, height >> m));
      const auto input = random_bytes(total, format * 1000 + width);
      const auto converted = convert_texture(format, width, height, mips, input, TextureCaps{});
      // Formats 8 to 10 hold palette indexes, which stay 16-bit integers until a palette is
      // applied, so the output has 2 bytes a texel instead of 4.
      const bool index = format >= 8 && format <= 10;
      ASSERT_EQ(converted.format, index ? wgpu::TextureFormat::R16Sint : wgpu::TextureFormat::RGBA8Unorm);
      const u32 bpp = index ? 2 : 4;
      u64 in_offset = 0, out_offset = 0;
      for (u32 m = 0; m < mips; ++m) {
        const u32 w = std::max(1u, width >> m), h = std::max(1u, height >> m);
        for (u32 y = 0; y < h; ++y) {
          for (u32 x = 0; x < w; ++x) {
            const auto expected = format >= 65 ? reference_host_texel(format, input.data() + in_offset, w, x, y)
                                               : reference_texel(format, input.data() + in_offset, w, x, y);
            const u8* got = converted.data.data() + out_offset + (u64{y} * w + x) * bpp;
            if (index) {
              u16 value;
              std::memcpy(&value, got, 2);
              ASSERT_EQ(value, expected[0]) << format << " level " << m << " at " << x << "," << y;
            } else {
              for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(got[c], expected[c]) << format << " level " << m << " at " << x << "," << y << " ch " << c;
              }
            }
          }
        }
        // The two offsets advance differently: input levels include block padding, output levels
        // do not. A 13 x 7 level of format 1 takes 128 bytes in and 364 out.
        in_offset += level_bytes(format, w, h);
        out_offset += u64{w} * h * bpp;
      }
    }
  }
}

// The end of the bytes texel (x, y) is read from: its block row, or for CMPR its 8-byte quarter.
u64 texel_bytes_end(u32 format, u32 width, u32 x, u32 y) {
  const u64 t = u64{y} * width + x;
  if (format == 65) return t + 1;
  if (format == 67) return 2 * t + 2;
  if (format == 78) return (u64{y / 4} * ((width + 3) / 4) + x / 4) * 8 + 8;
  const Layout l = layout_of(format);
  const u64 block = (u64{y / l.block_h} * ((width + l.block_w - 1) / l.block_w) + x / l.block_w) * l.block_bytes;
  const u32 r = y % l.block_h;
  // Colours and indexes are both needed, so the whole quarter must be there: texel (5, 1) of the
  // first block ends at byte 16.
  if (format == 14) return block + 8 * (((y % 8) / 4) * 2 + (x % 8) / 4) + 8;
  // The green and blue half comes second and sets the end: row 0 needs bytes up to 40.
  if (format == 6) return block + 32 + 8 * (r + 1);
  // The other blocks split evenly into rows: 4 bytes each for an 8 x 8 block, 8 for the rest.
  return block + u64{l.block_bytes / l.block_h} * (r + 1);
}

TEST(TextureConvert, ShortInputDecodesEveryWholeRowAndLeavesTheRestZero) {
  for (u32 format : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 14u, 65u, 67u, 78u}) {
    constexpr u32 kWidth = 21, kHeight = 13;
    const bool host = format >= 65;
    const u64 full = level_bytes(format, kWidth, kHeight);
    // Past a row end, exactly at one, and one byte short of the whole level.
    for (u64 length : {full / 3 + 5, (full / 2) & ~u64{7}, full - 1}) {
      const auto input = random_bytes(static_cast<std::size_t>(length), format + 7);
      const auto converted = convert_texture(format, kWidth, kHeight, 1, input, TextureCaps{});
      const u32 bpp = format >= 8 && format <= 10 ? 2 : 4;
      for (u32 y = 0; y < kHeight; ++y) {
        for (u32 x = 0; x < kWidth; ++x) {
          // Presence goes by block row, not by texel. With 133 bytes of format 1, bytes 128 to 132
          // are there but their row ends at 136, so its texels must all be zero.
          const bool present = texel_bytes_end(format, kWidth, x, y) <= length;
          const auto expected = !present ? std::array<u32, 4>{}
                                : host   ? reference_host_texel(format, input.data(), kWidth, x, y)
                                         : reference_texel(format, input.data(), kWidth, x, y);
          const u8* got = converted.data.data() + (u64{y} * kWidth + x) * bpp;
          for (u32 c = 0; c < bpp; ++c) {
            // An index is compared byte by byte with its low byte first, as a little-endian host
            // stores it.
            const u32 want = bpp == 2 ? (expected[0] >> (8 * c)) & 0xFF : expected[c];
            ASSERT_EQ(got[c], want) << format << " length " << length << " at " << x << "," << y << " byte " << c;
          }
        }
      }
    }
  }
}

TEST(TextureConvert, Rgb5a3Words) {
  // In 0x7FFF the top bit is clear and each field is full, while 0xFC1F sets it with red and blue
  // at 31 and green at 0.
  const std::pair<u16, Rgba> cases[] = {
      {0x3000, {0, 0, 0, 109}}, {0x7FFF, {255, 255, 255, 255}}, {0x0000, {0, 0, 0, 0}},
      {0x8000, {0, 0, 0, 255}}, {0xFC1F, {255, 0, 255, 255}},
  };
  for (auto [word, expected] : cases) {
    // Even a 1 x 1 texture takes a whole 32-byte block; its texel is the first word, high byte
    // first.
    std::vector<u8> block(32, 0);
    block[0] = static_cast<u8>(word >> 8);
    block[1] = static_cast<u8>(word);
    const auto out = convert_texture(5, 1, 1, 1, block, TextureCaps{});
    EXPECT_EQ((Rgba{out.data.data()[0], out.data.data()[1], out.data.data()[2], out.data.data()[3]}), expected) << word;
  }
}

TEST(TextureConvert, ShortInputIsNeverReadPastAndLeavesItsTexelsZero) {
  // An 8 x 8 I8 texture is two 32-byte blocks; give the first block and half a row of the second.
  std::vector<u8> input(36, 0x7F);
  const auto out = convert_texture(1, 8, 8, 1, input, TextureCaps{});
  EXPECT_EQ(out.data.data()[0], 0x7F);
  EXPECT_EQ(out.data.data()[(4 * 8) * 4], 0);  // row 4 comes from the missing block
  // With no input at all, whatever is returned for the two levels has to be zero.
  const auto none = convert_texture(6, 4, 4, 2, {}, TextureCaps{});
  for (std::size_t i = 0; i < none.data.size(); ++i) ASSERT_EQ(none.data.data()[i], 0);
}

TEST(TextureConvert, HostFormatsPassThroughWhenTheDeviceSamplesThem) {
  // With both capability flags on, formats 65 and 78 keep their R8 and BC1 formats instead of
  // being widened to RGBA8.
  const TextureCaps all{true, true};
  EXPECT_EQ(convert_texture(70, 4, 4, 1, {}, all).format, wgpu::TextureFormat::RGBA8Unorm);
  EXPECT_TRUE(convert_texture(70, 4, 4, 1, {}, all).data.empty());
  EXPECT_EQ(convert_texture(65, 4, 4, 1, {}, all).format, wgpu::TextureFormat::R8Unorm);
  EXPECT_EQ(convert_texture(78, 4, 4, 1, {}, all).format, wgpu::TextureFormat::BC1RGBAUnorm);
  const u8 rg[] = {0x40, 0x80};
  const auto expanded = convert_texture(67, 1, 1, 1, rg, TextureCaps{});
  EXPECT_EQ((Rgba{expanded.data.data()[0], expanded.data.data()[1], expanded.data.data()[2], expanded.data.data()[3]}),
            (Rgba{0x40, 0x40, 0x40, 0x80}));
  // A three-colour BC1 block (colour 0 <= colour 1) makes index 3 transparent black.
  const u8 bc1[] = {0x00, 0xF8, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
  // Read low byte first, both colour words are 0xF800, so neither is larger, and the 0xFF bytes
  // give each texel index 3.
  const auto decoded = convert_texture(78, 4, 4, 1, bc1, TextureCaps{});
  EXPECT_EQ((Rgba{decoded.data.data()[0], decoded.data.data()[1], decoded.data.data()[2], decoded.data.data()[3]}),
            (Rgba{0, 0, 0, 0}));
}

TEST(TextureConvert, ArbitraryMipVerdict) {
  // 4 x 4 RGBA8 in three levels whose smaller levels are exact 2 x 2 averages: not arbitrary.
  std::vector<u8> chain(16 * 4 + 4 * 4 + 4, 0);
  // Level 0 fills bytes 0 to 63, level 1 starts at 64 and level 2 at 80.
  for (u32 i = 0; i < 64; ++i) chain[i] = static_cast<u8>(i * 3);
  // Adding 2 before the shift rounds to nearest: a sum of 3 gives 1, not 0. The reduction under
  // test must round the same way.
  const auto l1 = [&](u32 x, u32 y, u32 c) {
    u32 sum = 0;
    for (u32 dy = 0; dy < 2; ++dy)
      for (u32 dx = 0; dx < 2; ++dx) sum += chain[((2 * y + dy) * 4 + 2 * x + dx) * 4 + c];
    return static_cast<u8>((sum + 2) >> 2);
  };
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 2; ++x)
      for (u32 c = 0; c < 4; ++c) chain[64 + (y * 2 + x) * 4 + c] = l1(x, y, c);
  for (u32 c = 0; c < 4; ++c) {
    chain[80 + c] = static_cast<u8>((chain[64 + c] + chain[68 + c] + chain[72 + c] + chain[76 + c] + 2) >> 2);
  }
  EXPECT_FALSE(orlith::gfx::arb_mip_check(4, 4, 3, chain));
  std::vector<u8> flipped(chain.size(), 255);
  // Level 0 is black and the smaller levels are all 255, so each differs by 255 / 2.56, about
  // 99.6, far above the limit of 15.
  std::fill(flipped.begin(), flipped.begin() + 64, 0);
  EXPECT_TRUE(orlith::gfx::arb_mip_check(4, 4, 3, flipped));
  // A single level has nothing to be compared with, so the answer is no whatever the bytes are.
  EXPECT_FALSE(orlith::gfx::arb_mip_check(4, 4, 1, flipped));
  // Eleven levels of 1024 x 1: a flat level 0 of 100, levels 1 to 9 off by 41 (41 / 2.56 = 16.0 each),
  // level 10 exact. Over all ten comparisons the mean is 14.4, not arbitrary; the first nine alone say 16.0.
  std::vector<u8> long_chain;
  for (u32 level = 0; level < 11; ++level) {
    const u8 value = level == 0 || level == 10 ? 100 : 141;
    long_chain.insert(long_chain.end(), std::size_t{1024u >> level} * 4, value);
  }
  EXPECT_FALSE(orlith::gfx::arb_mip_check(1024, 1, 11, long_chain));
  // Ten levels make nine comparisons. The buffer still holds the four bytes of the eleventh level,
  // which must not count.
  EXPECT_TRUE(orlith::gfx::arb_mip_check(1024, 1, 10, long_chain));
}

// The verdict's model: each level against the 2 x 2 reduction (rounded, edges clamped) of the model's
// own reduction of the level above; the mean over levels of RMS / 2.56 above 15 is arbitrary.
std::vector<u8> model_reduce(const std::vector<u8>& src, u32 w, u32 h) {
  // An odd side loses its last column or row: 13 halves to 6, and the last pair read is 10 and 11.
  const u32 ow = std::max(1u, w / 2), oh = std::max(1u, h / 2);
  std::vector<u8> out(u64{ow} * oh * 4);
  // Clamping matters only for a side of 1, where both samples of a pair fall on the same texel.
  auto at = [&](u32 x, u32 y, u32 c) { return src[(u64{std::min(y, h - 1)} * w + std::min(x, w - 1)) * 4 + c]; };
  for (u32 y = 0; y < oh; ++y)
    for (u32 x = 0; x < ow; ++x)
      for (u32 c = 0; c < 4; ++c) {
        const u32 sum =
            at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
        out[(u64{y} * ow + x) * 4 + c] = static_cast<u8>((sum + 2) / 4);
      }
  return out;
}

TEST(MipReduction, ReducesAndComparesLikeTheModel) {
  for (auto [w, h] : {std::pair{13u, 7u}, {1u, 9u}, {9u, 1u}, {64u, 40u}, {2u, 2u}, {17u, 3u}}) {
    const auto level = random_bytes(u64{w} * h * 4, w * 100 + h);
    const u32 ow = std::max(1u, w / 2), oh = std::max(1u, h / 2);
    std::vector<u8> reduced(u64{ow} * oh * 4);
    orlith::gfx::reduce_level(level.data(), w, h, ow, oh, reduced.data());
    EXPECT_EQ(reduced, model_reduce(level, w, h)) << w << "x" << h;
  }
  const auto a = random_bytes(300007, 1), b = random_bytes(300007, 2);
  // The lengths try nothing, one short of sixteen, exactly sixteen, and many sixteens with 7 bytes
  // left over.
  for (u64 length : {0u, 15u, 16u, 300007u}) {
    u64 expected = 0;
    // The bytes widen to signed integers before subtracting, so a negative difference squares
    // correctly.
    for (u64 i = 0; i < length; ++i) expected += static_cast<u64>((s32{a[i]} - s32{b[i]}) * (s32{a[i]} - s32{b[i]}));
    EXPECT_EQ(orlith::gfx::squared_difference(a.data(), b.data(), length), expected) << length;
  }
  // Bytes as far apart as they go, long enough to need more than one partial sum.
  const std::vector<u8> zeros(1 << 20, 0), ones(1 << 20, 255);
  // The sum is 65025 * 2^20 = 68183654400, beyond 32 bits, so the expected value is built as u64
  // before the shift.
  EXPECT_EQ(orlith::gfx::squared_difference(zeros.data(), ones.data(), zeros.size()), u64{255 * 255} << 20);
}

TEST(TextureConvert, ArbitraryMipVerdictFollowsTheMeanLevelDifference) {
  u32 arbitrary = 0, plain = 0;
  for (auto [width, height, mips] : {std::array<u32, 3>{13, 7, 4}, {1, 9, 4}, {64, 40, 7}, {1024, 2, 11}}) {
    // The sweep starts without noise and ends far above it, so scores fall on both sides of 15;
    // the two counters at the end confirm that both verdicts came up.
    for (u32 amplitude = 0; amplitude <= 120; amplitude += 3) {
      std::mt19937 rng(amplitude * 31 + width);
      auto level = random_bytes(u64{width} * height * 4, width);
      std::vector<u8> chain = level, model = level;
      f32 total = 0;
      u32 w = width, h = height;
      for (u32 m = 1; m < mips; ++m) {
        // The next level is reduced from the clean model, not from the noisy bytes stored in the
        // chain, so noise does not build up from level to level.
        model = model_reduce(model, w, h);
        w = std::max(1u, w / 2), h = std::max(1u, h / 2);
        f64 squares = 0;
        for (u8 expected : model) {
          // The remainder gives an even spread around zero: amplitude 3 yields -3 to 3, and
          // amplitude 0 always yields 0.
          const s32 noise = static_cast<s32>(rng() % (2 * amplitude + 1)) - static_cast<s32>(amplitude);
          const u8 stored = static_cast<u8>(std::clamp<s32>(expected + noise, 0, 255));
          chain.push_back(stored);
          const f64 d = static_cast<f64>(stored) - static_cast<f64>(expected);
          squares += d * d;
        }
        total += static_cast<f32>(std::sqrt(squares / static_cast<f64>(model.size())) / 2.56);
      }
      // The mean is taken over the comparisons, one fewer than the levels.
      const bool expected = total / static_cast<f32>(mips - 1) > 15.0f;
      ASSERT_EQ(orlith::gfx::arb_mip_check(width, height, mips, chain), expected)
          << width << "x" << height << " amplitude " << amplitude << " score " << total / static_cast<f32>(mips - 1);
      (expected ? arbitrary : plain) += 1;
    }
  }
  EXPECT_GT(arbitrary, 0u);
  EXPECT_GT(plain, 0u);
}

TEST(TlutConvert, EntriesAndPaletteExpansion) {
  const u8 entries[] = {0x30, 0x00, 0x80, 0xFF, 0xF8, 0x00};
  auto first = [](const orlith::gfx::ConvertedTexture& t, u32 i) {
    const u8* p = t.data.data() + 4 * i;
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(first(orlith::gfx::convert_tlut(5, 1, entries), 0), (Rgba{0, 0, 0, 109}));
  // The word 0x80FF as IA8 has alpha 128 in its high byte and intensity 255 in its low one.
  EXPECT_EQ(first(orlith::gfx::convert_tlut(3, 1, std::span{entries}.subspan(2)), 0), (Rgba{255, 255, 255, 128}));
  EXPECT_EQ(first(orlith::gfx::convert_tlut(4, 1, std::span{entries}.subspan(4)), 0), (Rgba{255, 0, 0, 255}));
  // Palette formats have their own numbering: 2 is RGB5A3, which is texture format 5 to the
  // converter.
  EXPECT_EQ(orlith::gfx::tlut_texture_format(2), 5u);

  // C8 indexes 0-255 through a 16-entry palette: only the first sixteen take colours.
  std::vector<u8> indexes(16 * 16);
  for (u32 i = 0; i < indexes.size(); ++i) indexes[i] = static_cast<u8>(i);
  std::vector<u8> palette(32);
  // Entry i gets alpha 255 and intensity i + 1, so an entry taken by mistake shows up as a wrong
  // grey.
  for (u32 i = 0; i < 16; ++i) palette[2 * i + 1] = static_cast<u8>(i + 1), palette[2 * i] = 0xFF;  // IA8
  // The palette has 16 entries of IA8. Indexes from 16 up have no entry and come out as
  // transparent black, such as the 64 that starts the third block.
  const auto expanded = orlith::gfx::convert_texture_palette(9, 16, 16, 1, indexes, 0, 16, palette);
  ASSERT_EQ(expanded.format, wgpu::TextureFormat::RGBA8Unorm);
  // Texel (1, 0) holds index 1 (first block, first row).
  EXPECT_EQ(first(expanded, 1), (Rgba{2, 2, 2, 255}));
  // Texel (0, 4) is the first texel of the third block in memory (index 128... of the second block row).
  EXPECT_EQ(first(expanded, 4 * 16), (Rgba{0, 0, 0, 0}));
  // A palette of no entries yields no data at all, rather than a transparent image.
  EXPECT_TRUE(orlith::gfx::convert_texture_palette(9, 16, 16, 1, indexes, 0, 0, palette).data.empty());
}

TEST(NativeTextureDecode, RefusesInputShorterThanTheRowsItNeeds) {
  using namespace gxnative::gxcore;
  const auto bytes = random_bytes(64, 7);
  // Unlike convert_texture, this decoder returns nothing when even one needed byte is missing.
  EXPECT_TRUE(decode_texture(6, 4, 4, bytes.data(), 63).empty());
  EXPECT_EQ(decode_texture(6, 4, 4, bytes.data(), 64).size(), 64u);
  // Only rows in use count: three rows of an I8 block take 24 bytes, though the whole block has
  // 32. The output is 5 * 3 texels of 4 bytes.
  EXPECT_EQ(decode_texture(1, 5, 3, bytes.data(), 24).size(), 60u);
  EXPECT_TRUE(decode_texture(1, 5, 3, bytes.data(), 23).empty());
  // CMPR needs its whole 32-byte block, even though a 4 x 4 image lies in the first quarter.
  EXPECT_TRUE(decode_texture(14, 4, 4, bytes.data(), 31).empty());
  EXPECT_EQ(decode_texture(14, 4, 4, bytes.data(), 32).size(), 64u);
  // Format 65 is refused whatever the length, as is a width of 0 on the next line.
  EXPECT_TRUE(decode_texture(65, 4, 4, bytes.data(), 64).empty());
  EXPECT_TRUE(decode_texture(1, 0, 4, bytes.data(), 64).empty());
  // Sixteen entries of two bytes need 32 bytes, so 31 is one too few.
  EXPECT_TRUE(decode_tlut(0, 16, bytes.data(), 31).empty());
  EXPECT_EQ(decode_tlut(0, 16, bytes.data(), 32).size(), 64u);
  // Index 200 through a 16-entry palette is transparent black.
  std::vector<u8> ci(32, 200);
  const auto decoded = decode_ci(9, 8, 4, ci.data(), ci.size(), 0, 16, bytes.data(), 32);
  ASSERT_EQ(decoded.size(), 128u);
  EXPECT_TRUE(std::all_of(decoded.data(), decoded.data() + decoded.size(), [](u8 b) { return b == 0; }));
  EXPECT_TRUE(is_ci_format(10) && !is_ci_format(11));
}

}  // namespace

namespace {

namespace rep = orlith::gfx::texture_replacement;

// The object holds only a pointer to the texels, so the caller's buffer has to outlive it.
GXTexObj_ palette_texture(const u8* data, u32 format, u32 width, u32 height, u32 slot) {
  GXTexObj_ obj;
  obj.data = data;
  obj.width = width;
  obj.height = height;
  obj.format = static_cast<s32>(format);
  obj.tlutSlot = slot;
  return obj;
}

TEST(ReplacementNames, ReferencedTlutHashCoversTheUsedEntriesOnly) {
  // A C8 texture using indexes 16-31 with a 256-entry palette hashes 32 bytes from offset 32.
  static std::vector<u8> texels(32 * 32);
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<u8>(16 + i % 16);
  const auto palette = random_bytes(512, 11);
  const GXTexObj_ obj = palette_texture(texels.data(), 9, 32, 32, 2);
  EXPECT_EQ(rep::compute_referenced_tlut_hash(obj, palette), XXH64(palette.data() + 32, 32, 0));
  // Forty bytes stop at entry 19, short of entry 31, so there is no hash rather than one over part
  // of the range.
  EXPECT_FALSE(rep::compute_referenced_tlut_hash(obj, std::span{palette}.first(40)).has_value());
  // Palettes that agree on the referenced range give the same value.
  auto other = palette;
  other[0] ^= 0xFF;
  EXPECT_EQ(rep::compute_referenced_tlut_hash(obj, other), rep::compute_referenced_tlut_hash(obj, palette));

  // Each byte 0x21 holds the indexes 2 and 1, so the range is entries 1 to 2: 4 bytes from offset
  // 2.
  static std::vector<u8> c4(32, 0x21);
  EXPECT_EQ(rep::compute_referenced_tlut_hash(palette_texture(c4.data(), 8, 8, 8, 0), palette),
            XXH64(palette.data() + 2, 4, 0));
  static std::vector<u8> c14(32, 0);
  // The word 0xC005 is index 5 once its top two bits are dropped. The other texels are 0, so
  // entries 0 to 5 are hashed, 12 bytes, though 1 to 4 are unused.
  c14[0] = 0xC0, c14[1] = 0x05;
  EXPECT_EQ(rep::compute_referenced_tlut_hash(palette_texture(c14.data(), 10, 4, 4, 0), palette),
            XXH64(palette.data(), 12, 0));
}

TEST(ReplacementNames, NamesCarrySizeHashesAndFormat) {
  rep::reset_tluts();
  // CMPR takes half a byte a texel, so 64 x 32 is 1024 bytes, all of which go into the hash.
  static std::vector<u8> cmpr(64 * 32 / 2, 0x5A);
  GXTexObj_ obj = palette_texture(cmpr.data(), 14, 64, 32, 0);
  EXPECT_EQ(rep::build_texture_replacement_name(obj),
            fmt::format("tex1_64x32_{:016x}_14.dds", XXH64(cmpr.data(), cmpr.size(), 0)));
  // A guest texture described only by its image word: a side field of 1023 is 1024 texels.
  GXTexObj_ packed;
  // Width less one is in bits 0 to 9, height less one in bits 10 to 19, and the format starts at
  // bit 20. Format 1 has one byte a texel, hence the size of 1024 * 1024.
  packed.image0 = 1023 | 1023u << 10 | 1u << 20;
  EXPECT_EQ(rep::texture_identity(packed).width, 1024u);
  EXPECT_EQ(rep::texture_base_level_size(packed), 1024u * 1024);
  GXTexObj_ unset = obj;
  // The pointer holds a small number that belongs to no buffer here; the expected hash is 0.
  unset.data = reinterpret_cast<const u8*>(std::uintptr_t{0x8000});
  EXPECT_EQ(rep::texture_identity(unset).contentHash, 0u);

  // A palette texture whose slot never received a registered palette names TLUT hash 0.
  static std::vector<u8> c8(32, 3);
  GXTexObj_ indexed = palette_texture(c8.data(), 9, 8, 4, 4);
  EXPECT_NE(rep::build_texture_replacement_name(indexed).find("_0000000000000000_9.dds"), std::string::npos);
  static std::vector<u8> entries(16 * 2, 7);
  GXTlutObj_ tlut;
  // Two steps are needed: registering ties the object to its entries, and loading puts it into a
  // slot that textures refer to.
  rep::register_tlut(&tlut, entries.data(), 0, 16);
  rep::load_tlut(&tlut, 4);
  // Loading the same object into a second slot must leave slot 4 as it was.
  rep::load_tlut(&tlut, 20);
  // Each texel is index 3, so the hash covers the 2 bytes of that one entry, at offset 6.
  EXPECT_NE(
      rep::build_texture_replacement_name(indexed).find(fmt::format("_{:016x}_9.dds", XXH64(entries.data() + 6, 2, 0))),
      std::string::npos);
  EXPECT_EQ(rep::loaded_tlut(4).entryCount, 16u);
  rep::reset_tluts();
  EXPECT_FALSE(rep::loaded_tlut(4).valid);
}

}  // namespace

#include "renderer/orlith/textures/pack_names.hpp"

namespace {

using orlith::texture::parse_pack_file_name;
using orlith::texture::TextureSourceKey;

TEST(PackNames, EveryAcceptedShapeGivesItsKey) {
  // The m marker and the arb ending leave the key unchanged, and the extension may be in capitals.
  // A second hash sets the palette flag. The $ gives a different value in each place: all ones for
  // content, one less for the palette.
  const std::pair<const char*, TextureSourceKey> cases[] = {
      {"tex1_64x32_00000000000000ab_5.dds", {0xab, 0, 64, 32, 5, false}},
      {"tex1_64x32_m_00000000000000ab_5.PNG", {0xab, 0, 64, 32, 5, false}},
      {"tex1_16x16_00000000000000a1_00000000000000c4_9.dds", {0xa1, 0xc4, 16, 16, 9, true}},
      {"tex1_16x16_m_00000000000000a1_$_9.png", {0xa1, 0xFFFFFFFFFFFFFFFE, 16, 16, 9, true}},
      {"tex1_32x32_$_14_arb.dds", {0xFFFFFFFFFFFFFFFF, 0, 32, 32, 14, false}},
      {"tex1_32x32_m_00000000000000cd_14_arb.dds", {0xcd, 0, 32, 32, 14, false}},
  };
  for (const auto& [name, key] : cases) {
    const auto parsed = parse_pack_file_name(name);
    ASSERT_TRUE(parsed.has_value()) << name;
    EXPECT_EQ(*parsed, key) << name;
  }
}

TEST(PackNames, NamesBreakingARuleAreNotPackNames) {
  // Some refusals are less obvious: 4294967296 is 2^32, one more than a 32-bit side can hold, and
  // the doubled underscore leaves the hash field empty.
  for (const char* name :
       {"tex1_64x32_ab_5.jpg", "tex2_64x32_ab_5.dds", "tex1_64_ab_5.dds", "tex1_64x32_ab.dds", "tex1_64x32_zz_5.dds",
        "tex1_64x32_ab_-5.dds", "tex1_64x32_a_b_c_d_5.dds", "tex1_.dds", "tex1_64x32_ab_5",
        "tex1_64x4294967296_ab_5.dds", "tex1_64x32_ab_$_arb.dds", "tex1_64x32__5.dds"}) {
    EXPECT_FALSE(parse_pack_file_name(name).has_value()) << name;
  }
  // A level name needs digits after the mip marker and a stem in front of it, so the two names
  // below fail.
  EXPECT_TRUE(orlith::texture::is_mip_level_stem("tex1_4x4_00000000000000ff_6_mip1"));
  EXPECT_FALSE(orlith::texture::is_mip_level_stem("tex1_4x4_00000000000000ff_6_mip"));
  EXPECT_FALSE(orlith::texture::is_mip_level_stem("mip1"));
  // Seventeen hex digits keep the value of the last sixteen.
  EXPECT_EQ(orlith::texture::parse_hex("10000000000000001"), 1u);
}

}  // namespace
