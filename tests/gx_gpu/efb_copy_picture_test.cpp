/*
 * Draws four flat bands into the EFB, copies them out in the GX copy formats and compares the
 * texels read back with a small CPU model of each format. Copies are made inside the
 * draw_frame_with callback, and the EFB picture which that call returns is the input of the colour
 * models, so what drawing did to a colour counts on both sides. The two case tables drive the
 * format tests and also list the formats expected to have a conversion pass. Further tests cover
 * half-size copies and a copy sampled through a palette. GX calls are drained before raw streams
 * are fed, which keeps the two in order.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "picture_fixture.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "renderer/orlith/textures/copy_conversion.hpp"

namespace gx_picture {
namespace {

namespace gx = orlith::gx;
using sablon::test::GxStream;

constexpr std::uint32_t kBandWidth = 160;
constexpr std::uint32_t kBandHeight = 64;
constexpr std::uint32_t kClearDepth = 0x123456;
// Alpha differs from the colour channels in the first two bands, white saturates the four-bit
// rounding and the last band is zero throughout. The reds 200, 30, 255 and 0 also serve as palette
// indices in the last test, so they must stay distinct.
constexpr Rgba kBands[] = {{200, 100, 50, 255}, {30, 220, 140, 128}, {255, 255, 255, 255}, {0, 0, 0, 0}};

// A CPU model of what each copy format holds, from the EFB texel it copies.
using Model = Rgba (*)(Rgba);

// Weighted sum with eight fraction bits: 4096 adds an offset of 16 and 128 rounds to nearest.
// Black gives 16 and white 235; band 0 gives (13200 + 12900 + 1250 + 4224) >> 8 = 123.
std::uint8_t luma(Rgba c) { return static_cast<std::uint8_t>((66 * c.r + 129 * c.g + 25 * c.b + 4096 + 128) >> 8); }
// Four bits of a byte, written back as the byte floor(v * 16) / 15 stores (saturating at 255).
std::uint8_t q4(std::uint8_t v) {
  // Steps of a sixteenth are divided by fifteen, so the top one overshoots: 255 gives 16 / 15 and
  // is cut to 1, while 200 gives floor(12.55) / 15 = 0.8, stored as 204.
  const double stored = std::floor(v / 255.0 * 16.0) / 15.0;
  return static_cast<std::uint8_t>(std::lround(std::min(stored, 1.0) * 255.0));
}
// Keeps the top bits of a channel and refills the low bits from them, so full scale stays 255.
// With 5 bits, 200 becomes 25 and then 200 | 6 = 206; with 6 bits, 100 becomes 25 and then 100 | 1
// = 101. A width below 4 would make the last shift count negative.
std::uint8_t expand(std::uint8_t v, int bits) {
  const int reduced = v >> (8 - bits);
  return static_cast<std::uint8_t>(reduced << (8 - bits) | reduced >> (2 * bits - 8));
}

struct CopyCase {
  std::uint32_t format;
  Model model;
};

// One-channel formats repeat their value in r, g, b and a; two-channel formats put the first value
// in r, g and b and the second in alpha.
const CopyCase kColourCases[] = {
    {GX_TF_I4,
     [](Rgba c) {
       const auto i = q4(luma(c));
       return Rgba{i, i, i, i};
     }},
    {GX_TF_I8,
     [](Rgba c) {
       const auto i = luma(c);
       return Rgba{i, i, i, i};
     }},
    {GX_TF_IA4,
     [](Rgba c) {
       const auto i = q4(luma(c));
       return Rgba{i, i, i, q4(c.a)};
     }},
    {GX_TF_IA8,
     [](Rgba c) {
       const auto i = luma(c);
       return Rgba{i, i, i, c.a};
     }},
    {GX_TF_RGB565, [](Rgba c) { return Rgba{expand(c.r, 5), expand(c.g, 6), expand(c.b, 5), 255}; }},
    {GX_CTF_R4,
     [](Rgba c) {
       const auto r = q4(c.r);
       return Rgba{r, r, r, r};
     }},
    {GX_CTF_RA4,
     [](Rgba c) {
       const auto r = q4(c.r);
       return Rgba{r, r, r, q4(c.a)};
     }},
    {GX_CTF_RA8, [](Rgba c) { return Rgba{c.r, c.r, c.r, c.a}; }},
    {GX_CTF_A8, [](Rgba c) { return Rgba{c.a, c.a, c.a, c.a}; }},
    {GX_CTF_R8, [](Rgba c) { return Rgba{c.r, c.r, c.r, c.r}; }},
    {GX_CTF_G8, [](Rgba c) { return Rgba{c.g, c.g, c.g, c.g}; }},
    {GX_CTF_B8, [](Rgba c) { return Rgba{c.b, c.b, c.b, c.b}; }},
    {GX_CTF_RG8, [](Rgba c) { return Rgba{c.r, c.r, c.r, c.g}; }},
    {GX_CTF_GB8, [](Rgba c) { return Rgba{c.g, c.g, c.g, c.b}; }},
    // Formats that keep the texel values are copied as they are.
    {GX_TF_RGBA8, [](Rgba c) { return c; }},
    {GX_TF_RGB5A3, [](Rgba c) { return c; }},
    {GX_CTF_YUVA8, [](Rgba c) { return c; }},
};

// The depth formats, as bytes of the 24-bit depth z.
struct DepthCase {
  std::uint32_t format;
  Rgba (*model)(std::uint32_t z);
};
// The cast keeps the low eight bits after the shift. For z = 0x123456 the shifts 16, 8 and 0 give
// 0x12, 0x34 and 0x56, so Z16 is modelled as {0x12, 0x12, 0x12, 0x34} and Z16L as {0x34, 0x34,
// 0x34, 0x56}.
std::uint8_t byte_of(std::uint32_t z, int shift) { return static_cast<std::uint8_t>(z >> shift); }
const DepthCase kDepthCases[] = {
    {GX_TF_Z16,
     [](std::uint32_t z) {
       const auto h = byte_of(z, 16);
       return Rgba{h, h, h, byte_of(z, 8)};
     }},
    {GX_CTF_Z4,
     [](std::uint32_t z) {
       // Four bits of the high byte: for 0x12, which is 18, floor(18 / 255 x 16) is 1, and 1 / 15
       // is stored as 17.
       const auto r = q4(std::min<std::uint8_t>(byte_of(z, 16), 254));
       return Rgba{r, r, r, r};
     }},
    {GX_TF_Z8,
     [](std::uint32_t z) {
       const auto v = byte_of(z, 16);
       return Rgba{v, v, v, v};
     }},
    {GX_CTF_Z8M,
     [](std::uint32_t z) {
       const auto v = byte_of(z, 8);
       return Rgba{v, v, v, v};
     }},
    {GX_CTF_Z8L,
     [](std::uint32_t z) {
       const auto v = byte_of(z, 0);
       return Rgba{v, v, v, v};
     }},
    {GX_CTF_Z16L,
     [](std::uint32_t z) {
       const auto m = byte_of(z, 8);
       return Rgba{m, m, m, byte_of(z, 0)};
     }},
    {GX_TF_Z24X8, [](std::uint32_t z) { return Rgba{byte_of(z, 16), byte_of(z, 8), byte_of(z, 0), 255}; }},
};

class EfbCopyPictureTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    GXSetPixelFmt(1, 0);  // RGBA6 with 24-bit depth: the EFB keeps alpha
    GXSetAlphaUpdate(1);
    // Pixels to which no depth is written keep this clear depth, so the depth tests can predict
    // their copies bit for bit.
    GXSetCopyClear({16, 32, 48, 255}, kClearDepth);
    gx::fifo::drain();
  }

  // Four bands of flat colour across the top of the frame, vertex colours given directly, at depth z[b].
  GxStream bands(std::array<float, 4> z = {-0.5f, -0.5f, -0.5f, -0.5f}, float width = kBandWidth) const {
    // A vertex is 16 bytes, three floats and four colour bytes, in the order the descriptor and
    // format announce; if one changes without the other, the following vertices are read from the
    // wrong place. Band b spans columns b * width to (b + 1) * width, so a width above 160 pushes
    // the last band past column 640.
    GxStream s = framing();
    s.vertex_descriptor(1u << 9 | 1u << 13, 0).vertex_format(0, 1u | 4u << 1 | 1u << 13 | 5u << 14);
    for (std::uint32_t b = 0; b < 4; ++b) {
      const float x0 = static_cast<float>(b) * width, x1 = x0 + width, y1 = kBandHeight;
      s.draw(GX_QUADS, 0, 4);
      for (const auto& [x, y] : {std::pair{x0, 0.0f}, {x1, 0.0f}, {x1, y1}, {x0, y1}}) {
        s.f32(x).f32(y).f32(z[b]).u8(kBands[b].r).u8(kBands[b].g).u8(kBands[b].b).u8(kBands[b].a);
      }
    }
    return s;
  }

  // Copies the band rows in `format` to the guest memory at `address`; the copy's texture.
  orlith::gfx::TextureHandle copy(std::uint32_t format, std::uint32_t address, std::uint16_t width) {
    GXSetTexCopySrc(0, 0, 640, kBandHeight);
    // The height follows the width: 640 gives 64 rows and 320 gives 32, so the scale is the same
    // in both directions.
    GXSetTexCopyDst(width, static_cast<std::uint16_t>(kBandHeight * width / 640), format, 0);
    // The second argument, 0, leaves the EFB uncleared, so several copies in one frame see the
    // same picture.
    GXCopyTex(at(address), 0);
    // The copy is registered when the command is processed, so the map is read after the drain. If
    // nothing was registered, the lookup yields an empty handle. The map is keyed by address and a
    // later copy to the same address can take over the entry, so a test that reads the texels
    // keeps the returned handle.
    gx::fifo::drain();
    return gx::g_gxState.copyTexturesByPointer[at(address)].texture;
  }

  // The memcpy relies on Rgba being exactly four bytes in r, g, b, a order.
  static std::vector<Rgba> read(const orlith::gfx::TextureHandle& texture) {
    const std::vector<std::uint8_t> bytes = orlith::gfx::read_texture_rgba8(texture);
    std::vector<Rgba> texels(bytes.size() / 4);
    std::memcpy(texels.data(), bytes.data(), bytes.size());
    return texels;
  }
};

TEST_F(EfbCopyPictureTest, EveryCopyFormatHoldsWhatTheCpuModelGivesForTheEfb) {
  std::vector<orlith::gfx::TextureHandle> colour(std::size(kColourCases)), depth(std::size(kDepthCases));
  orlith::gfx::TextureHandle scaled;
  const GxStream s = bands();
  const std::vector<Rgba> efb = draw_frame_with([&] {
    feed(s.span());
    for (std::size_t i = 0; i < std::size(kColourCases); ++i) {
      colour[i] = copy(kColourCases[i].format, 0x10000 + 0x10000 * static_cast<std::uint32_t>(i), 640);
    }
    for (std::size_t i = 0; i < std::size(kDepthCases); ++i) {
      depth[i] = copy(kDepthCases[i].format, 0x80000 + 0x8000 * static_cast<std::uint32_t>(i), 640);
    }
    scaled = copy(GX_TF_RGBA8, 0xF0000, 320);
  });
  write_picture(efb, "efb_copy_bands");
  for (std::uint32_t b = 0; b < 4; ++b) {
    // Probes the middle of the band, (80, 32) for band 0 and (240, 32) for band 1. Alpha is zeroed
    // on both sides, so this check concerns colour alone.
    const Rgba seen = pixel(efb, b * kBandWidth + kBandWidth / 2, kBandHeight / 2);
    EXPECT_EQ((Rgba{seen.r, seen.g, seen.b, 0}), (Rgba{kBands[b].r, kBands[b].g, kBands[b].b, 0})) << "band " << b;
  }
  for (std::size_t i = 0; i < std::size(kColourCases); ++i) {
    ASSERT_TRUE(colour[i]) << kColourCases[i].format;
    const std::vector<Rgba> texels = read(colour[i]);
    ASSERT_EQ(texels.size(), std::size_t{640} * kBandHeight) << kColourCases[i].format;
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < kBandHeight; ++y) {
      for (std::uint32_t x = 0; x < 640; ++x) {
        const Rgba want = kColourCases[i].model(pixel(efb, x, y));
        const Rgba got = texels[y * 640 + x];
        // The increment sits behind the mismatch test, so wrong counts mismatches among the 40960
        // texels and just the first one is printed.
        if (got != want && wrong++ == 0) {
          ADD_FAILURE() << "format " << kColourCases[i].format << " at " << x << "," << y << ": " << got << " for "
                        << pixel(efb, x, y) << ", model " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0u) << "format " << kColourCases[i].format;
  }
  // The EFB depth is the clear depth throughout, to the last bit.
  for (std::size_t i = 0; i < std::size(kDepthCases); ++i) {
    ASSERT_TRUE(depth[i]) << kDepthCases[i].format;
    const std::vector<Rgba> texels = read(depth[i]);
    ASSERT_FALSE(texels.empty());
    for (const std::size_t at : {std::size_t{0}, texels.size() / 2, texels.size() - 1}) {
      EXPECT_EQ(texels[at], kDepthCases[i].model(kClearDepth)) << "format " << kDepthCases[i].format;
    }
  }
  // A copy at half size is filtered: inside a band it still holds the band's colour.
  ASSERT_TRUE(scaled);
  const std::vector<Rgba> half = read(scaled);
  ASSERT_EQ(half.size(), std::size_t{320} * kBandHeight / 2);
  for (std::uint32_t b = 0; b < 4; ++b) {
    // For band 0 this is row 16, column 40 of the half-size copy, which corresponds to EFB pixel
    // (80, 32). It is far from a band edge, so filtering leaves the colour unchanged.
    const Rgba got = half[(kBandHeight / 4) * 320 + b * kBandWidth / 2 + kBandWidth / 4];
    const Rgba want = pixel(efb, b * kBandWidth + kBandWidth / 2, kBandHeight / 2);
    EXPECT_EQ(got, want) << "band " << b;
  }
}

TEST_F(EfbCopyPictureTest, DepthCopiesHoldEveryBitOfTheClearDepth) {
  // Odd depths from 0x800000 up need a half that a 32-bit float no longer holds.
  for (const std::uint32_t z : {0x000001u, 0x7FFFFFu, 0x800001u, 0xABCDEFu, 0xFFFFFEu, 0xFFFFFFu}) {
    GXSetCopyClear({16, 32, 48, 255}, z);
    gx::fifo::drain();
    std::vector<orlith::gfx::TextureHandle> depth(std::size(kDepthCases));
    // No geometry is fed in this frame, so the copies show the clear depth itself and any texel
    // may stand for the rest.
    draw_frame_with([&] {
      for (std::size_t i = 0; i < std::size(kDepthCases); ++i) {
        depth[i] = copy(kDepthCases[i].format, 0x80000 + 0x8000 * static_cast<std::uint32_t>(i), 640);
      }
    });
    ASSERT_TRUE(orlith::webgpu::g_hasCoreFeatures)
        << "depth copies need the core feature set, which the software driver has";
    for (std::size_t i = 0; i < std::size(kDepthCases); ++i) {
      ASSERT_TRUE(depth[i]) << kDepthCases[i].format;
      const std::vector<Rgba> texels = read(depth[i]);
      ASSERT_FALSE(texels.empty());
      for (const std::size_t at : {std::size_t{0}, texels.size() / 2, texels.size() - 1}) {
        EXPECT_EQ(texels[at], kDepthCases[i].model(z)) << "format " << kDepthCases[i].format << ", z " << z;
      }
    }
  }
}

TEST_F(EfbCopyPictureTest, DepthCopiesSplitTheDepthEachBandWrote) {
  // Bands at four depths, written whatever the depth before: window z = (1 + z) x 0xFFFFFF.
  constexpr std::array<float, 4> kBandZ{-0.25f, -0.5f, -0.75f, -0.9f};
  const GxStream s = bands(kBandZ);
  std::vector<orlith::gfx::TextureHandle> depth(std::size(kDepthCases));
  draw_frame_with([&] {
    // Drained before the bands are fed, so the mode is in force when they are drawn and their
    // depths replace the clear depth.
    GXSetZMode(1, 7, 1);  // always passes, and writes
    gx::fifo::drain();
    feed(s.span());
    for (std::size_t i = 0; i < std::size(kDepthCases); ++i) {
      depth[i] = copy(kDepthCases[i].format, 0x80000 + 0x8000 * static_cast<std::uint32_t>(i), 640);
    }
  });
  ASSERT_TRUE(orlith::webgpu::g_hasCoreFeatures)
      << "depth copies need the core feature set, which the software driver has";
  // The Z24X8 copy carries the whole 24-bit depth, so it serves as the reference: its texels give
  // z, and the other formats must split exactly that z.
  const auto z24 = std::find_if(std::begin(kDepthCases), std::end(kDepthCases),
                                [](const DepthCase& c) { return c.format == GX_TF_Z24X8; });
  const std::vector<Rgba> whole = read(depth[static_cast<std::size_t>(z24 - std::begin(kDepthCases))]);
  ASSERT_EQ(whole.size(), std::size_t{640} * kBandHeight);
  std::vector<std::vector<Rgba>> copies;
  for (const auto& texture : depth) copies.push_back(read(texture));
  std::size_t wrong = 0;
  for (std::uint32_t y = 0; y < kBandHeight; y += 7) {
    for (std::uint32_t x = 0; x < 640; x += 3) {
      const Rgba t = whole[y * 640 + x];
      const std::uint32_t z = std::uint32_t{t.r} << 16 | std::uint32_t{t.g} << 8 | t.b;
      // For a band at -0.75 this is 0.25 x 16777215 = 4194303.75. The slack of 2 absorbs rounding
      // on the way to the depth buffer, while the comparison between formats below allows none.
      const double want_z = (1.0 + kBandZ[x / kBandWidth]) * 16777215.0;
      if (std::abs(z - want_z) > 2.0 && wrong++ == 0) {
        ADD_FAILURE() << "at " << x << "," << y << ": z " << z << ", expected about " << want_z;
      }
      for (std::size_t i = 0; i < std::size(kDepthCases); ++i) {
        const Rgba got = copies[i][y * 640 + x];
        if (got != kDepthCases[i].model(z) && wrong++ == 0) {
          ADD_FAILURE() << "format " << kDepthCases[i].format << " at " << x << "," << y << ": " << got << " for z "
                        << z << ", model " << kDepthCases[i].model(z);
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// The band edges fall at columns 161, 322 and 483. Columns 160 and 161 form one footprint and mix
// bands 0 and 1, as 482 and 483 mix bands 2 and 3; 322 is even, so no footprint straddles it.
TEST_F(EfbCopyPictureTest, AHalfSizeCopyAveragesEachTwoByTwoFootprint) {
  // Bands 161 texels wide put two edges at odd columns, where a footprint straddles two colours.
  const GxStream s = bands({-0.5f, -0.5f, -0.5f, -0.5f}, 161.0f);
  orlith::gfx::TextureHandle half;
  const std::vector<Rgba> efb = draw_frame_with([&] {
    feed(s.span());
    half = copy(GX_TF_RGBA8, 0xF0000, 320);
  });
  ASSERT_TRUE(half);
  const std::vector<Rgba> got = read(half);
  ASSERT_EQ(got.size(), std::size_t{320} * kBandHeight / 2);
  std::size_t wrong = 0;
  for (std::uint32_t y = 0; y < kBandHeight / 2; ++y) {
    for (std::uint32_t x = 0; x < 320; ++x) {
      const Rgba f[] = {pixel(efb, 2 * x, 2 * y), pixel(efb, 2 * x + 1, 2 * y), pixel(efb, 2 * x, 2 * y + 1),
                        pixel(efb, 2 * x + 1, 2 * y + 1)};
      const Rgba t = got[y * 320 + x];
      const auto off = [&](std::uint8_t Rgba::* channel) {
        const int sum = f[0].*channel + f[1].*channel + f[2].*channel + f[3].*channel;
        // Comparing four times the texel with the sum avoids a division. At x = 80 the reds add up
        // to 200 + 30 + 200 + 30 = 460, so 114 to 116 pass.
        return std::abs(4 * (t.*channel) - sum) > 4;  // within one step of the mean
      };
      if ((off(&Rgba::r) || off(&Rgba::g) || off(&Rgba::b)) && wrong++ == 0) {
        ADD_FAILURE() << "at " << x << "," << y << ": " << t << " for " << f[0] << " " << f[1] << " " << f[2] << " "
                      << f[3];
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_NE(got[80], pixel(efb, 160, 0)) << "the straddling footprint mixes both bands";
}

TEST_F(EfbCopyPictureTest, ExactlyTheFormatsThatChangeTexelValuesHaveAConversionPass) {
  std::vector<std::uint32_t> converted;
  // Formats are visited in rising order, so converted comes out sorted and can be compared with
  // the sorted expectation. A table format of 128 or more would be missed by this loop.
  for (std::uint32_t format = 0; format < 128; ++format) {
    if (orlith::gfx::tex_copy_conv::needs_conversion(format)) converted.push_back(format);
  }
  std::vector<std::uint32_t> expected;
  for (const CopyCase& c : kColourCases) {
    if (c.format != GX_TF_RGBA8 && c.format != GX_TF_RGB5A3 && c.format != GX_CTF_YUVA8) expected.push_back(c.format);
  }
  if (orlith::webgpu::g_hasCoreFeatures) {
    for (const DepthCase& c : kDepthCases) expected.push_back(c.format);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(converted, expected);
}

TEST_F(EfbCopyPictureTest, ACopySampledAsAPaletteTextureShowsItsPaletteEntries) {
  // Entries named by the red channel of the bands: 200, 30, 255 and 0; every other entry is black.
  constexpr std::uint32_t kCopy = 0x10000, kPalette = 0x40000;
  std::vector<std::uint8_t> palette(512, 0);
  const std::pair<std::uint8_t, std::uint16_t> named[] = {{200, 0x07E0}, {30, 0x001F}, {255, 0xF800}, {0, 0xFFFF}};
  for (const auto& [index, colour] : named) {
    // Entries are stored high byte first: index 200 puts 0x07 at byte 400 and 0xE0 at byte 401.
    palette[2 * index] = static_cast<std::uint8_t>(colour >> 8);
    palette[2 * index + 1] = static_cast<std::uint8_t>(colour);
  }
  write(kPalette, palette);
  // With the whole palette loaded, and with only its first 16 entries: an index past the loaded row
  // reads as zero.
  for (const std::uint32_t blocks : {16u, 1u}) {
    GxStream sample = framing();
    sample.vertex_descriptor(1u << 9, 1u).vertex_format(1, 1u | 4u << 1 | 1u << 21 | 4u << 22);
    // A block is 16 entries, so 16 blocks cover the 256 indices. With one block, index 0 still
    // finds its white entry while 30, 200 and 255 lie past the row.
    sample.bp(0x64, kPalette >> 5).bp(0x65, blocks << 10 | 0);
    // Describes the address of the copy as a 640 x 64 indexed image whose RGB565 palette sits at
    // TMEM offset 0, where the line above loads it. A copy is registered there by the time the
    // quad is drawn, so its red channel supplies the indices.
    sample.bp(0x80, 0).bp(0x84, 0).bp(0x88, 639u | 63u << 10 | 9u << 20).bp(0x94, kCopy >> 5).bp(0x98, 1u << 10);
    sample.draw(GX_QUADS, 1, 4);
    // The quad is as large as the copy, so texels map one to one to pixels and the pixel at (x, y)
    // can be checked against its source at (x, y - 100).
    for (const auto& [x, y, u, v] : {std::array{0.0f, 100.0f, 0.0f, 0.0f},
                                     {640.0f, 100.0f, 1.0f, 0.0f},
                                     {640.0f, 164.0f, 1.0f, 1.0f},
                                     {0.0f, 164.0f, 0.0f, 1.0f}}) {
      sample.f32(x).f32(y).f32(-0.5f).f32(u).f32(v);
    }
    const GxStream s = bands();
    const std::vector<Rgba> efb = draw_frame_with([&] {
      // The stage first passes the vertex colour for the bands, and switches to the texture after
      // the copy. The order matters: the copy must exist before the quad samples it, and the
      // drains put the new settings ahead of the stream that needs them.
      GXSetNumTexGens(0);
      GXSetTevOrder(0, 0xFF, 0xFF, 4);
      GXSetTevOp(0, 4);
      gx::fifo::drain();
      feed(s.span());
      copy(GX_CTF_R8, kCopy, 640);
      GXSetNumTexGens(1);
      GXSetTexCoordGen2(0, gx::kTexGenMtx2x4, gx::kTexGenSrcTex0, gx::kIdentityTexMtx, false, gx::kIdentityPostTexMtx);
      GXSetTevOrder(0, 0, 0, 0xFF);
      GXSetTevOp(0, 3);  // the texture alone
      gx::fifo::drain();
      feed(sample.span());
    });
    write_picture(efb, "palette_from_copy");
    // Widens the fields by bit replication, so a green of 63 becomes 252 | 3 = 255.
    auto entry = [&](std::uint8_t index) {
      const std::uint16_t c = static_cast<std::uint16_t>(palette[2 * index] << 8 | palette[2 * index + 1]);
      const auto r = static_cast<std::uint8_t>(c >> 11), g = static_cast<std::uint8_t>(c >> 5 & 63),
                 b = static_cast<std::uint8_t>(c & 31);
      return Rgba{static_cast<std::uint8_t>(r << 3 | r >> 2), static_cast<std::uint8_t>(g << 2 | g >> 4),
                  static_cast<std::uint8_t>(b << 3 | b >> 2), 0};
    };
    std::size_t wrong = 0;
    for (std::uint32_t y = 100; y < 164; ++y) {
      for (std::uint32_t x = 0; x < 640; ++x) {
        const Rgba source = pixel(efb, x, y - 100);
        const Rgba got = pixel(efb, x, y);
        const Rgba want = source.r < 16 * blocks ? entry(source.r) : Rgba{0, 0, 0, 0};
        if (Rgba{got.r, got.g, got.b, 0} != want && wrong++ == 0) {
          ADD_FAILURE() << "at " << x << "," << y << ": " << got << " for index " << int{source.r} << " of "
                        << 16 * blocks;
        }
      }
    }
    EXPECT_EQ(wrong, 0u) << blocks << " blocks";
  }
}

}  // namespace
}  // namespace gx_picture
