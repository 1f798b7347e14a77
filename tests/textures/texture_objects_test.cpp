/*
 * Checks the texture size and level arithmetic on plain numbers first, then creates textures and
 * samplers on a null device and looks at the errors it reports. The fixture holds a reference to
 * the one device that null_device() returns, so its tests share it. Each device test first asserts
 * that the device is ready, creates its objects and then expects take_errors() to be empty.
 */
#include "renderer/orlith/textures/texture_objects.hpp"

#include <random>

#include "renderer/orlith/gx/pipeline_state.hpp"
#include "renderer/orlith/textures/texture_convert.hpp"
#include "support/null_device.hpp"

namespace sablon::test {
namespace {

namespace gfx = orlith::gfx;
using wgpu::TextureFormat;

TEST(TextureFormats, SizesAndAlignment) {
  EXPECT_EQ(gfx::calc_texture_size(TextureFormat::RGBA8Unorm, 640, 528, 1), 1351680u);
  // Sizes count whole 4 x 4 blocks of 8 bytes: 6 x 6 takes 2 x 2 blocks, 32 bytes, and the second
  // level, 3 x 3, still takes one block, 8 bytes, which makes 40.
  EXPECT_EQ(gfx::calc_texture_size(TextureFormat::BC1RGBAUnorm, 6, 6, 2), 40u);
  EXPECT_EQ(gfx::calc_texture_size(TextureFormat::RGBA8Unorm, 4, 4, 0), 0u);
  EXPECT_FALSE(gfx::is_block_aligned(TextureFormat::BC1RGBAUnorm, 8, 6));
  EXPECT_TRUE(gfx::is_block_aligned(TextureFormat::RGBA8Unorm, 3, 5));
  EXPECT_FALSE(gfx::is_block_aligned(TextureFormat::RGBA8Unorm, 0, 5));
  gfx::LevelUpload level[1];
  // One texel still uploads a whole block, so the planned width is rounded up from 1 to 4.
  EXPECT_EQ(gfx::plan_level_uploads(TextureFormat::BC1RGBAUnorm, 1, 1, 1, level), 8u);
  EXPECT_EQ(level[0].width, 4u);
  EXPECT_EQ(level[0].bytesPerRow, 8u);
  EXPECT_EQ(gfx::plan_level_uploads(TextureFormat::R16Sint, 8, 8, 1, level), 128u);
  EXPECT_EQ(level[0].bytesPerRow, 16u);
}

TEST(TextureFormats, LevelCountsStopAtTheFullChain) {
  EXPECT_EQ(gfx::clamp_mip_count(4, 4, 16), 3u);
  // The longer side sets the chain: 1024 halves ten times to reach 1, which makes 11 levels.
  EXPECT_EQ(gfx::clamp_mip_count(1024, 1, 16), 11u);
  EXPECT_EQ(gfx::clamp_mip_count(1, 1, 5), 1u);
  EXPECT_EQ(gfx::clamp_mip_count(64, 64, 0), 1u);
}

class TextureObjectsTest : public ::testing::Test {
 protected:
  NullDevice& gpu = null_device();
};

TEST_F(TextureObjectsTest, TexturesForGuestDescriptionsAreValid) {
  ASSERT_TRUE(gpu.ready());
  // A guest maximum LOD of 15 on an 8 x 8 texture, and input shorter than its levels.
  std::vector<u8> texels(20, 0x55);
  // Four levels of RGBA8 need 256 + 64 + 16 + 4 = 340 bytes, and only 20 are given.
  const auto short_input =
      gfx::new_static_texture_2d(8, 8, 16, GX_TF_RGBA8, {texels.data(), texels.size()}, false, "short");
  EXPECT_EQ(short_input->mipCount, 4u);
  EXPECT_EQ(short_input->format, TextureFormat::RGBA8Unorm);
  const auto raw = gfx::new_static_texture_2d(4, 4, 1, gfx::kNoGxFormat, {texels.data(), texels.size()}, false, "raw");
  const auto indexed = gfx::new_dynamic_texture_2d(8, 8, 1, GX_TF_C8, "indexed");
  EXPECT_EQ(indexed->format, TextureFormat::R16Sint);
  const auto target = gfx::new_render_texture(320, 240, GX_TF_RGBA8, "target");
  EXPECT_EQ(target->attachmentView.Get(), target->view.Get());
  const auto conv = gfx::new_conv_texture(16, 16, GX_TF_RGBA8, "conv");
  EXPECT_TRUE(conv->texture && conv->view);
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(TextureObjectsTest, SamplersFromAnyGuestModeWordsAreValid) {
  ASSERT_TRUE(gpu.ready());
  // The fixed seed gives the same 500 samplers on each run, so a failure can be repeated.
  std::mt19937 rng(9);
  for (int i = 0; i < 500; ++i) {
    GXTexObj_ obj;
    obj.mode0 = rng();
    obj.mode1 = rng();
    const orlith::gx::BoundTextureFlags flags{(rng() & 1) != 0, (rng() & 2) != 0};
    const wgpu::SamplerDescriptor desc = orlith::gx::sampler_descriptor(obj, flags, rng() % 17);
    const wgpu::Sampler sampler = gpu.device().CreateSampler(&desc);
    EXPECT_TRUE(static_cast<bool>(sampler));
  }
  const auto errors = gpu.take_errors();
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
  // The device does refuse an inverted level-of-detail range, which the guest's mode words can name.
  wgpu::SamplerDescriptor inverted;
  // Without this check, the empty list above could also come from a device that reports nothing.
  inverted.lodMinClamp = 2;
  inverted.lodMaxClamp = 1;
  (void)gpu.device().CreateSampler(&inverted);
  EXPECT_FALSE(gpu.take_errors().empty());
}

}  // namespace
}  // namespace sablon::test
