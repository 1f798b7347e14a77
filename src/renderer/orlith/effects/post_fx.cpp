/*
 * Draws screen-space effects over a rendered scene: ambient occlusion, sun shadows, edge light,
 * torch light, cloud shadows, far blur and bloom. `initialize` makes the shader modules, layouts
 * and sampler; pipelines and working textures wait until an effect runs, when ensure_targets
 * builds them for the current format, size and sample count. Effects work in quarter-size texture
 * pairs or draw straight onto the target, each blending with what the previous one left there. All
 * of this state is shared through globals, so ensure_targets must run before an effect's first
 * draw.
 */
#include "renderer/orlith/effects/post_fx.hpp"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ambient_occlusion_wgsl.hpp"
#include "camera_view_wgsl.hpp"
#include "cloud_shadows_wgsl.hpp"
#include "edge_light_wgsl.hpp"
#include "far_blur_wgsl.hpp"
#include "fullscreen_triangle_wgsl.hpp"
#include "post_effects_wgsl.hpp"
#include "renderer/orlith/effects/post_fx_settings.hpp"
#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/logger.hpp"
#include "sun_shadows_wgsl.hpp"
#include "torch_light_wgsl.hpp"

namespace orlith::gfx::post_fx {

namespace {

enum class Blend { None, Add, Multiply, Alpha };

// Two textures of equal size used in turn, because a pass cannot sample the texture it is
// rendering to.
struct Targets {
  std::array<wgpu::Texture, 2> texture;
  std::array<wgpu::TextureView, 2> view;
};

// Doubles as the sign that `initialize` has run: encode and encode_bloom skip their work while it
// is null.
wgpu::ShaderModule g_module;
wgpu::ShaderModule g_farModule;
wgpu::ShaderModule g_aoModule;
wgpu::ShaderModule g_cloudModule, g_sunModule, g_edgeModule, g_torchModule;
wgpu::BindGroupLayout g_layout;
// Shared by the ambient occlusion pass and the far blur composite, which both read scene depth but
// no uniform block.
wgpu::BindGroupLayout g_depthLayout;
// Also serves sun shadows and edge light, which bind the same Camera block. Torch light has its
// own layout because its block is larger.
wgpu::BindGroupLayout g_cloudLayout;
wgpu::BindGroupLayout g_torchLayout;
wgpu::PipelineLayout g_pipelineLayout;
wgpu::PipelineLayout g_depthPipelineLayout;
wgpu::PipelineLayout g_cloudPipelineLayout;
wgpu::PipelineLayout g_torchPipelineLayout;
wgpu::Sampler g_sampler;
// A null pipeline means "build at next use". Settings are baked in as constants at creation, so a
// changed setting has no effect until the pipeline is rebuilt.
wgpu::RenderPipeline g_bright, g_blurH, g_blurV, g_down, g_aoPass, g_composite, g_aoApply, g_farComposite;
wgpu::RenderPipeline g_sunPass, g_edgePass, g_torchPass, g_cloudPass;
// Ambient occlusion and sun shadows both work in g_occlusion; this holds because each applies its
// result to the target before the next one starts.
Targets g_bloom, g_far, g_occlusion;
wgpu::TextureFormat g_format = wgpu::TextureFormat::Undefined;
// Size of the working textures, not of the scene. Width 0 can never match a computed size, which
// is at least 1, so it forces their creation.
wgpu::Extent3D g_size{0, 1, 1};
// The sample count each target-facing pipeline was built for; WebGPU rejects a pipeline whose
// count differs from that of its pass.
std::uint32_t g_compositeSamples = 0, g_aoSamples = 0, g_farSamples = 0;
std::uint32_t g_torchSamples = 0, g_edgeSamples = 0, g_cloudSamples = 0;

// Joins the fullscreen triangle source, optionally the camera source, and the effect body into one
// module. This is how each module comes to hold the vs_main that make_pipeline names.
wgpu::ShaderModule make_module(const char* label, const char* body, bool camera = false) {
  const std::string code = std::string(kWgsl_fullscreen_triangle) + (camera ? kWgsl_camera_view : "") + body;
  wgpu::ShaderSourceWGSL source;
  source.code = code.c_str();
  const wgpu::ShaderModuleDescriptor descriptor{.nextInChain = &source, .label = label};
  return webgpu::g_device.CreateShaderModule(&descriptor);
}

// Binding 3, when a minimum size is given, is the camera's uniform block.
wgpu::BindGroupLayout make_layout(const char* label, bool depth, std::uint64_t uniformSize = 0) {
  // Sampler and colour texture are always present, so even a pass that needs just depth has to
  // bind something at binding 1.
  std::vector<wgpu::BindGroupLayoutEntry> entries{
      {.binding = 0,
       .visibility = wgpu::ShaderStage::Fragment,
       .sampler = {.type = wgpu::SamplerBindingType::Filtering}},
      {.binding = 1,
       .visibility = wgpu::ShaderStage::Fragment,
       .texture = {.sampleType = wgpu::TextureSampleType::Float, .viewDimension = wgpu::TextureViewDimension::e2D}},
  };
  // Binding numbers are fixed by role rather than by position in the list, so shaders find depth
  // at 2 and the uniform block at 3.
  if (depth) {
    entries.push_back(
        {.binding = 2,
         .visibility = wgpu::ShaderStage::Fragment,
         .texture = {.sampleType = wgpu::TextureSampleType::Depth, .viewDimension = wgpu::TextureViewDimension::e2D}});
  }
  if (uniformSize != 0) {
    entries.push_back({.binding = 3,
                       .visibility = wgpu::ShaderStage::Fragment,
                       .buffer = {.type = wgpu::BufferBindingType::Uniform, .minBindingSize = uniformSize}});
  }
  const wgpu::BindGroupLayoutDescriptor descriptor{
      .label = label, .entryCount = entries.size(), .entries = entries.data()};
  return webgpu::g_device.CreateBindGroupLayout(&descriptor);
}

wgpu::PipelineLayout make_pipeline_layout(const wgpu::BindGroupLayout& layout) {
  const wgpu::PipelineLayoutDescriptor descriptor{.bindGroupLayoutCount = 1, .bindGroupLayouts = &layout};
  return webgpu::g_device.CreatePipelineLayout(&descriptor);
}

// A value for a WGSL override constant. The key is not copied, so it must outlive pipeline
// creation; the callers here pass string literals.
struct Constant {
  const char* key;
  double value;
};

// Builds a fullscreen pipeline with no vertex buffers and no depth attachment. Each key in
// `constants` must name an override declared in the module, or pipeline creation fails validation.
wgpu::RenderPipeline make_pipeline(const char* label, const wgpu::ShaderModule& module, const char* entry,
                                   const wgpu::PipelineLayout& layout, wgpu::TextureFormat format,
                                   std::uint32_t samples, Blend blend, const std::vector<Constant>& constants) {
  std::vector<wgpu::ConstantEntry> entries;
  for (const Constant& c : constants) entries.push_back({.key = c.key, .value = c.value});
  wgpu::BlendState state{};
  // Works out as source * 0 + destination * 1, so a blended effect changes colour but never the
  // target's alpha.
  const wgpu::BlendComponent keep_alpha{.operation = wgpu::BlendOperation::Add,
                                        .srcFactor = wgpu::BlendFactor::Zero,
                                        .dstFactor = wgpu::BlendFactor::One};
  switch (blend) {
    case Blend::Add:
      // Plain sum: 0.3 drawn over 0.4 gives 0.7, and black leaves the target unchanged.
      state = {.color = {wgpu::BlendOperation::Add, wgpu::BlendFactor::One, wgpu::BlendFactor::One},
               .alpha = keep_alpha};
      break;
    case Blend::Multiply:
      // Scales the target by the drawn colour: 0.5 over 0.8 gives 0.4, and white leaves it
      // unchanged.
      state = {.color = {wgpu::BlendOperation::Add, wgpu::BlendFactor::Zero, wgpu::BlendFactor::Src},
               .alpha = keep_alpha};
      break;
    case Blend::Alpha:
      // Mixes by the drawn alpha: at 0.25 the result is a quarter effect and three quarters scene.
      state = {.color = {wgpu::BlendOperation::Add, wgpu::BlendFactor::SrcAlpha, wgpu::BlendFactor::OneMinusSrcAlpha},
               .alpha = keep_alpha};
      break;
    case Blend::None: break;
  }
  // Without a blend state the output replaces the target, alpha included.
  const wgpu::ColorTargetState target{.format = format, .blend = blend == Blend::None ? nullptr : &state};
  const wgpu::FragmentState fragment{.module = module,
                                     .entryPoint = entry,
                                     .constantCount = entries.size(),
                                     .constants = entries.data(),
                                     .targetCount = 1,
                                     .targets = &target};
  const wgpu::RenderPipelineDescriptor descriptor{
      .label = label,
      .layout = layout,
      .vertex = {.module = module, .entryPoint = "vs_main"},
      .primitive = {.topology = wgpu::PrimitiveTopology::TriangleList},
      .multisample = {.count = samples, .mask = 0xFFFFFFFF},
      .fragment = &fragment,
  };
  return webgpu::g_device.CreateRenderPipeline(&descriptor);
}

// Handed to the pipelines built from g_module, including those that have nothing to do with bloom,
// such as the far blur downsample and the occlusion apply.
std::vector<Constant> bloom_constants() {
  return {{"threshold", settings().threshold}, {"strength", settings().strength}};
}

// The textures are single-sampled, so passes drawing into them need pipelines with a count of 1.
Targets make_targets(wgpu::Extent3D size, wgpu::TextureFormat format) {
  Targets targets;
  for (std::size_t i = 0; i < 2; ++i) {
    const wgpu::TextureDescriptor descriptor{
        .label = "Bloom texture",
        .usage = wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::RenderAttachment,
        .dimension = wgpu::TextureDimension::e2D,
        .size = size,
        .format = format,
        .mipLevelCount = 1,
        .sampleCount = 1,
    };
    targets.texture[i] = webgpu::g_device.CreateTexture(&descriptor);
    targets.view[i] = targets.texture[i].CreateView();
  }
  return targets;
}

// Brings pipelines and working textures in line with the arguments, rebuilding what no longer
// matches. Calling it again with the same arguments creates nothing, so each effect can call it
// for itself.
void ensure_targets(wgpu::Extent3D size, wgpu::TextureFormat format, std::uint32_t samples) {
  // A new format invalidates the lot. Pipelines that draw into the working textures are rebuilt
  // right here; the others are set to null so that the checks below recreate them.
  if (format != g_format) {
    g_format = format;
    const auto constants = bloom_constants();
    g_bright =
        make_pipeline("Bloom bright pass", g_module, "fs_bright", g_pipelineLayout, format, 1, Blend::None, constants);
    g_blurH = make_pipeline("Bloom blur (horizontal)", g_module, "fs_blur_h", g_pipelineLayout, format, 1, Blend::None,
                            constants);
    g_blurV = make_pipeline("Bloom blur (vertical)", g_module, "fs_blur_v", g_pipelineLayout, format, 1, Blend::None,
                            constants);
    g_down =
        make_pipeline("Far blur downsample", g_module, "fs_down", g_pipelineLayout, format, 1, Blend::None, constants);
    g_aoPass = make_pipeline("Ambient occlusion", g_aoModule, "fs_ao", g_depthPipelineLayout, format, 1, Blend::None,
                             {{"radius", settings().aoRadius}, {"strength", settings().aoStrength}});
    g_cloudPass = g_sunPass = g_edgePass = g_torchPass = nullptr;
    g_composite = g_aoApply = g_farComposite = nullptr;
    // Forces the textures to be remade in the new format even when the size is unchanged.
    g_size = {0, 1, 1};
  }
  const Settings& s = settings();
  // Composites draw onto the caller's target, so they also depend on its sample count. Going from
  // 1 to 4 samples rebuilds them while the blur pipelines stay.
  if (!g_composite || g_compositeSamples != samples) {
    g_composite = make_pipeline("Bloom composite", g_module, "fs_composite", g_pipelineLayout, format, samples,
                                Blend::Add, bloom_constants());
    g_compositeSamples = samples;
  }
  // No sample check is needed, because this pass draws into the single-sampled g_occlusion.
  if (!g_sunPass) {
    g_sunPass = make_pipeline("Sun shadows", g_sunModule, "fs_sun", g_cloudPipelineLayout, format, 1, Blend::None,
                              {{"strength", s.sunStrength}, {"reach", s.sunReach}});
  }
  if (!g_torchPass || g_torchSamples != samples) {
    g_torchPass = make_pipeline("Torch light", g_torchModule, "fs_torch", g_torchPipelineLayout, format, samples,
                                Blend::Add, {{"strength", s.torchStrength}, {"radius_scale", s.torchRadiusScale}});
    g_torchSamples = samples;
  }
  if (!g_edgePass || g_edgeSamples != samples) {
    g_edgePass = make_pipeline("Edge light", g_edgeModule, "fs_edge", g_cloudPipelineLayout, format, samples,
                               Blend::Add, {{"strength", s.edgeStrength}});
    g_edgeSamples = samples;
  }
  if (!g_cloudPass || g_cloudSamples != samples) {
    // Multiplies the scene, so the shader output acts as a factor: 1 leaves a pixel alone and
    // lower values darken it.
    g_cloudPass = make_pipeline(
        "Cloud shadows", g_cloudModule, "fs_clouds", g_cloudPipelineLayout, format, samples, Blend::Multiply,
        {{"strength", s.cloudStrength}, {"scale", s.cloudScale}, {"debug_view", s.cloudDebug ? 1.0 : 0.0}});
    g_cloudSamples = samples;
  }
  if (!g_aoApply || g_aoSamples != samples) {
    // With aoDebug set, the occlusion image replaces the scene instead of darkening it.
    g_aoApply = make_pipeline("Ambient occlusion apply", g_module, "fs_ao_apply", g_pipelineLayout, format, samples,
                              settings().aoDebug ? Blend::None : Blend::Multiply, bloom_constants());
    g_aoSamples = samples;
  }
  if (!g_farComposite || g_farSamples != samples) {
    g_farComposite =
        make_pipeline("Far blur composite", g_farModule, "fs_far", g_depthPipelineLayout, format, samples, Blend::Alpha,
                      {{"far_start", s.farStart},
                       {"far_end", s.farEnd},
                       {"amount", s.farAmount},
                       {"background", s.farBackground},
                       {"debug_view", s.farDebug ? 1.0 : 0.0}});
    g_farSamples = samples;
  }
  // Rounds down but never to zero: 1923 wide gives 480, and 3 wide gives 1.
  const wgpu::Extent3D quarter{std::max(size.width >> 2, 1u), std::max(size.height >> 2, 1u), 1};
  // Placed after the pipeline checks, since a format or sample change must take effect even at an
  // unchanged size.
  if (quarter.width == g_size.width && quarter.height == g_size.height && g_bloom.texture[0]) return;
  g_size = quarter;
  g_bloom = make_targets(quarter, format);
  g_far = make_targets(quarter, format);
  g_occlusion = make_targets(quarter, format);
}

// Runs one fullscreen pass of three vertices. An empty `resolve` means no multisample resolve, and
// `clear` matters only when `load` is false. The label also names the pass for GPU timing.
void run_pass(const wgpu::CommandEncoder& encoder, const char* label, const wgpu::RenderPipeline& pipeline,
              const wgpu::BindGroup& group, const wgpu::TextureView& target, const wgpu::TextureView& resolve,
              bool load, const wgpu::Color& clear) {
  const wgpu::RenderPassColorAttachment attachment{.view = target,
                                                   .resolveTarget = resolve,
                                                   .loadOp = load ? wgpu::LoadOp::Load : wgpu::LoadOp::Clear,
                                                   .storeOp = wgpu::StoreOp::Store,
                                                   .clearValue = clear};
  const wgpu::RenderPassDescriptor descriptor{.label = label,
                                              .colorAttachmentCount = 1,
                                              .colorAttachments = &attachment,
                                              .timestampWrites = webgpu::gpu_prof::pass_writes(label)};
  const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&descriptor);
  pass.SetPipeline(pipeline);
  pass.SetBindGroup(0, group);
  pass.Draw(3);
  pass.End();
}

// Creates a bind group for each call, because the source view changes from pass to pass. Use it
// with pipelines built on g_pipelineLayout; others expect more bindings.
void draw(const wgpu::CommandEncoder& encoder, const char* label, const wgpu::RenderPipeline& pipeline,
          const wgpu::TextureView& source, const wgpu::TextureView& target, bool load,
          const wgpu::TextureView& resolve = {}) {
  const wgpu::BindGroupEntry entries[] = {{.binding = 0, .sampler = g_sampler}, {.binding = 1, .textureView = source}};
  const wgpu::BindGroupDescriptor descriptor{.layout = g_layout, .entryCount = 2, .entries = entries};
  run_pass(encoder, label, pipeline, webgpu::g_device.CreateBindGroup(&descriptor), target, resolve, load,
           {0, 0, 0, 0});
}

// As `draw`, with scene depth added at binding 2. Its clear colour is white, the neutral value for
// a later multiply.
void draw_depth(const wgpu::CommandEncoder& encoder, const char* label, const wgpu::RenderPipeline& pipeline,
                const wgpu::TextureView& source, const wgpu::TextureView& depth, const wgpu::TextureView& target,
                const wgpu::TextureView& resolve, bool load) {
  const wgpu::BindGroupEntry entries[] = {{.binding = 0, .sampler = g_sampler},
                                          {.binding = 1, .textureView = source},
                                          {.binding = 2, .textureView = depth}};
  const wgpu::BindGroupDescriptor descriptor{.layout = g_depthLayout, .entryCount = 3, .entries = entries};
  run_pass(encoder, label, pipeline, webgpu::g_device.CreateBindGroup(&descriptor), target, resolve, load,
           {1, 1, 1, 1});
}

// The camera-driven passes read a uniform block made for this pass alone; the far-blur view stands in for the
// texture that their programs declare but do not read.
void draw_with_uniform(const wgpu::CommandEncoder& encoder, const char* label, const wgpu::RenderPipeline& pipeline,
                       const wgpu::BindGroupLayout& layout, const void* data, std::uint64_t size,
                       const wgpu::TextureView& depth, const wgpu::TextureView& target,
                       const wgpu::TextureView& resolve) {
  // Mapping at creation lets the data be written without a copy command or CopyDst usage. WebGPU
  // requires the size of such a buffer to be a multiple of 4.
  const wgpu::BufferDescriptor buffer_descriptor{
      .label = "Post effects view", .usage = wgpu::BufferUsage::Uniform, .size = size, .mappedAtCreation = true};
  const wgpu::Buffer buffer = webgpu::g_device.CreateBuffer(&buffer_descriptor);
  std::memcpy(buffer.GetMappedRange(), data, size);
  // Must happen before the commands are submitted, as a mapped buffer cannot be used by the GPU.
  // The bind group keeps the buffer alive after this local handle is gone.
  buffer.Unmap();
  // g_far has to exist by now, so ensure_targets must come first, and it must not be the target of
  // this pass.
  const wgpu::BindGroupEntry entries[] = {{.binding = 0, .sampler = g_sampler},
                                          {.binding = 1, .textureView = g_far.view[0]},
                                          {.binding = 2, .textureView = depth},
                                          {.binding = 3, .buffer = buffer, .offset = 0, .size = size}};
  const wgpu::BindGroupDescriptor descriptor{.layout = layout, .entryCount = 4, .entries = entries};
  // Loading keeps the scene beneath the edge, torch and cloud passes, which blend onto it. The sun
  // pass has no blending and writes over the old contents.
  run_pass(encoder, label, pipeline, webgpu::g_device.CreateBindGroup(&descriptor), target, resolve, true,
           {0, 0, 0, 0});
}

}  // namespace

