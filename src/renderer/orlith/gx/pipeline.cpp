#include "renderer/orlith/gx/pipeline.hpp"

#include <absl/container/flat_hash_set.h>
#include <xxhash.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gx/gpu_objects.hpp"
#include "renderer/orlith/gx/log_modules.hpp"
#include "renderer/orlith/gx/pipeline_state.hpp"
#include "renderer/orlith/gx/shader/shader_module.hpp"

namespace orlith::gx {
namespace {

// The recording thread asks for the same key draw after draw; the last answer saves building a builder.
// Its storage is freed with its thread and nothing runs at that end: on Windows a thread's storage is
// freed before its destructors run.
struct LastPipeline {
  bool valid = false;
  u32 generation = 0;
  u64 handle = 0;
  PipelineConfig config;
};
static_assert(std::is_trivially_destructible_v<LastPipeline>);
thread_local LastPipeline t_last;

// Shader keys whose program has been seen generated. A key holding a reserved value fails the session
// here, where the guest stream is decoded, instead of failing later on a compile thread. Recording state,
// like the GX state the keys come from: one thread records at a time. Not thread-local, for the reason
// above.
absl::flat_hash_set<u64> g_acceptedShaders;

void accept_shader_key(const ShaderConfig& config) {
  const u64 hash = XXH3_64bits_withSeed(&config, sizeof config, 0);
  if (g_acceptedShaders.contains(hash)) return;
  (void)build_shader_source(config);
  g_acceptedShaders.insert(hash);
}

}  // namespace

wgpu::RenderPipeline build_pipeline(const PipelineConfig& config, std::span<const wgpu::VertexBufferLayout> buffers,
                                    const wgpu::ShaderModule& module, std::string_view label) {
  const DepthState depth = depth_state(config, webgpu::g_hasCoreFeatures);
  const wgpu::StencilFaceState stencil_face{};
  wgpu::DepthStencilState depth_stencil;
  depth_stencil.format = webgpu::g_graphicsConfig.depthFormat;
  depth_stencil.depthWriteEnabled = depth.writes ? wgpu::OptionalBool::True : wgpu::OptionalBool::False;
  depth_stencil.depthCompare = depth.compare;
  depth_stencil.stencilFront = stencil_face;
  depth_stencil.stencilBack = stencil_face;
  depth_stencil.stencilReadMask = 0xFFFFFFFF;
  depth_stencil.stencilWriteMask = 0xFFFFFFFF;
  depth_stencil.depthBias = depth.bias;
  depth_stencil.depthBiasSlopeScale = depth.slopeScale;
  depth_stencil.depthBiasClamp = depth.clamp;

  const wgpu::BlendState blend = blend_state(config);
  wgpu::ColorTargetState target;
  target.format = webgpu::g_graphicsConfig.surfaceConfiguration.format;
  target.blend = &blend;
  target.writeMask = color_write_mask(config);

  wgpu::FragmentState fragment;
  fragment.module = module;
  fragment.entryPoint = "fs_main";
  fragment.targetCount = 1;
  fragment.targets = &target;

  wgpu::RenderPipelineDescriptor descriptor;
  descriptor.label = wgpu::StringView{label.data(), label.size()};
  descriptor.layout = sPipelineLayout;
  descriptor.vertex.module = module;
  descriptor.vertex.entryPoint = "vs_main";
  descriptor.vertex.bufferCount = buffers.size();
  descriptor.vertex.buffers = buffers.data();
  // Lines and points arrive expanded to triangles by the vertex stage.
  descriptor.primitive.topology = wgpu::PrimitiveTopology::TriangleList;
  descriptor.primitive.frontFace = wgpu::FrontFace::CW;
  descriptor.primitive.cullMode = cull_mode(config.cullMode);
  descriptor.depthStencil = &depth_stencil;
  descriptor.multisample.count = config.sampleCount;
  descriptor.multisample.mask = 0xFFFFFFFF;
  descriptor.fragment = &fragment;
  return webgpu::g_device.CreateRenderPipeline(&descriptor);
}

wgpu::RenderPipeline create_pipeline(const PipelineConfig& config) {
  wgpu::ShaderModule module;
  try {
    module = build_shader(config.shaderConfig);
  } catch (const ShaderKeyError& refusal) {
    kShaderLog.error("{}", refusal.what());
    return {};
  }
  const std::string label = fmt::format("GX Pipeline {:x} shader {:x}", XXH3_64bits_withSeed(&config, sizeof config, 1),
                                        XXH3_64bits_withSeed(&config.shaderConfig, sizeof config.shaderConfig, 0));
  return build_pipeline(config, {}, module, label);
}

bool stored_pipeline_config_usable(const void* bytes) {
  PipelineConfig config;
  std::memcpy(&config, bytes, sizeof config);
  return config.version == kPipelineConfigVersion && pipeline_config_in_range(config);
}

wgpu::RenderPipeline create_stored_pipeline(const void* bytes) {
  if (!stored_pipeline_config_usable(bytes)) return {};
  PipelineConfig config;
  std::memcpy(&config, bytes, sizeof config);
  return create_pipeline(config);
}

}  // namespace orlith::gx

namespace orlith::gfx {

template <>
std::uint64_t pipeline_ref<gx::PipelineConfig>(const gx::PipelineConfig& config) {
  gx::LastPipeline& last = gx::t_last;
  const u32 generation = pipeline_cache_generation();
  if (last.valid && last.generation == generation && std::memcmp(&last.config, &config, sizeof config) == 0) {
    return last.handle;
  }
  gx::accept_shader_key(config.shaderConfig);
  auto owned = std::make_shared<const gx::PipelineConfig>(config);
  last.handle = find_pipeline(ShaderType::Gx, config, [owned] { return gx::create_pipeline(*owned); });
  last.config = config;
  last.generation = generation;
  last.valid = true;
  return last.handle;
}

}  // namespace orlith::gfx
