/*
 * Runs the clear draw on its own, over attachments that a render pass has already cleared to other
 * values, and checks exactly which channels and depths it changed. Each case gets its pipeline
 * first, then draws into new 4 x 4 colour and depth textures through an encoder of the test's own,
 * submitted straight to the queue. Both textures are then copied back to the CPU and compared
 * texel by texel. The pipeline must be built and the frame worker idle before the test starts
 * encoding.
 */
#include "renderer/orlith/effects/clear.hpp"

#include <cstring>

#include "platform_fixture.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "support/queued_pipelines.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;
namespace clear = orlith::gfx::clear;
using orlith::webgpu::g_device;

constexpr std::uint32_t kSize = 4;

// The usage covers drawing and copying out, which both the colour and the depth target need for
// their readback. What a new texture holds does not matter here, since the pass clears both on
// load.
wgpu::Texture make_texture(wgpu::TextureFormat format) {
  const wgpu::TextureDescriptor descriptor{.usage = wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::CopySrc,
                                           .size = {kSize, kSize, 1},
                                           .format = format};
  return g_device.CreateTexture(&descriptor);
}

// Depth32Float rows of 4 texels padded to the 256-byte copy pitch.
std::vector<float> read_depth(const wgpu::Texture& depth) {
  // WebGPU lets a MapRead buffer be nothing else but a copy destination, so the texture is copied
  // into this one and then mapped. Four rows of 256 bytes make 1024.
  const wgpu::BufferDescriptor descriptor{.usage = wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst,
                                          .size = 256 * kSize};
  const wgpu::Buffer buffer = g_device.CreateBuffer(&descriptor);
  const wgpu::CommandEncoder encoder = g_device.CreateCommandEncoder();
  const wgpu::TexelCopyTextureInfo source{.texture = depth, .aspect = wgpu::TextureAspect::DepthOnly};
  const wgpu::TexelCopyBufferInfo destination{.layout = {.bytesPerRow = 256, .rowsPerImage = kSize}, .buffer = buffer};
  const wgpu::Extent3D extent{kSize, kSize, 1};
  encoder.CopyTextureToBuffer(&source, &destination, &extent);
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
  bool mapped = false;
  // With WaitAnyOnly the callback runs inside the WaitAny call below, on this thread, so the plain
  // bool needs no lock. The wait lasts five seconds at most.
  const wgpu::Future future = buffer.MapAsync(
      wgpu::MapMode::Read, 0, descriptor.size, wgpu::CallbackMode::WaitAnyOnly,
      [&mapped](wgpu::MapAsyncStatus status, wgpu::StringView) { mapped = status == wgpu::MapAsyncStatus::Success; });
  EXPECT_EQ(orlith::webgpu::g_instance.WaitAny(future, 5'000'000'000), wgpu::WaitStatus::Success);
  std::vector<float> texels;
  // A failed map yields an empty vector, which the caller's size check turns into a test failure.
  if (!mapped) return texels;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer.GetConstMappedRange());
  for (std::uint32_t y = 0; y < kSize; ++y) {
    for (std::uint32_t x = 0; x < kSize; ++x) {
      float value = 0;
      // The row step is the padded pitch, not the 16 bytes of texels: texel (2, 1) lies at 1 * 256
      // + 2 * 4 = 264.
      std::memcpy(&value, bytes + y * 256 + x * 4, 4);
      texels.push_back(value);
    }
  }
  // The mapped pointer is invalid after this, so the values have been copied out before.
  buffer.Unmap();
  return texels;
}

// Asks the registry for the pipeline, then waits until the queued builds are done, so that the
// handle returned can be drawn with at once. The creation callback holds its own copy of the
// configuration and does not depend on the caller's.
std::uint64_t built_clear_pipeline(const clear::PipelineConfig& config) {
  const std::uint64_t handle =
      gfx::find_pipeline(gfx::ShaderType::Clear, config, [config] { return clear::create_pipeline(config); });
  sablon::testing::await_queued_pipelines();
  return handle;
}

class ClearTest : public PlatformTest {};

// A clear draw writes the blend constant into the channels its configuration selects and puts every
// fragment at the clear depth exactly; the depth write flag alone decides whether depth changes.
TEST_F(ClearTest, ClearDrawsWriteTheirChannelsAndTheExactClearDepth) {
  struct Case {
    bool colour, alpha, depth;
    float clearDepth;
  };
  const wgpu::TextureFormat format = orlith::webgpu::g_graphicsConfig.surfaceConfiguration.format;
  // Depth is tried at both ends of its range and at 0.3, a value between them. The third case has
  // depth writes off but a clear depth of 0, so an unwanted write would show against the 0.5
  // already there.
  for (const Case c : {Case{false, false, true, 1.0f}, Case{false, false, true, 0.0f}, Case{true, false, false, 0.0f},
                       Case{true, true, true, 0.3f}}) {
    clear::PipelineConfig config;
    config.colorWrite = c.colour;
    config.alphaWrite = c.alpha;
    config.depthWrite = c.depth;
    const clear::DrawData draw{
        .pipelineHandle = built_clear_pipeline(config), .clearColor = {1, 0, 1, 0}, .clearDepth = c.clearDepth};
    gfx::gpu_synchronize();  // the worker is idle: this thread may encode
    const wgpu::Texture colour = make_texture(format);
    const wgpu::Texture depth = make_texture(wgpu::TextureFormat::Depth32Float);
    // As bytes this background is 51, 102, 153, 204. Each channel differs from the draw's 255, 0,
    // 255, 0, so both a missing write and an unwanted one are visible.
    const wgpu::RenderPassColorAttachment colour_attachment{.view = colour.CreateView(),
                                                            .loadOp = wgpu::LoadOp::Clear,
                                                            .storeOp = wgpu::StoreOp::Store,
                                                            .clearValue = {0.2, 0.4, 0.6, 0.8}};
    const wgpu::RenderPassDepthStencilAttachment depth_attachment{.view = depth.CreateView(),
                                                                  .depthLoadOp = wgpu::LoadOp::Clear,
                                                                  .depthStoreOp = wgpu::StoreOp::Store,
                                                                  .depthClearValue = 0.5f};
    const wgpu::RenderPassDescriptor descriptor{
        .colorAttachmentCount = 1, .colorAttachments = &colour_attachment, .depthStencilAttachment = &depth_attachment};
    const wgpu::CommandEncoder encoder = g_device.CreateCommandEncoder();
    gfx::g_currentPipeline = ~std::uint64_t{0};  // a new pass has no pipeline bound yet
    const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&descriptor);
    clear::render(draw, pass, {kSize, kSize, 1});
    pass.End();
    const wgpu::CommandBuffer commands = encoder.Finish();
    orlith::webgpu::g_queue.Submit(1, &commands);

    const std::vector<std::uint8_t> pixels = gfx::read_texture_rgba8(colour, {kSize, kSize, 1}, format);
    ASSERT_EQ(pixels.size(), kSize * kSize * 4);
    const std::array<std::uint8_t, 4> before{51, 102, 153, 204};
    // With colour on and alpha off, for example, this gives 255, 0, 255, 204: three channels from
    // the draw and alpha from the load clear.
    const std::array<std::uint8_t, 4> expected{
        c.colour ? std::uint8_t{255} : before[0], c.colour ? std::uint8_t{0} : before[1],
        c.colour ? std::uint8_t{255} : before[2], c.alpha ? std::uint8_t{0} : before[3]};
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      ASSERT_EQ((std::array{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}), expected)
          << c.colour << c.alpha << c.depth << " at " << i / 4;
    }
    const std::vector<float> depths = read_depth(depth);
    ASSERT_EQ(depths.size(), kSize * kSize);
    // Exact comparison works because Depth32Float holds the float itself, without quantising 0.3f.
    // With depth writes off, the pass's own 0.5 must remain.
    for (const float value : depths) ASSERT_EQ(value, c.depth ? c.clearDepth : 0.5f) << c.depth << c.clearDepth;
  }
}

}  // namespace
}  // namespace orlith_test