// Must run before any effect is encoded. No pipelines are made here because the target's format
// and sample count are not known until then.
void initialize() {
  read_environment();
  g_module = make_module("Post effects", kWgsl_post_effects);
  g_layout = make_layout("Post effects", false);
  g_pipelineLayout = make_pipeline_layout(g_layout);
  // Clamping makes blur samples past an edge repeat the border texel rather than wrap to the
  // opposite side; linear filtering smooths the step up from quarter size.
  const wgpu::SamplerDescriptor sampler{.label = "Post effects",
                                        .addressModeU = wgpu::AddressMode::ClampToEdge,
                                        .addressModeV = wgpu::AddressMode::ClampToEdge,
                                        .magFilter = wgpu::FilterMode::Linear,
                                        .minFilter = wgpu::FilterMode::Linear,
                                        .lodMinClamp = 0,
                                        .lodMaxClamp = 32,
                                        .maxAnisotropy = 1};
  g_sampler = webgpu::g_device.CreateSampler(&sampler);
  g_farModule = make_module("Far blur", kWgsl_far_blur);
  g_aoModule = make_module("Ambient occlusion", kWgsl_ambient_occlusion);
  g_cloudModule = make_module("Cloud shadows", kWgsl_cloud_shadows, true);
  g_sunModule = make_module("Sun shadows", kWgsl_sun_shadows, true);
  g_edgeModule = make_module("Edge light", kWgsl_edge_light, true);
  g_torchModule = make_module("Torch light", kWgsl_torch_light, true);
  g_depthLayout = make_layout("Far blur", true);
  g_depthPipelineLayout = make_pipeline_layout(g_depthLayout);
  // Giving the block size as the minimum lets WebGPU check it when the bind group is created
  // rather than at each draw.
  g_cloudLayout = make_layout("Cloud shadows", true, sizeof(Camera));
  g_cloudPipelineLayout = make_pipeline_layout(g_cloudLayout);
  g_torchLayout = make_layout("Torch light", true, sizeof(TorchBlock));
  g_torchPipelineLayout = make_pipeline_layout(g_torchLayout);
}

