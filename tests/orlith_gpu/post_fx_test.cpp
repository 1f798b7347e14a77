#include "renderer/orlith/effects/post_fx.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "platform_fixture.hpp"
#include "renderer/orlith/effects/post_fx_settings.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "support/scoped_environment.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;
namespace fx = orlith::gfx::post_fx;

// One frame whose EFB holds the clear colour, resolved whole into a texture after the post effects ran.
std::vector<std::uint8_t> frame_through_effects() {
  const gfx::TextureHandle target = plain_copy_target(640, 528);
  EXPECT_TRUE(gfx::begin_frame(false));
  gfx::resolve_pass(target, {0, 0, 640, 528}, false, false, false, {0, 0, 0, 0}, 0, gfx::kGxTfRgba8);
  gfx::finish();
  gfx::end_frame(submit_frame);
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
    fx::reset_flags();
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
  sablon::testing::set_environment("TAZEL_ORLITH_FAR_BLUR_DEBUG", "1");
  sablon::testing::set_environment("TAZEL_ORLITH_FAR_BLUR", "1");
  fx::read_environment();
  sablon::testing::unset_environment("TAZEL_ORLITH_FAR_BLUR_DEBUG");
  sablon::testing::unset_environment("TAZEL_ORLITH_FAR_BLUR");
  ASSERT_TRUE(orlith::webgpu::g_hasCoreFeatures);
  const std::vector<std::uint8_t> far = frame_through_effects();
  ASSERT_FALSE(far.empty());
  // The clear depth of the fixture is GX 0x800000, so the debug view shows grey log2(1 / d) / 24.
  const double d = 1.0 - 0x800000 / 16777215.0;
  const double grey = std::log2(1.0 / d) / 24.0 * 255.0;
  EXPECT_NEAR(far[0], grey, 1.01);
  EXPECT_EQ(far[3], 255);
}

// A camera at the world origin looking down -z, a quarter turn of lens (tan 1), near distance 1.
constexpr float kAspect = 640.0f / 528.0f;
void look_from(float x, float y, float z, float near_distance = 1.0f) {
  const float rows[12] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z};
  orlith_set_world_view(rows, 1.0f, kAspect, near_distance, 0.0f, 0.0f);
}

// The world point the fixture's flat depth (GX 0x800000) shows at a pixel, by the view-ray arithmetic.
std::array<double, 3> world_at(std::uint32_t x, std::uint32_t y, std::array<double, 3> eye) {
  const double d = 1.0 - 0x800000 / 16777215.0;
  const double ndc_x = 2.0 * (x + 0.5) / 640.0 - 1.0;
  const double ndc_y = 1.0 - 2.0 * (y + 0.5) / 528.0;
  return {eye[0] + ndc_x * kAspect / d, eye[1] + ndc_y / d, eye[2] - 1.0 / d};
}

std::uint8_t channel(const std::vector<std::uint8_t>& pixels, std::uint32_t x, std::uint32_t y, int c) {
  return pixels[(static_cast<std::size_t>(y) * 640 + x) * 4 + static_cast<std::size_t>(c)];
}

TEST_F(PostFxTest, TorchLightAddsEachLightsFalloffOfACpuReference) {
  clear_color = {0.2f, 0.2f, 0.2f, 1.0f};
  look_from(0, 0, 0);
  // One light two units ahead, radius 1 (reach 3 at the default scale), orange, without flicker.
  const float light[8] = {0, 0, -2, 1, 1, 0.5f, 0, 0};
  orlith_set_point_lights(light, 1);
  orlith_set_torch_light(true);
  ASSERT_TRUE(fx::torch_light_enabled());
  const std::vector<std::uint8_t> pixels = frame_through_effects();
  ASSERT_EQ(pixels.size(), 640u * 528u * 4u);
  for (const auto& [x, y] : {std::pair{320u, 264u}, {400u, 264u}, {320u, 100u}, {0u, 0u}, {639u, 527u}}) {
    const auto w = world_at(x, y, {0, 0, 0});
    const double distance = std::sqrt(w[0] * w[0] + w[1] * w[1] + (w[2] + 2) * (w[2] + 2));
    const double falloff = std::clamp(1.0 - distance / 3.0, 0.0, 1.0);
    const double glow = falloff * falloff * 0.35;
    EXPECT_NEAR(channel(pixels, x, y, 0), 51 + glow * 255, 1.01) << x << "," << y;
    EXPECT_NEAR(channel(pixels, x, y, 1), 51 + glow * 0.5 * 255, 1.01) << x << "," << y;
    EXPECT_EQ(channel(pixels, x, y, 2), 51) << x << "," << y;
  }
  // The corners lie beyond the light's reach; the centre is lit.
  EXPECT_EQ(channel(pixels, 0, 0, 0), 51);
  EXPECT_GT(channel(pixels, 320, 264, 0), 130);

  orlith_set_point_lights(nullptr, 0);  // no light: the pass is not drawn
  EXPECT_EQ(frame_through_effects()[(264 * 640 + 320) * 4], 51);
}

