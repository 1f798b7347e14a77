#include "renderer/orlith/effects/post_fx.hpp"

#include <cmath>
#include <cstdlib>

#include "platform_fixture.hpp"
#include "renderer/orlith/effects/post_fx_settings.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;
namespace fx = orlith::gfx::post_fx;

void submit(wgpu::CommandEncoder& encoder) {
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
}

// One frame whose EFB holds the clear colour, resolved whole into a texture after the post effects ran.
std::vector<std::uint8_t> frame_through_effects() {
  auto target = std::make_shared<gfx::TextureRef>();
  const wgpu::TextureDescriptor descriptor{
      .usage = wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding,
      .size = {640, 528, 1},
      .format = orlith::webgpu::g_graphicsConfig.surfaceConfiguration.format};
  target->texture = orlith::webgpu::g_device.CreateTexture(&descriptor);
  target->size = descriptor.size;
  target->format = descriptor.format;
  EXPECT_TRUE(gfx::begin_frame(false));
  gfx::resolve_pass(target, {0, 0, 640, 528}, false, false, false, {0, 0, 0, 0}, 0, gfx::kGxTfRgba8);
  gfx::finish();
  gfx::end_frame(submit);
  gfx::gpu_synchronize();
  return gfx::read_texture_rgba8(target);
}

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

class PostFxTest : public PlatformTest {
 protected:
  void TearDown() override {
    fx::flags() = fx::Flags{};
    PlatformTest::TearDown();
  }
};

TEST_F(PostFxTest, BloomAddsTheThresholdedGlowOfACpuReference) {
  clear_color = {0.8f, 0.8f, 0.8f, 1.0f};
  fx::flags().bloom = true;
  ASSERT_TRUE(fx::any_enabled());
  const std::vector<std::uint8_t> pixels = frame_through_effects();
  ASSERT_EQ(pixels.size(), 640u * 528u * 4u);
  // The scene is uniform, so the separable blurs keep the bright pass's value (their weights sum to 1).
  const double scene = 204.0 / 255.0;
  const double bright = std::round(scene * smoothstep(0.72, 1.0, scene) * 255.0) / 255.0;
  const double expected = (scene + bright * 0.35) * 255.0;
  for (const std::size_t at : {std::size_t{0}, std::size_t{(264 * 640 + 320) * 4}}) {
    EXPECT_NEAR(pixels[at], expected, 1.01) << at;  // the composite's dither moves a value by at most one step
    EXPECT_NEAR(pixels[at + 2], expected, 1.01);
  }
  clear_color = {0.5f, 0.5f, 0.5f, 1.0f};  // below the threshold nothing glows
  EXPECT_EQ(frame_through_effects()[0], 128);
}

TEST_F(PostFxTest, FarBlurDebugViewShowsTheSceneDistance) {
  clear_color = {0.3f, 0.3f, 0.3f, 1.0f};
  ::setenv("TAZEL_ORLITH_FAR_BLUR_DEBUG", "1", 1);
  ::setenv("TAZEL_ORLITH_FAR_BLUR", "1", 1);
  fx::read_environment();
  ::unsetenv("TAZEL_ORLITH_FAR_BLUR_DEBUG");
  ::unsetenv("TAZEL_ORLITH_FAR_BLUR");
  ASSERT_TRUE(orlith::webgpu::g_hasCoreFeatures);
  const std::vector<std::uint8_t> far = frame_through_effects();
  ASSERT_FALSE(far.empty());
  // The clear depth of the fixture is GX 0x800000, so the debug view shows grey log2(1 / d) / 24.
  const double d = 1.0 - 0x800000 / 16777215.0;
  const double grey = std::log2(1.0 / d) / 24.0 * 255.0;
  EXPECT_NEAR(far[0], grey, 1.01);
  EXPECT_EQ(far[3], 255);
}

}  // namespace
}  // namespace orlith_test
