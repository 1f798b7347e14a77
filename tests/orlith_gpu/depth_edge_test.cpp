// Post effects over a depth buffer with an edge down the middle: edge light where the drawn left half ends
// at nothing, ambient occlusion where it ends at a slightly farther surface.
#include <array>
#include <string>
#include <vector>

#include "platform_fixture.hpp"
#include "renderer/orlith/effects/post_fx.hpp"
#include "renderer/orlith/effects/post_fx_settings.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith_test {
namespace {

namespace fx = orlith::gfx::post_fx;
using orlith::webgpu::g_device;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 528;
constexpr std::uint32_t kEdge = 320;  // one depth left of this column, another from it on

constexpr const char* kHalvesProgram = R"(
@vertex
fn vs(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  var positions = array<vec2<f32>, 3>(vec2<f32>(-1.0, 1.0), vec2<f32>(-1.0, -3.0), vec2<f32>(3.0, 1.0));
  return vec4<f32>(positions[index], 0.0, 1.0);
}
@fragment
fn fs(@builtin(position) p: vec4<f32>) -> @builtin(frag_depth) f32 {
  return select(RIGHT, LEFT, p.x < 320.0);
}
)";

wgpu::Texture make_texture(wgpu::TextureFormat format, wgpu::TextureUsage usage) {
  const wgpu::TextureDescriptor descriptor{.usage = usage, .size = {kWidth, kHeight, 1}, .format = format};
  return g_device.CreateTexture(&descriptor);
}

void draw_depth_halves(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& depth, const char* left,
                       const char* right) {
  std::string code = kHalvesProgram;
  code.replace(code.find("RIGHT"), 5, right);
  code.replace(code.find("LEFT"), 4, left);
  wgpu::ShaderSourceWGSL source;
  source.code = code.c_str();
  const wgpu::ShaderModuleDescriptor module_descriptor{.nextInChain = &source};
  const wgpu::ShaderModule module = g_device.CreateShaderModule(&module_descriptor);
  const wgpu::DepthStencilState depth_state{.format = wgpu::TextureFormat::Depth32Float,
                                            .depthWriteEnabled = wgpu::OptionalBool::True,
                                            .depthCompare = wgpu::CompareFunction::Always};
  const wgpu::FragmentState fragment{.module = module, .entryPoint = "fs", .targetCount = 0};
  const wgpu::RenderPipelineDescriptor pipeline_descriptor{
      .vertex = {.module = module, .entryPoint = "vs"}, .depthStencil = &depth_state, .fragment = &fragment};
  const wgpu::RenderPipeline pipeline = g_device.CreateRenderPipeline(&pipeline_descriptor);
  const wgpu::RenderPassDepthStencilAttachment attachment{
      .view = depth, .depthLoadOp = wgpu::LoadOp::Clear, .depthStoreOp = wgpu::StoreOp::Store, .depthClearValue = 0};
  const wgpu::RenderPassDescriptor pass_descriptor{.depthStencilAttachment = &attachment};
  const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&pass_descriptor);
  pass.SetPipeline(pipeline);
  pass.Draw(3);
  pass.End();
}

void clear_to_grey(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& view, double grey = 0.2) {
  const wgpu::RenderPassColorAttachment attachment{.view = view,
                                                   .loadOp = wgpu::LoadOp::Clear,
                                                   .storeOp = wgpu::StoreOp::Store,
                                                   .clearValue = {grey, grey, grey, 1}};
  const wgpu::RenderPassDescriptor descriptor{.colorAttachmentCount = 1, .colorAttachments = &attachment};
  encoder.BeginRenderPass(&descriptor).End();
}

// The effects that are on, drawn over a grey scene of depth halves; the target read back.
std::vector<std::uint8_t> effects_over_halves(const char* left, const char* right, double targetGrey = 0.2) {
  orlith::gfx::gpu_synchronize();  // the worker is idle: this thread may encode
  const auto format = wgpu::TextureFormat::RGBA8Unorm;
  const wgpu::Texture depth = make_texture(wgpu::TextureFormat::Depth32Float,
                                           wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::TextureBinding);
  const auto usage =
      wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::CopySrc;
  const wgpu::Texture scene = make_texture(format, usage);
  const wgpu::Texture target = make_texture(format, usage);
  const wgpu::CommandEncoder encoder = g_device.CreateCommandEncoder();
  draw_depth_halves(encoder, depth.CreateView(), left, right);
  clear_to_grey(encoder, scene.CreateView());
  clear_to_grey(encoder, target.CreateView(), targetGrey);
  fx::encode(encoder, scene.CreateView(), depth.CreateView(), {kWidth, kHeight, 1}, format, target.CreateView(), {}, 1);
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
  std::vector<std::uint8_t> pixels = orlith::gfx::read_texture_rgba8(target, {kWidth, kHeight, 1}, format);
  fx::reset_flags();
  return pixels;
}