// Puts every global back to its starting value. Clearing g_module turns encoding into a no-op, and
// the Undefined format makes the first ensure_targets after another `initialize` build afresh.
void shutdown() {
  g_bright = g_blurH = g_blurV = g_down = g_aoPass = g_composite = g_aoApply = g_farComposite = nullptr;
  g_sunPass = g_edgePass = g_torchPass = g_cloudPass = nullptr;
  g_bloom = g_far = g_occlusion = Targets{};
  g_module = g_farModule = g_aoModule = nullptr;
  g_cloudModule = g_sunModule = g_edgeModule = g_torchModule = nullptr;
  g_layout = g_depthLayout = g_cloudLayout = g_torchLayout = nullptr;
  g_pipelineLayout = g_depthPipelineLayout = g_cloudPipelineLayout = g_torchPipelineLayout = nullptr;
  g_sampler = nullptr;
  g_format = wgpu::TextureFormat::Undefined;
  g_size = {0, 1, 1};
  g_compositeSamples = g_aoSamples = g_farSamples = 0;
  g_torchSamples = g_edgeSamples = g_cloudSamples = 0;
}

void encode_bloom(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& sceneColor, const wgpu::Extent3D& size,
                  wgpu::TextureFormat colorFormat, const wgpu::TextureView& targetColor,
                  const wgpu::TextureView& resolveView, std::uint32_t sampleCount) {
  // Needs at least 4 pixels each way, so that a quarter is a whole pixel. Unlike the other effects
  // it asks for neither scene depth nor a single-sampled target.
  if (!g_module || !sceneColor || !targetColor || size.width <= 3 || size.height <= 3) return;
  webgpu::gpu_prof::Zone zone{encoder, "Bloom"};
  ensure_targets(size, colorFormat, sampleCount);
  draw(encoder, "Bloom bright pass", g_bright, sceneColor, g_bloom.view[0], false);
  // Each round goes from view 0 to view 1 and back, so the result is always in view 0, where the
  // composite reads it. The second round widens the blur.
  for (int i = 0; i < 2; ++i) {
    draw(encoder, "Bloom blur (horizontal)", g_blurH, g_bloom.view[0], g_bloom.view[1], false);
    draw(encoder, "Bloom blur (vertical)", g_blurV, g_bloom.view[1], g_bloom.view[0], false);
  }
  draw(encoder, "Bloom composite", g_composite, g_bloom.view[0], targetColor, true, resolveView);
}