TEST_F(PostFxTest, CloudShadowsDebugViewShowsTheWorldGridOfACpuReference) {
  clear_color = {1.0f, 1.0f, 1.0f, 1.0f};
  // Settings are read at start and reach the pipelines when these are made.
  sablon::testing::set_environment("TAZEL_ORLITH_CLOUD_SHADOWS_DEBUG", "1");
  fx::shutdown();
  fx::initialize();
  sablon::testing::unset_environment("TAZEL_ORLITH_CLOUD_SHADOWS_DEBUG");
  const std::array<double, 3> eye{250, 100, 300};
  look_from(250, 100, 300);
  orlith_set_cloud_shadows(true);
  const std::vector<std::uint8_t> pixels = frame_through_effects();
  fx::shutdown();
  fx::initialize();
  ASSERT_EQ(pixels.size(), 640u * 528u * 4u);
  const auto fract = [](double v) { return v - std::floor(v); };
  // The view rays that head down meet the sea far beyond the depth, so the depth gives the world point.
  for (const auto& [x, y] : {std::pair{320u, 300u}, {10u, 500u}, {600u, 400u}, {100u, 20u}}) {
    const auto w = world_at(x, y, eye);
    EXPECT_NEAR(channel(pixels, x, y, 0), fract(w[0] / 1000) * 255, 1.01) << x << "," << y;
    EXPECT_NEAR(channel(pixels, x, y, 1), fract(w[2] / 1000) * 255, 1.01) << x << "," << y;
    EXPECT_NEAR(channel(pixels, x, y, 2), fract(w[1] / 500) * 255, 1.01) << x << "," << y;
  }
}

// The clouds' gradient noise, worked out in double precision from its definition.
std::array<std::uint32_t, 2> pcg2d(std::uint32_t x, std::uint32_t y) {
  x = x * 1664525u + 1013904223u;
  y = y * 1664525u + 1013904223u;
  x += y * 1664525u;
  y += x * 1664525u;
  x ^= x >> 16;
  y ^= y >> 16;
  x += y * 1664525u;
  y += x * 1664525u;
  x ^= x >> 16;
  return {x, y ^ (y >> 16)};
}

double gradient_noise(double px, double py) {
  const double ix = std::floor(px), iy = std::floor(py);
  const double fx = px - ix, fy = py - iy;
  const auto fade = [](double f) { return f * f * f * (f * (f * 6 - 15) + 10); };
  const auto corner = [&](double kx, double ky) {
    const auto h = pcg2d(static_cast<std::uint32_t>(static_cast<std::int32_t>(ix + kx)),
                         static_cast<std::uint32_t>(static_cast<std::int32_t>(iy + ky)))[0];
    const double angle = h * (6.283185307 / 4294967296.0);
    return std::cos(angle) * (fx - kx) + std::sin(angle) * (fy - ky);
  };
  const double ux = fade(fx), uy = fade(fy);
  const double bottom = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * ux;
  const double top = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * ux;
  return 0.5 + 0.9 * (bottom + (top - bottom) * uy);
}

double fbm(double px, double py) {
  double sum = 0, amplitude = 0.5;
  for (int octave = 0; octave < 4; ++octave) {
    sum += amplitude * gradient_noise(px, py);
    amplitude *= 0.5;
    const double nx = (0.8 * px - 0.6 * py) * 2.03 + 17, ny = (0.6 * px + 0.8 * py) * 2.03 + 9;
    px = nx;
    py = ny;
  }
  return sum;
}

