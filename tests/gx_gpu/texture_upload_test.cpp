/*
 * Checks how texture uploads treat input whose length differs from what the texture's levels need.
 * The fixture routes the renderer's log through a callback that collects its warnings, so a test
 * can compare them as text. Texel contents are checked by drawing through a palette conversion and
 * reading the result back. Uploads run inside a frame callback, and the checks follow once that
 * frame call has returned.
 */
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "picture_fixture.hpp"
#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/textures/palette_conversion.hpp"
#include "renderer/orlith/textures/texture_convert.hpp"
#include "renderer/orlith/textures/texture_objects.hpp"

namespace gx_picture {
namespace {

namespace gfx = orlith::gfx;

// Kept at namespace scope because the log callback captures nothing and can reach only such state;
// SetUp empties it so that no test sees another's warnings.
std::vector<std::string> g_warnings;

class TextureUploadTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    g_warnings.clear();
    // Installed after the base set-up, so warnings logged during that are not collected. The
    // message is taken with its explicit size rather than read up to a terminator.
    orlith::g_config.logCallback = [](OrlithLogLevel level, const char* module, const char* message,
                                      std::uint32_t size) {
      if (level == kOrlithLogWarning && std::string_view{module} == "orlith::gfx") {
        g_warnings.emplace_back(message, size);
      } else {
        std::fprintf(stderr, "[%s] %.*s\n", module, static_cast<int>(size), message);
      }
    };
  }
  void TearDown() override {
    orlith::g_config.logCallback = nullptr;
    PictureTest::TearDown();
  }
};

// Sampled textures cannot be copied out: the red channel of each texel is read back through the 8-bit
// palette conversion over an identity palette row, which writes (r, r, r, r).
std::vector<std::uint8_t> reds_of(const gfx::TextureHandle& texture) {
  // Entry i holds i in all four channels, so a red of 17 looks up (17, 17, 17, 17) and comes back
  // unchanged.
  std::vector<Rgba> identity(256);
  for (std::uint32_t i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    identity[i] = {v, v, v, v};
  }
  std::vector<std::uint8_t> reds;
  for (const Rgba& texel :
       PictureTest::palette_convert(gfx::tex_palette_conv::kFromFloat8, texture, identity, texture->size.width)) {
    reds.push_back(texel.r);
  }
  return reds;
}

TEST_F(TextureUploadTest, InputShorterThanItsLevelsUploadsZerosForTheMissingBytes) {
  // 4 x 4 RGBA8 bytes given as they are, only 20 of the 64: the reds of texels 0 to 4, then nothing.
  std::vector<std::uint8_t> bytes(20);
  // Bytes count from 1, so an uploaded byte is never mistaken for a zero fill. Texel t has its red
  // at byte 4t: texel 4 reads byte 16, which holds 17, and texel 5 would start at byte 20, past
  // the end.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  gfx::TextureHandle raw;
  draw_frame_with(
      [&] { raw = gfx::new_static_texture_2d(4, 4, 1, gfx::kNoGxFormat, {bytes.data(), bytes.size()}, false, "raw"); });
  const std::vector<std::uint8_t> reds = reds_of(raw);
  ASSERT_EQ(reds.size(), 16u);
  for (std::size_t t = 0; t < reds.size(); ++t) EXPECT_EQ(reds[t], t < 5 ? 4 * t + 1 : 0) << "texel " << t;
  EXPECT_TRUE(g_warnings.empty());
}

TEST_F(TextureUploadTest, SurplusInputIsReportedOnceAndAnUnknownLengthNever) {
  const std::vector<std::uint8_t> bytes(80, 0x11);
  draw_frame_with([&] {
    // Drops whatever was logged since SetUp, including while the frame was being opened.
    g_warnings.clear();
    const gfx::TextureHandle t =
        gfx::new_static_texture_2d(4, 4, 1, gfx::kNoGxFormat, {bytes.data(), bytes.size()}, false, "surplus");
    (void)gfx::new_static_texture_2d(4, 4, 1, gfx::kNoGxFormat, {bytes.data(), 64}, false, "exact");
    (void)gfx::new_static_texture_2d(4, 4, 1, gfx::kNoGxFormat, {bytes.data(), gfx::kUnknownLength}, false, "unknown");
    gfx::write_texture(*t, {bytes.data(), bytes.size()});
  });
  // Comparing the whole list checks count and order too: the exact and unknown-length uploads must
  // add nothing between these two.
  EXPECT_EQ(g_warnings, (std::vector<std::string>{"new_static_texture_2d[surplus]: texture used 64 bytes, but given "
                                                  "80 bytes",
                                                  "write_texture: texture used 64 bytes, but given 80 bytes"}));
}

}  // namespace
}  // namespace gx_picture