// Applies the enabled effects in a fixed order, each onto the target as the last one left it.
// Shadows and lights precede the far blur composite, and bloom is added last.
void encode(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& sceneColor,
            const wgpu::TextureView& sceneDepth, const wgpu::Extent3D& size, wgpu::TextureFormat colorFormat,
            const wgpu::TextureView& targetColor, const wgpu::TextureView& resolveView, std::uint32_t sampleCount) {
  const Flags& stored = flags();
  // Reads each flag once, so one that changes during the call cannot alter a decision halfway
  // through.
  const struct {
    bool ao, sun, edge, torch, clouds, farBlur, bloom;
  } f{is_on(stored.ao),     is_on(stored.sun),     is_on(stored.edge), is_on(stored.torch),
      is_on(stored.clouds), is_on(stored.farBlur), is_on(stored.bloom)};
  // Conditions shared by the effects that read scene depth. With 4 samples this is false for all
  // of them, which leaves bloom as the sole candidate.
  const auto common = [&](bool flag) {
    return flag && webgpu::g_hasCoreFeatures && g_module && sceneDepth && sampleCount == 1;
  };
  const bool large = size.width > 3 && size.height > 3;
  if (common(f.ao) && large) {
    webgpu::gpu_prof::Zone zone{encoder, "Ambient occlusion"};
    ensure_targets(size, colorFormat, 1);
    // Binding 1 must be filled, and view 1 is given because view 0 is the target here. The two
    // blur passes then return the result to view 0.
    draw_depth(encoder, "Ambient occlusion", g_aoPass, g_occlusion.view[1], sceneDepth, g_occlusion.view[0], {}, false);
    draw(encoder, "Ambient occlusion blur (horizontal)", g_blurH, g_occlusion.view[0], g_occlusion.view[1], false);
    draw(encoder, "Ambient occlusion blur (vertical)", g_blurV, g_occlusion.view[1], g_occlusion.view[0], false);
    draw(encoder, "Ambient occlusion apply", g_aoApply, g_occlusion.view[0], targetColor, true, resolveView);
  }
  // The snapshot is fetched only if a camera effect could run, and once, so that all of them see
  // the same camera. Otherwise the default one is never used.
  const bool camera_effects = common(f.sun) || common(f.edge) || common(f.torch) || common(f.clouds);
  const CameraSnapshot snapshot = camera_effects ? camera_snapshot() : CameraSnapshot{};
  if (common(f.sun) && snapshot.valid) {
    webgpu::gpu_prof::Zone zone{encoder, "Sun shadows"};
    ensure_targets(size, colorFormat, 1);
    // Overwrites the ambient occlusion result, which has already been applied to the target by
    // this point.
    draw_with_uniform(encoder, "Sun shadows", g_sunPass, g_cloudLayout, &snapshot.camera, sizeof(Camera), sceneDepth,
                      g_occlusion.view[0], {});
    draw(encoder, "Sun shadows blur (horizontal)", g_blurH, g_occlusion.view[0], g_occlusion.view[1], false);
    draw(encoder, "Sun shadows blur (vertical)", g_blurV, g_occlusion.view[1], g_occlusion.view[0], false);
    // Uses the same pipeline as ambient occlusion, so the aoDebug setting decides its blend mode
    // too.
    draw(encoder, "Sun shadows apply", g_aoApply, g_occlusion.view[0], targetColor, true, resolveView);
  }
  if (common(f.edge) && snapshot.valid) {
    webgpu::gpu_prof::Zone zone{encoder, "Edge light"};
    ensure_targets(size, colorFormat, 1);
    draw_with_uniform(encoder, "Edge light", g_edgePass, g_cloudLayout, &snapshot.camera, sizeof(Camera), sceneDepth,
                      targetColor, resolveView);
  }
  // With no lights the additive pass would have nothing to add, so it is skipped.
  if (common(f.torch) && snapshot.valid && snapshot.lightCount > 0) {
    webgpu::gpu_prof::Zone zone{encoder, "Torch light"};
    ensure_targets(size, colorFormat, 1);
    // The light count travels as a float in the first component: 3 lights give {3, 0, 0, 0}.
    TorchBlock block{.camera = snapshot.camera,
                     .count = {static_cast<float>(snapshot.lightCount), 0, 0, 0},
                     .lights = snapshot.lights};
    draw_with_uniform(encoder, "Torch light", g_torchPass, g_torchLayout, &block, sizeof(block), sceneDepth,
                      targetColor, resolveView);
  }
  if (common(f.clouds) && snapshot.valid) {
    webgpu::gpu_prof::Zone zone{encoder, "Cloud shadows"};
    ensure_targets(size, colorFormat, 1);
    draw_with_uniform(encoder, "Cloud shadows", g_cloudPass, g_cloudLayout, &snapshot.camera, sizeof(Camera),
                      sceneDepth, targetColor, resolveView);
  }
  if (common(f.farBlur) && large) {
    webgpu::gpu_prof::Zone zone{encoder, "Far blur"};
    ensure_targets(size, colorFormat, 1);
    // Takes sceneColor rather than the target, so the blurred image holds whatever that view
    // contains, not necessarily the effects applied above.
    draw(encoder, "Far blur downsample", g_down, sceneColor, g_far.view[0], false);
    for (int i = 0; i < 2; ++i) {
      draw(encoder, "Far blur (horizontal)", g_blurH, g_far.view[0], g_far.view[1], false);
      draw(encoder, "Far blur (vertical)", g_blurV, g_far.view[1], g_far.view[0], false);
    }
    // Depth is bound for the far_start and far_end range, and the target is loaded because the
    // blurred image is mixed in by alpha.
    draw_depth(encoder, "Far blur composite", g_farComposite, g_far.view[0], sceneDepth, targetColor, resolveView,
               true);
  }
  // Bypasses `common`, so bloom can still run on a multisampled target or without depth;
  // encode_bloom makes its own checks.
  if (f.bloom) encode_bloom(encoder, sceneColor, size, colorFormat, targetColor, resolveView, sampleCount);
}

}  // namespace orlith::gfx::post_fx
