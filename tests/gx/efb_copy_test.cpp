/*
 * Checks how frame buffer copies become textures, on a null device: reuse, scaling, cropping and
 * eviction. The tests that copy first fill the copy description in the shared GX state, then copy
 * to a guest address and read the result back from that same state, which holds the copies
 * themselves and an index by address. The state outlives each fixture object, so teardown drops
 * the copies again.
 */
#include "renderer/orlith/gx/efb_copy.hpp"

#include "gx_fixture.hpp"
#include "renderer/orlith/gx/texture_cache.hpp"
#include "support/null_device.hpp"

namespace sablon::test {
namespace {

namespace gx = orlith::gx;
using orlith::gx::g_gxState;

class ScaledTarget : public RecordingSink {
 public:
  gx::RenderTargetSize render_target_size() override { return size; }
  gx::RenderTargetSize size{};
};

class EfbCopyTest : public GxTest {
 protected:
  void SetUp() override {
    GxTest::SetUp();
    ASSERT_TRUE(gpu.ready());
    // Must follow the base set-up, which installs its own plain sink and would otherwise replace
    // this one.
    gx::set_frame_sink(&target);
    g_gxState.dstAlpha = 0xFFFFFFFF;
  }
  void TearDown() override {
    gx::clear_copy_texture_cache();
    orlith_set_copy_crop(0, 0, 0);
    GxTest::TearDown();
  }
  void describe(u32 width, u32 height, u32 format) {
    auto& copy = g_gxState.efbCopy;
    copy.srcLeft = copy.srcTop = 0;
    copy.srcWidth = copy.dstWidth = width;
    copy.srcHeight = copy.dstHeight = height;
    copy.texFormat = format;
  }
  NullDevice& gpu = null_device();
  ScaledTarget target;
};

TEST_F(EfbCopyTest, RepeatedCopiesReuseTheirTextureAndTheLatestIsFoundByAddress) {
  const u8* destination = memory.at(0x10000);
  describe(64, 32, GX_TF_RGBA8);
  gx::copy_tex(destination, false);
  // Taken by value, so the count of 1 and the texture stay as they were when the second copy
  // updates the entry.
  const auto first = g_gxState.copyTexturesByPointer.at(destination);
  EXPECT_EQ(first.count, 1u);
  gx::copy_tex(destination, false);
  EXPECT_EQ(g_gxState.copyTexturesByPointer.at(destination).count, 2u);
  EXPECT_EQ(g_gxState.copyTexturesByPointer.at(destination).texture, first.texture);
  describe(64, 32, GX_TF_I8);
  gx::copy_tex(destination, false);
  EXPECT_NE(g_gxState.copyTexturesByPointer.at(destination).texture, first.texture);
  EXPECT_EQ(g_gxState.copyTextures.size(), 2u);
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(EfbCopyTest, CopiesAreMadeAtRenderResolution) {
  target.size = {1280, 1056};
  describe(320, 240, GX_TF_RGBA8);
  gx::copy_tex(memory.at(0x20000), false);
  const auto& texture = g_gxState.copyTexturesByPointer.at(memory.at(0x20000)).texture;
  // The 1280 x 1056 target doubles both axes: 320 x 240 becomes 640 x 480.
  EXPECT_EQ(texture->size.width, 640u);
  EXPECT_EQ(texture->size.height, 480u);
}

TEST_F(EfbCopyTest, CropNarrowsOnlyCopiesOfItsSize) {
  orlith_set_copy_crop(640, 480, 0.75f);
  const auto cropped = gx::copy_source({0, 0, 640, 480}, 640, 480);
  // 640 * 0.75 = 480 columns remain, and the 160 removed are split evenly, so x starts at 80.
  EXPECT_EQ(cropped.x, 80);
  EXPECT_EQ(cropped.width, 480);
  EXPECT_EQ(gx::copy_source({0, 0, 320, 240}, 320, 240).width, 320);
  orlith_set_copy_crop(640, 480, 1.0f);
  EXPECT_EQ(gx::copy_source({0, 0, 640, 480}, 640, 480).width, 640);
}

TEST_F(EfbCopyTest, EvictionForgetsTheCopiesAndTheirPaletteConversions) {
  const u8* destination = memory.at(0x30000);
  describe(16, 16, GX_TF_RGBA8);
  gx::copy_tex(destination, false);
  const auto copy = g_gxState.copyTexturesByPointer.at(destination).texture;
  // The palette entry is keyed by the copy's raw pointer, so it has to go when the copy is
  // evicted.
  gx::s_tlutObjectCaches[9].dynamicPalettes[{copy.get(), 16, 16, 9}] = {};
  gx::evict_copy_texture(memory.at(0x40000));  // nothing there: nothing changes
  EXPECT_EQ(g_gxState.copyTextures.size(), 1u);
  gx::evict_copy_texture(destination);
  EXPECT_TRUE(g_gxState.copyTextures.empty());
  EXPECT_FALSE(g_gxState.copyTexturesByPointer.contains(destination));
  EXPECT_TRUE(gx::s_tlutObjectCaches[9].dynamicPalettes.empty());
  gx::release_texture_caches();
}

}  // namespace
}  // namespace sablon::test
