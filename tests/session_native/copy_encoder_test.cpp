#include <gtest/gtest.h>

#include <vector>

#include "renderer/gxcore/native/native_path.hpp"

namespace {

using morvik::encode_native_copy;

// A w x h RGBA8 image whose pixel (x, y) is (10x + y, 0x40 + x, 0x80 + y, 0xF0).
std::vector<std::uint8_t> gradient(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      px.insert(px.end(), {static_cast<std::uint8_t>(10 * x + y), static_cast<std::uint8_t>(0x40 + x),
                           static_cast<std::uint8_t>(0x80 + y), 0xF0});
    }
  }
  return px;
}

TEST(NativeCopyEncoding, PartialBlocksRepeatTheLastColumnAndRow) {
  const auto out = encode_native_copy(1, 3, 3, gradient(3, 3), 3, 3);  // I8: 8 x 4 blocks
  ASSERT_EQ(out.size(), 32u);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const std::uint32_t sx = std::min(x, 2u), sy = std::min(y, 2u);
      EXPECT_EQ(out[y * 8 + x], 10 * sx + sy) << x << "," << y;
    }
  }
}

TEST(NativeCopyEncoding, ResamplesAtTexelCentres) {
  // Halving 4 x 4 to 2 x 2 takes source columns and rows 1 and 3.
  const auto out = encode_native_copy(1, 2, 2, gradient(4, 4), 4, 4);
  ASSERT_EQ(out.size(), 32u);
  EXPECT_EQ(out[0], 10 * 1 + 1);
  EXPECT_EQ(out[1], 10 * 3 + 1);
  EXPECT_EQ(out[8], 10 * 1 + 3);
}

TEST(NativeCopyEncoding, TexelLayoutsOfEachFamily) {
  const std::vector<std::uint8_t> one{0xAB, 0xCD, 0x12, 0xF7};  // a single pixel stretched over the block
  {
    const auto i4 = encode_native_copy(0, 8, 8, one, 1, 1);
    ASSERT_EQ(i4.size(), 32u);
    EXPECT_EQ(i4[0], 0xAA);
  }
  EXPECT_EQ(encode_native_copy(2, 1, 1, one, 1, 1)[0], 0xFA);  // IA4: alpha high nibble, intensity low
  {
    const auto ia8 = encode_native_copy(3, 1, 1, one, 1, 1);
    EXPECT_EQ(ia8[0], 0xF7);
    EXPECT_EQ(ia8[1], 0xAB);
  }
  {
    const auto rgb565 = encode_native_copy(4, 1, 1, one, 1, 1);
    const unsigned v = (0xAB >> 3) << 11 | (0xCD >> 2) << 5 | (0x12 >> 3);
    EXPECT_EQ(rgb565[0], v >> 8);
    EXPECT_EQ(rgb565[1], v & 0xFF);
  }
  {
    const auto rgba8 = encode_native_copy(6, 4, 4, one, 1, 1);
    ASSERT_EQ(rgba8.size(), 64u);
    EXPECT_EQ((std::vector<std::uint8_t>{rgba8[0], rgba8[1], rgba8[32], rgba8[33]}),
              (std::vector<std::uint8_t>{0xF7, 0xAB, 0xCD, 0x12}));
  }
}

TEST(NativeCopyEncoding, Rgb5a3PicksItsFormByAlpha) {
  const std::vector<std::uint8_t> opaque{0xFF, 0x00, 0x80, 0xFF};
  const auto a = encode_native_copy(5, 1, 1, opaque, 1, 1);
  EXPECT_EQ(a[0] << 8 | a[1], 0x8000 | 31 << 10 | 0 << 5 | 16);
  const std::vector<std::uint8_t> translucent{0xFF, 0x00, 0x80, 223};
  const auto b = encode_native_copy(5, 1, 1, translucent, 1, 1);
  EXPECT_EQ(b[0] << 8 | b[1], 6 << 12 | 15 << 8 | 0 << 4 | 8);
}

TEST(NativeCopyEncoding, RefusesWhatItCannotEncode) {
  const auto px = gradient(4, 4);
  EXPECT_TRUE(encode_native_copy(7, 4, 4, px, 4, 4).empty()) << "unknown format";
  EXPECT_TRUE(encode_native_copy(1, 0, 4, px, 4, 4).empty());
  EXPECT_TRUE(encode_native_copy(1, 4, 4, px, 0, 4).empty());
  EXPECT_TRUE(encode_native_copy(1, 4, 4, std::span{px}.first(4 * 4 * 4 - 1), 4, 4).empty()) << "short source";
  // 32 MiB is the most a copy may give: 4096 x 4096 RGBA8 is that, one more row is not.
  const std::vector<std::uint8_t> pixel(4, 0);
  EXPECT_EQ(encode_native_copy(6, 4096, 2048, pixel, 1, 1).size(), 32u << 20);
  EXPECT_TRUE(encode_native_copy(6, 4096, 2052, pixel, 1, 1).empty());
}

}  // namespace
