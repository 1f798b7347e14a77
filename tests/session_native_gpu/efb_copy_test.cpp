/*
 * Copies the embedded framebuffer into textures and reads them back as the bytes the console would
 * have stored. The tests draw flat colours, issue copy commands and check the texture bound to the
 * destination address, its reuse between frames and its texel layout. The texture cache and the
 * settings override are shared state, so the fixture resets the first and the test that overrides
 * settings removes the override itself.
 */
#include <gtest/gtest.h>

#include "native_gpu_fixture.hpp"
#include "plan_builder.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/gxcore/native/texture_maps.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "renderer/orlith/textures/conversion_entries.hpp"
#include "support/tev_model.hpp"

namespace native_test {
namespace {

using namespace orlith::gfx::gxcore;

class NativeEfbCopyTest : public NativeGpuTest {
 protected:
  // The copy conversion passes, which scaled copies go through, as the session installs them.
  void add_neighbours(orlith::gfx::Neighbours& neighbours) override {
    orlith::gfx::install_texture_entries(neighbours);
  }
  void SetUp() override {
    // The base fixture comes up first and goes down last, so both cache resets run while it is in
    // place.
    NativeGpuTest::SetUp();
    reset_texture_cache();
  }
  void TearDown() override {
    reset_texture_cache();
    NativeGpuTest::TearDown();
  }
  // Describes an unscaled RGBA8 copy from the framebuffer's origin; tests then change single
  // fields.
  static gx::EfbCopyCommand command(std::uint32_t address, std::uint32_t w, std::uint32_t h) {
    gx::EfbCopyCommand c{};
    c.destination = address;
    // Sizes are rounded up to whole 4 x 4 blocks of 64 bytes: 40 x 20 is 10 x 5 blocks, 3200
    // bytes, and 0 x 0 is 0 bytes.
    c.destination_size = ((w + 3) / 4) * ((h + 3) / 4) * 64;
    c.format = 6;
    c.source_width = w;
    c.source_height = h;
    c.dest_width = w;
    c.dest_height = h;
    c.efb_has_alpha = 1;
    return c;
  }
};

TEST_F(NativeEfbCopyTest, ADisplayCopyOnlySetsTheCopyClearValues) {
  gx::EfbCopyCommand c = command(0x1000, 8, 8);
  c.format = gx::kDisplayCopyFormat;
  c.clear_color = {255, 0, 51, 102};
  c.clear_depth = 0x123456;
  copy_efb_to_texture(c);
  // Each clear colour byte is divided by 255: 51 becomes 0.2 and 102 becomes 0.4. The depth value
  // passes through unchanged.
  EXPECT_EQ(orlith::gx::g_gxState.clearColor, (std::array<float, 4>{1.0f, 0.0f, 0.2f, 0.4f}));
  EXPECT_EQ(orlith::gx::g_gxState.clearDepth, 0x123456u);
  EXPECT_TRUE(read_efb_copy(c).empty()) << "nothing was bound to the address";
}

TEST_F(NativeEfbCopyTest, ReadsBackWhatWasDrawnInTheCopysLayout) {
  ASSERT_TRUE(submit_draw_plan(colour_plan({51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1})));
  const gx::EfbCopyCommand c = command(0x2000, 8, 8);
  copy_efb_to_texture(c);
  const std::vector<std::uint8_t> bytes = read_efb_copy(c);
  ASSERT_EQ(bytes.size(), c.destination_size);
  // Each 4 x 4 block: 16 alpha-red pairs, then 16 green-blue pairs.
  for (std::size_t block = 0; block < 4; ++block) {
    const std::uint8_t* b = bytes.data() + block * 64;
    for (int i = 0; i < 16; ++i) {
      ASSERT_EQ(b[2 * i], 255);
      ASSERT_EQ(b[2 * i + 1], 51);
      ASSERT_EQ(b[32 + 2 * i], 102);
      ASSERT_EQ(b[32 + 2 * i + 1], 153);
    }
  }
}

TEST_F(NativeEfbCopyTest, CopyTexturesFollowTheirKey) {
  // A copy without a destination size still gets a texture.
  gx::EfbCopyCommand zero = command(0x3000, 0, 0);
  // Only the destination is empty; the source still has one pixel to copy.
  zero.source_width = zero.source_height = 1;
  const OwnedTexture captured = capture_owned_efb_copy(zero, false);
  ASSERT_NE(captured.texture, nullptr);
  EXPECT_EQ(captured.texture->size.width, 1u);

  NativeSettings exact = settings();
  // With scaling off, the texture has exactly the copy's own size, which makes the 40 x 20 below
  // predictable.
  exact.copy_scale = false;
  orlith::gfx::gxcore::testing::override_settings(&exact);
  const gx::EfbCopyCommand c = command(0x4000, 40, 20);
  copy_efb_to_texture(c);
  // Passing false returns the texture that the plain copy has just made, so first is the shared
  // one and not a new one.
  const OwnedTexture first = capture_owned_efb_copy(c, false);
  EXPECT_EQ(first.texture->size.width, 40u);
  EXPECT_EQ(first.texture->size.height, 20u);
  // An owned capture always renders into a texture of its own, which then stands for the key.
  const OwnedTexture second = capture_owned_efb_copy(c, true);
  EXPECT_NE(second.texture, first.texture);
  // Plain copies of the key reuse that texture, frame after frame.
  next_frame();
  // The owned capture replaced the entry for this address, so a plain copy in a later frame must
  // render into second's texture and not allocate another.
  copy_efb_to_texture(c);
  EXPECT_EQ(g_efbCopyTextures.at(c.destination).texture, second.texture);
  EXPECT_EQ(materialize_owned_texture(second).size(), c.destination_size);
  // An OwnedTexture without a texture yields no bytes.
  EXPECT_TRUE(materialize_owned_texture(OwnedTexture{}).empty());
  orlith::gfx::gxcore::testing::override_settings(nullptr);
}

TEST_F(NativeEfbCopyTest, AHalfSizeCopyWritesItsDestinationSize) {
  // Four quadrants of the EFB in four colours.
  const Rgba colours[2][2] = {{{255, 0, 0, 255}, {0, 0, 255, 255}}, {{0, 255, 0, 255}, {255, 255, 0, 255}}};
  for (std::uint32_t row = 0; row < 2; ++row) {
    for (std::uint32_t column = 0; column < 2; ++column) {
      const Rgba& c = colours[row][column];
      gx::DrawPlan plan = colour_plan({c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1});
      plan.scissor_set = 1;
      // The scissor limits each full draw to one 320 x 264 quadrant, so the four colours meet at
      // (320, 264).
      plan.scissor = {320 * column, 264 * row, 320, 264};
      ASSERT_TRUE(submit_draw_plan(plan));
    }
  }
  // 80 x 40 EFB pixels around the quadrants' corner into 40 x 20 texels: each texel is one 2 x 2 footprint.
  gx::EfbCopyCommand c = command(0x5000, 40, 20);
  // From x 280 at two pixels per texel, column 20 starts at 320; from y 244, row 10 starts at 264.
  // The colour borders thus fall between footprints, and averaging a footprint never mixes two
  // colours.
  c.source_x = 280;
  c.source_y = 244;
  c.source_width = 80;
  c.source_height = 40;
  copy_efb_to_texture(c);
  const orlith::gfx::TextureHandle texture = g_efbCopyTextures.at(c.destination).texture;
  EXPECT_EQ(std::make_pair(texture->size.width, texture->size.height), std::make_pair(40u, 20u));
  const std::vector<std::uint8_t> bytes = read_efb_copy(c);
  ASSERT_EQ(bytes.size(), c.destination_size);
  // Mismatches are counted so that a wrong copy gives one failure and not up to 800.
  std::size_t mismatches = 0;
  for (std::uint32_t y = 0; y < 20; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      // A row of blocks is 40 / 4 = 10 wide. Texel (21, 11) is in block 2 x 10 + 5 = 25, at byte
      // 1600, with i = 3 x 4 + 1 = 13: alpha and red are at 26 and 27 in the block, green and blue
      // at 58 and 59.
      const std::uint8_t* block = bytes.data() + ((y / 4) * 10 + x / 4) * 64;
      const std::uint32_t i = (y % 4) * 4 + x % 4;
      const Rgba got{block[2 * i + 1], block[32 + 2 * i], block[32 + 2 * i + 1], block[2 * i]};
      // The comparisons serve as indices, picking the row and column of the quadrant that the
      // texel came from.
      mismatches += got == colours[y >= 10][x >= 20] ? 0 : 1;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace native_test