TEST_F(PostFxTest, CloudShadowsDarkenTheGroundByTheNoiseOfACpuReference) {
  clear_color = {1.0f, 1.0f, 1.0f, 1.0f};
  sablon::testing::set_environment("TAZEL_ORLITH_CLOUD_SHADOWS_SCALE", "1000");
  fx::shutdown();
  fx::initialize();
  sablon::testing::unset_environment("TAZEL_ORLITH_CLOUD_SHADOWS_SCALE");
  // Below the sea level, so that the depth always gives the ground; a near distance of 1000 puts it 2000 away.
  const float rows[12] = {1, 0, 0, 0, 0, 1, 0, -1e6f, 0, 0, 1, 0};
  orlith_set_world_view(rows, 1.0f, kAspect, 1000.0f, 0.0f, 0.0f);
  orlith_set_cloud_shadows(true);
  const std::vector<std::uint8_t> pixels = frame_through_effects();
  fx::shutdown();
  fx::initialize();
  ASSERT_EQ(pixels.size(), 640u * 528u * 4u);
  const double d = 1.0 - 0x800000 / 16777215.0;
  int shaded = 0;
  for (std::uint32_t x = 5; x < 640; x += 45) {
    const double ndc_x = 2.0 * (x + 0.5) / 640.0 - 1.0;
    const double n = fbm(ndc_x * kAspect * 1000.0 / d / 1000.0, -1000.0 / d / 1000.0);
    const double shade = smoothstep(0.42, 0.6, n) * 0.28;  // 2000 away: no fading with distance
    shaded += shade > 0.02 ? 1 : 0;
    EXPECT_NEAR(channel(pixels, x, 264, 1), (1 - shade) * 255, 1.51) << x << " noise " << n;
  }
  EXPECT_GT(shaded, 0) << "the row crosses a cloud";
}

TEST_F(PostFxTest, SunShadowsDarkenAPlaneThatFacesAwayFromTheSun) {
  clear_color = {0.8f, 0.8f, 0.8f, 1.0f};
  look_from(0, 0, 0);
  // The sun stands high behind the plane: every march toward it passes behind the flat depth at once.
  orlith_set_sun_direction(0, 0.6f, -0.8f);
  orlith_set_sun_shadows(true);
  orlith_set_edge_light(true);  // a flat plane has no rim to light
  const std::vector<std::uint8_t> shadowed = frame_through_effects();
  ASSERT_EQ(shadowed.size(), 640u * 528u * 4u);
  const double shade = std::round((1.0 - 0.35) * 255.0) / 255.0;  // held in an 8-bit quarter-size target
  for (const auto& [x, y] : {std::pair{320u, 264u}, {5u, 5u}, {630u, 520u}}) {
    EXPECT_NEAR(channel(shadowed, x, y, 1), 204 * shade, 1.51) << x << "," << y;
  }
  orlith_set_sun_direction(0, 0, 0);  // no sun: neither shadow nor rim
  const std::vector<std::uint8_t> lit = frame_through_effects();
  EXPECT_EQ(channel(lit, 320, 264, 1), 204);
  EXPECT_EQ(channel(lit, 5, 5, 1), 204);
}

TEST_F(PostFxTest, CameraEffectsWaitForAValidWorldView) {
  clear_color = {0.4f, 0.4f, 0.4f, 1.0f};
  const float light[8] = {0, 0, -2, 5, 1, 1, 1, 0};
  orlith_set_point_lights(light, 1);
  orlith_set_sun_direction(0, 0.6f, -0.8f);
  for (auto set : {orlith_set_sun_shadows, orlith_set_edge_light, orlith_set_torch_light, orlith_set_cloud_shadows})
    set(true);
  EXPECT_TRUE(fx::any_enabled());
  EXPECT_FALSE(fx::bloom_enabled());
  look_from(0, 0, 0, 0.0f);  // a zero near distance is no view
  const std::vector<std::uint8_t> pixels = frame_through_effects();
  ASSERT_EQ(pixels.size(), 640u * 528u * 4u);
  EXPECT_EQ(channel(pixels, 320, 264, 0), 102);
  EXPECT_EQ(channel(pixels, 320, 264, 1), 102);
  orlith_set_world_view(nullptr, 1, 1, 1, 0, 0);  // refused: the view stays invalid
  EXPECT_EQ(frame_through_effects()[(264 * 640 + 320) * 4], 102);
  look_from(0, 0, 0);
  EXPECT_GT(frame_through_effects()[(264 * 640 + 320) * 4], 102) << "the torch lights the valid view";
}

}  // namespace
}  // namespace orlith_test