std::uint8_t green(const std::vector<std::uint8_t>& pixels, std::uint32_t x, std::uint32_t y) {
  return pixels[(std::size_t{y} * kWidth + x) * 4 + 1];
}

TEST_F(PlatformTest, EdgeLightRimsTheDrawnSideOfADepthEdgeFacingTheSun) {
  const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  orlith_set_world_view(rows, 1.0f, static_cast<float>(kWidth) / kHeight, 1.0f, 0.0f, 0.0f);
  // Toward the sun is to the right on screen: the rim lies on the drawn pixels left of the edge.
  orlith_set_sun_direction(1.0f, 0.2f, 0.0f);
  fx::reset_flags();
  orlith_set_edge_light(true);
  const std::vector<std::uint8_t> pixels = effects_over_halves("0.5", "0.0");
  ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 4);

  // Steps of 1.5 texels scaled by 528 / 1080 round to 1, 1 and 2 pixels: the last drawn column is lit fully,
  // the one before by the third step alone (a third), the rest and the empty side not at all.
  const std::array<double, 3> rim_colour{1.0, 0.95, 0.82};
  struct Column {
    std::uint32_t x;
    double rim;
  };
  for (const Column column : {Column{kEdge - 1, 1.0}, {kEdge - 2, 1.0 / 3}, {kEdge - 3, 0}, {kEdge, 0}, {10, 0}}) {
    for (const std::uint32_t y : {0u, 264u, kHeight - 1}) {
      const std::size_t at = (std::size_t{y} * kWidth + column.x) * 4;
      for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(pixels[at + c], 51 + rim_colour[c] * 0.4 * column.rim * 255, 1.01)
            << column.x << "," << y << " channel " << c;
      }
    }
  }
}

TEST_F(PlatformTest, AmbientOcclusionShadesACreaseFromItsFartherSideAndLeavesFlatGround) {
  // Distances 1 / d of 1000 and 1010: a step of a sixth of the radius, well inside the crease range.
  fx::reset_flags();
  fx::flags().ao = true;
  const std::vector<std::uint8_t> pixels = effects_over_halves("0.001", "0.00099009901");
  ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 4);
  // The reach is 0.87 * 30 / 1000 of the target's height (about 14 pixels), smeared by the blurs.
  EXPECT_EQ(green(pixels, 10, 264), 51);
  EXPECT_EQ(green(pixels, kEdge - 60, 264), 51);
  EXPECT_EQ(green(pixels, kEdge + 100, 264), 51);
  EXPECT_EQ(green(pixels, kWidth - 10, 264), 51);
  EXPECT_LT(green(pixels, kEdge + 4, 264), 49) << "the farther side next to the step is shaded";
  // Only the farther side occludes; the blurs spread its shade, but the darkest column stays on that side.
  std::uint32_t darkest = 0;
  for (std::uint32_t x = 0; x < kWidth; ++x) {
    ASSERT_LE(green(pixels, x, 264), 51) << x;
    if (green(pixels, x, 264) < green(pixels, darkest, 264)) darkest = x;
  }
  EXPECT_GE(darkest, kEdge);
}

TEST_F(PlatformTest, FarBlurMixesInTheBlurredSceneByDistance) {
  fx::reset_flags();
  fx::flags().farBlur = true;
  // The left half lies 19000 away, halfway up the 8000 to 30000 ramp; nothing is drawn on the right. Over a
  // black target the blurred grey scene (51, uniform, so the blurs keep it) shows by its share alone.
  const std::vector<std::uint8_t> pixels = effects_over_halves("0.0000526315789", "0.0", 0.0);
  ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 4);
  const double ramp = 0.5 * 0.5 * (3 - 2 * 0.5);
  EXPECT_NEAR(green(pixels, 100, 264), 51 * ramp * 0.8, 1.01) << "the amount at this distance";
  EXPECT_NEAR(green(pixels, kWidth - 100, 264), 51 * 0.35, 1.01) << "the background share";
}

}  // namespace
}  // namespace orlith_test
