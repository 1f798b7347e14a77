// The present blit's area filter: a source larger than the window is reduced by averaging every source pixel
// by the share of it that an output pixel covers.
#include <cmath>
#include <memory>
#include <vector>

#include "platform_fixture.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "support/window_capture.hpp"

namespace orlith_test {
namespace {

constexpr std::uint32_t kSourceWidth = 1200;  // 3:2 onto the 800 x 600 window
constexpr std::uint32_t kSourceHeight = 900;

// White on every third column of every other row.
bool lit(std::uint32_t x, std::uint32_t y) { return x % 3 == 0 && y % 2 == 0; }

// The box integral of the pattern over the source rectangle an output pixel covers.
double box_average(std::uint32_t ox, std::uint32_t oy) {
  const double x0 = ox * 1.5, x1 = x0 + 1.5, y0 = oy * 1.5, y1 = y0 + 1.5;
  double sum = 0;
  for (auto y = static_cast<std::uint32_t>(y0); y < std::ceil(y1); ++y) {
    for (auto x = static_cast<std::uint32_t>(x0); x < std::ceil(x1); ++x) {
      const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
      const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
      if (lit(x, y)) sum += wx * wy;
    }
  }
  return sum / (1.5 * 1.5);
}

std::shared_ptr<orlith::webgpu::TextureWithSampler> pattern_image() {
  auto image = std::make_shared<orlith::webgpu::TextureWithSampler>();
  const wgpu::TextureDescriptor descriptor{.usage = wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding,
                                           .size = {kSourceWidth, kSourceHeight, 1},
                                           .format = wgpu::TextureFormat::RGBA8Unorm};
  image->texture = orlith::webgpu::g_device.CreateTexture(&descriptor);
  image->view = image->texture.CreateView();
  image->size = descriptor.size;
  image->format = descriptor.format;
  const wgpu::SamplerDescriptor sampler{.magFilter = wgpu::FilterMode::Linear, .minFilter = wgpu::FilterMode::Linear};
  image->sampler = orlith::webgpu::g_device.CreateSampler(&sampler);
  std::vector<std::uint8_t> pixels(std::size_t{kSourceWidth} * kSourceHeight * 4, 0);
  for (std::uint32_t y = 0; y < kSourceHeight; ++y) {
    for (std::uint32_t x = 0; x < kSourceWidth; ++x) {
      const std::uint8_t v = lit(x, y) ? 255 : 0;
      std::uint8_t* p = &pixels[(std::size_t{y} * kSourceWidth + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  const wgpu::TexelCopyTextureInfo to{.texture = image->texture};
  const wgpu::TexelCopyBufferLayout layout{.bytesPerRow = kSourceWidth * 4, .rowsPerImage = kSourceHeight};
  orlith::webgpu::g_queue.WriteTexture(&to, pixels.data(), pixels.size(), &layout, &descriptor.size);
  return image;
}

TEST_F(PlatformTest, TheAreaFilterAveragesWhatEachWindowPixelCovers) {
  orlith::webgpu::set_resampler(kOrlithSamplerArea);
  const auto image = pattern_image();
  for (int i = 0; i < 3; ++i) {
    orlith_update();
    ASSERT_TRUE(orlith_begin_frame());
    // Without a display rate the image is presented plainly, in place of the EFB.
    orlith::gfx::machine_present_next_scanout(image, 0, 4, 3, 0);
    orlith_end_frame();
  }
  orlith::gfx::gpu_synchronize();
  const Screenshot shot = capture_window(info_.window);
  orlith::webgpu::set_resampler(kOrlithSamplerBilinear);
  orlith::webgpu::set_fixed_present_aspect(0, 0);  // the image's aspect outlives the platform
  ASSERT_EQ(shot.width, 800u);
  for (const auto& [x, y] : {std::pair{0u, 0u}, {1u, 0u}, {1u, 1u}, {2u, 3u}, {401u, 300u}, {799u, 599u}}) {
    const double expected = box_average(x, y) * 255;
    EXPECT_NEAR(shot.at(x, y).r, expected, 1.01) << x << "," << y;
    EXPECT_NEAR(shot.at(x, y).g, expected, 1.01) << x << "," << y;
  }
}

}  // namespace
}  // namespace orlith_test
