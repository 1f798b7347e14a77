/*
 * Builds WebGPU render pipelines from a PipelineConfig, along with the sampler descriptors and
 * masks that have to agree with them. A configuration selects the uber module, a module generated
 * for its key, or that generated module with a depth-only fragment entry. create_pipeline derives
 * the shader text, bind group layouts, vertex attributes and fixed-function state from the same
 * key, and the mask functions expose the same decisions to callers. When
 * needs_early_depth_emulation holds, the pre-pass pipeline writes depth and the generated one then
 * draws only where depth is equal, so the pre-pass must be drawn first.
 */
#include <bit>
#include <chrono>
#include <cstdio>
#include <string>

#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/gxcore/shaders/key_facts.hpp"
#include "renderer/gxcore/shaders/shader_generator.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith::gfx::gxcore {

namespace gx = gxnative::gxcore;

namespace {

// Appended to the generated source, so the pre-pass runs the same vs_main as the main pass, which
// the main pass's Equal depth test depends on. It has no discard, so fragments that the alpha test
// would reject still write depth.
constexpr char kDepthOnlyEntry[] =
    "\n@fragment\nfn fs_depth_only() -> @location(0) vec4f {\n    return vec4f(0.0);\n}\n";
// sizeof counts the terminating null, hence the minus one. A change to the entry's text has to
// change this length too.
static_assert(sizeof kDepthOnlyEntry - 1 == 79);

constexpr std::uint8_t kUvMaskTex4 = 1u << 4;
// As a depth function, 7 lies one past the end of kDepthCompare, which is how depth_compare comes
// to answer Always for it.
constexpr std::uint8_t kCompareAlways = 7;
constexpr std::uint8_t kCompareNever = 0;

// GX compare functions for a reversed depth range: NEVER, LESS, EQUAL, LEQUAL, GREATER, NEQUAL, GEQUAL.
constexpr wgpu::CompareFunction kDepthCompare[] = {
    wgpu::CompareFunction::Never,        wgpu::CompareFunction::Greater, wgpu::CompareFunction::Equal,
    wgpu::CompareFunction::GreaterEqual, wgpu::CompareFunction::Less,    wgpu::CompareFunction::NotEqual,
    wgpu::CompareFunction::LessEqual,
};

// Larger depth values are nearer here, so the ordering comparisons swap: function 3, LEQUAL,
// becomes GreaterEqual. Every value from 7 up gives Always.
wgpu::CompareFunction depth_compare(std::uint8_t func) {
  return func < std::size(kDepthCompare) ? kDepthCompare[func] : wgpu::CompareFunction::Always;
}

// GX blend factors 0..7 as source and as destination factors; 4 and 5 read the second source with
// dual-source blending.
wgpu::BlendFactor blend_factor(std::uint8_t factor, bool source, bool dual) {
  switch (factor) {
    case 0: return wgpu::BlendFactor::Zero;
    case 1: return wgpu::BlendFactor::One;
    // Factors 2 and 3 name the opposite side's colour: a source factor of 2 reads the destination,
    // a destination factor of 2 reads the source.
    case 2: return source ? wgpu::BlendFactor::Dst : wgpu::BlendFactor::Src;
    case 3: return source ? wgpu::BlendFactor::OneMinusDst : wgpu::BlendFactor::OneMinusSrc;
    case 4: return dual ? wgpu::BlendFactor::Src1Alpha : wgpu::BlendFactor::SrcAlpha;
    case 5: return dual ? wgpu::BlendFactor::OneMinusSrc1Alpha : wgpu::BlendFactor::OneMinusSrcAlpha;
    case 6: return wgpu::BlendFactor::DstAlpha;
    default: return wgpu::BlendFactor::OneMinusDstAlpha;
  }
}

wgpu::ColorWriteMask write_mask(const gx::PipelineKey& key) {
  if (key.color_write != 0 && key.alpha_write != 0) return wgpu::ColorWriteMask::All;
  if (key.color_write != 0) return wgpu::ColorWriteMask::Red | wgpu::ColorWriteMask::Green | wgpu::ColorWriteMask::Blue;
  if (key.alpha_write != 0) return wgpu::ColorWriteMask::Alpha;
  return wgpu::ColorWriteMask::None;
}

// A fixed list that add fills without a bounds check. The uber module uses all 14 entries, so one
// more attribute needs a larger array.
struct VertexAttributes {
  std::array<wgpu::VertexAttribute, 14> list{};
  std::size_t count = 0;
  void add(wgpu::VertexFormat format, std::uint64_t offset, std::uint32_t location) {
    list[count++] = {.format = format, .offset = offset, .shaderLocation = location};
  }
};

// The attributes the module's vertex input declares: every location for the uber module, else the ones the
// generator's own decisions ask for, so that layout and shader cannot disagree.
VertexAttributes vertex_attributes(const gx::ShaderKey& key, bool uber) {
  const gx::shaders::KeyFacts f = gx::shaders::key_facts(key);
  VertexAttributes a;
  // Offsets address one interleaved vertex of kVertexStride bytes and do not follow location
  // order. Locations 4 to 7 fill bytes 48 to 79, location 12 follows at 80, the normal at 88, the
  // two index words at 100 and 104, and the tangent at 120 ends exactly at 132.
  a.add(wgpu::VertexFormat::Float32x3, 0, 0);
  a.add(wgpu::VertexFormat::Uint32, 12, 1);
  a.add(wgpu::VertexFormat::Float32x4, 16, 2);
  a.add(wgpu::VertexFormat::Float32x4, 32, 3);
  // These four pairs are declared whatever uv_mask says; only the fifth, at location 12, depends
  // on the mask.
  for (std::uint32_t n = 0; n < 4; ++n) a.add(wgpu::VertexFormat::Float32x2, 48 + 8 * n, 4 + n);
  if (uber || f.vertex_normal_input) a.add(wgpu::VertexFormat::Float32x3, 88, 8);
  if (uber || key.has_tex_mtx_idx != 0) a.add(wgpu::VertexFormat::Uint32, 100, 9);
  if (uber || f.binormal_input) a.add(wgpu::VertexFormat::Float32x3, 108, 10);
  if (uber || f.tangent_input) a.add(wgpu::VertexFormat::Float32x3, 120, 11);
  if (uber || (key.uv_mask & kUvMaskTex4) != 0) a.add(wgpu::VertexFormat::Float32x2, 80, 12);
  // A mask above 15 has a bit beyond the first four set, and only then is the second index word
  // needed: 15 leaves it out, 16 brings it in.
  if (uber || (key.has_tex_mtx_idx != 0 && key.tex_mtx_idx_mask > 15)) a.add(wgpu::VertexFormat::Uint32, 104, 13);
  return a;
}

std::string wgsl_source(const PipelineConfig& config) {
  const gx::ShaderKey& key = config.pipeline_key.shader;
  // The uber text depends on nothing in the key but dual-source blending.
  if (config.variant == kVariantUber) return gx::generate_uber_wgsl(key.dual_source != 0);
  std::string source = gx::generate_wgsl(key);
  if (config.variant == kVariantDepthPrepass) source += kDepthOnlyEntry;
  return source;
}

}  // namespace

// Reads the same list the pipeline is built from. A generated shader with no optional inputs gives
// 0xFF, the uber module 0x3FFF.
std::uint32_t vertex_input_locations(const gx::PipelineKey& key, std::uint32_t variant) {
  const VertexAttributes attributes = vertex_attributes(key.shader, variant == kVariantUber);
  std::uint32_t locations = 0;
  for (std::size_t i = 0; i < attributes.count; ++i) locations |= 1u << attributes.list[i].shaderLocation;
  return locations;
}

// Untextured keys and keys without TEV stages answer 1, slot 0's layout. With maps 0 and 3 sampled
// the mask is 9; with map 3 alone it is 1 rather than 8.
std::uint32_t texture_slot_mask(const gx::PipelineKey& pipeline_key, std::uint32_t variant) {
  if (variant == kVariantUber) return kAllSlots;
  const gx::ShaderKey& key = pipeline_key.shader;
  if (key.textured == 0 || key.tev_valid == 0 || key.num_tev_stages == 0) return 1;
  const std::uint32_t set = gx::shaders::used_texture_units(key);
  // The shader declares a lone sampled map at bindings 0 and 1, whichever map it is.
  return std::popcount(set) == 1 ? 1u : set;
}

// With early depth, a fragment's depth is written even if the alpha test then rejects it, which a
// discard in the shader would prevent. The answer is false only when the compare codes alone prove
// that the test passes: AND with both Always, OR with either Always, XOR with one Always and one
// Never, XNOR with both alike. Reference values are not looked at, so a comparison that happens to
// pass every time still gets a pre-pass. For example, logic 0 with codes 7 and 4 returns true.
bool needs_early_depth_emulation(const gx::PipelineKey& key) {
  const gx::ShaderKey& s = key.shader;
  if (key.depth_test == 0 || key.depth_write == 0 || key.early_depth == 0 || s.tev_valid == 0) return false;
  const bool a0 = s.alpha_comp0 == kCompareAlways;
  const bool a1 = s.alpha_comp1 == kCompareAlways;
  const bool n0 = s.alpha_comp0 == kCompareNever;
  const bool n1 = s.alpha_comp1 == kCompareNever;
  switch (s.alpha_logic) {
    case 0: return !(a0 && a1);
    case 1: return !(a0 || a1);
    case 2: return !((a0 && n1) || (n0 && a1));
    case 3: return !((a0 && a1) || (n0 && n1));
    default: return true;
  }
}

wgpu::SamplerDescriptor sampler_descriptor(const gx::PlanSampler& sampler, std::uint32_t levels) {
  const auto address = [](std::uint8_t wrap) {
    if (wrap == 1) return wgpu::AddressMode::Repeat;
    if (wrap == 2) return wgpu::AddressMode::MirrorRepeat;
    return wgpu::AddressMode::ClampToEdge;
  };
  wgpu::SamplerDescriptor d;
  d.label = "GXCore Sampler";
  d.addressModeU = address(sampler.wrap_s);
  d.addressModeV = address(sampler.wrap_t);
  d.addressModeW = wgpu::AddressMode::Repeat;
  std::uint16_t anisotropy = 1;
  if (levels > 1 || sampler.mip_mode != 0) {
    const std::uint16_t configured = webgpu::g_graphicsConfig.textureAnisotropy;
    // Setting 1 takes half the configured level and setting 2 all of it: 16 gives 8 or 16. A
    // configured 1 halves to 0, which the last check lifts back to 1.
    if (sampler.anisotropy == 1) anisotropy = configured >> 1;
    if (sampler.anisotropy == 2) anisotropy = configured;
    if (anisotropy == 0) anisotropy = 1;
  }
  const bool linear_filter = sampler.mag_filter != 0 || sampler.min_filter != 0;
  // Forcing can raise the level but not lower it, applies even without mips, and leaves samplers
  // with both filters at nearest alone.
  if (g_forcedAnisotropy > 1 && linear_filter) anisotropy = std::max(anisotropy, g_forcedAnisotropy);
  d.magFilter = sampler.mag_filter != 0 ? wgpu::FilterMode::Linear : wgpu::FilterMode::Nearest;
  d.minFilter = sampler.min_filter != 0 ? wgpu::FilterMode::Linear : wgpu::FilterMode::Nearest;
  if (sampler.mip_mode == 2) {
    d.mipmapFilter = wgpu::MipmapFilterMode::Linear;
  } else if (sampler.mip_mode == 1) {
    d.mipmapFilter = wgpu::MipmapFilterMode::Nearest;
  } else {
    // The sampler asks for no mips, yet the texture has a chain, so its levels are blended
    // linearly.
    d.mipmapFilter = levels > 1 ? wgpu::MipmapFilterMode::Linear : wgpu::MipmapFilterMode::Nearest;
  }
  // WebGPU accepts anisotropy above 1 only with all three filters linear, so this has to come
  // after the filter choices above.
  if (anisotropy != 1) {
    d.magFilter = wgpu::FilterMode::Linear;
    d.minFilter = wgpu::FilterMode::Linear;
    d.mipmapFilter = wgpu::MipmapFilterMode::Linear;
  }
  // LOD bounds are stored in sixteenths: 24 becomes 1.5.
  d.lodMinClamp = sampler.mip_mode != 0 ? static_cast<float>(sampler.min_lod) / 16.0f : 0.0f;
  // A texture with a chain opens all of it, whatever max_lod says: 5 levels clamp at 4.0.
  if (levels > 1) {
    d.lodMaxClamp = static_cast<float>(levels - 1);
  } else {
    d.lodMaxClamp = sampler.mip_mode != 0 ? static_cast<float>(sampler.max_lod) / 16.0f : 0.0f;
  }
  d.compare = wgpu::CompareFunction::Undefined;
  d.maxAnisotropy = anisotropy;
  return d;
}

wgpu::RenderPipeline create_pipeline(const PipelineConfig& config) {
  const gx::PipelineKey& key = config.pipeline_key;
  const gx::ShaderKey& shader = key.shader;
  const bool uber = config.variant == kVariantUber;
  const bool prepass = config.variant == kVariantDepthPrepass;

  // The descriptor only points into this string, so it must stay alive until the module has been
  // created.
  const std::string source = wgsl_source(config);
  wgpu::ShaderSourceWGSL wgsl;
  wgsl.code = {source.data(), source.size()};
  wgpu::ShaderModuleDescriptor module_desc;
  module_desc.nextInChain = &wgsl;
  module_desc.label = "GXCore Shader Module";
  const wgpu::ShaderModule module = webgpu::g_device.CreateShaderModule(&module_desc);

  const std::uint32_t mask = texture_slot_mask(key, config.variant);
  const wgpu::BindGroupLayout textures = texture_bind_group_layout(mask);
  const bool pixel_group = uber || shader.tev_valid != 0;
  // Group 2 holds pixel uniforms with TEV and textures without it. The array is always full; the
  // group count below decides how much of it the layout takes.
  const wgpu::BindGroupLayout layouts[4] = {g_staticBindGroupLayout, g_uniformBindGroupLayout,
                                            pixel_group ? g_uniformBindGroupLayout : textures, textures};
  std::size_t groups = 2;
  if (uber) {
    groups = 4;
  } else if (!prepass) {
    // TEV with textures uses 4 groups and TEV alone 3. Textures without TEV also use 3, with the
    // textures in group 2, and neither leaves 2. The pre-pass stays at 2 because its fragment
    // entry reads no resources.
    groups = shader.tev_valid != 0 ? (shader.textured != 0 ? 4 : 3) : (shader.textured != 0 ? 3 : 2);
  }
  wgpu::PipelineLayoutDescriptor layout_desc;
  layout_desc.label = "GXCore Pipeline Layout";
  layout_desc.bindGroupLayoutCount = groups;
  layout_desc.bindGroupLayouts = layouts;
  const wgpu::PipelineLayout layout = webgpu::g_device.CreatePipelineLayout(&layout_desc);

  // A named local, since the vertex layout keeps a pointer to its list until the pipeline is
  // created.
  const VertexAttributes attributes = vertex_attributes(shader, uber);
  wgpu::VertexBufferLayout vertex_layout;
  vertex_layout.stepMode = wgpu::VertexStepMode::Vertex;
  vertex_layout.arrayStride = kVertexStride;
  vertex_layout.attributeCount = attributes.count;
  vertex_layout.attributes = attributes.list.data();

  wgpu::DepthStencilState depth;
  depth.format = webgpu::g_graphicsConfig.depthFormat;
  depth.stencilReadMask = 0xFFFFFFFF;
  depth.stencilWriteMask = 0xFFFFFFFF;
  depth.depthBias = 0;
  depth.depthBiasSlopeScale = 0;
  depth.depthBiasClamp = 0;
  // The pre-pass has already written the depth that survives, using the key's own function through
  // the next branch. Here only fragments at exactly that depth are shaded, and a discard no longer
  // affects depth.
  if (config.variant == kVariantGenerated && needs_early_depth_emulation(key)) {
    depth.depthWriteEnabled = wgpu::OptionalBool::False;
    depth.depthCompare = wgpu::CompareFunction::Equal;
  } else if (key.depth_test != 0) {
    depth.depthWriteEnabled = key.depth_write != 0 ? wgpu::OptionalBool::True : wgpu::OptionalBool::False;
    depth.depthCompare = depth_compare(key.depth_func);
  } else {
    // With the depth test off nothing is written either, even if the key has depth_write set.
    depth.depthWriteEnabled = wgpu::OptionalBool::False;
    depth.depthCompare = wgpu::CompareFunction::Always;
  }

  const bool dual = shader.dual_source != 0;
  wgpu::BlendState blend;
  if (key.blend_subtract != 0) {
    // Yields destination minus source and ignores the key's factors: 0.75 in the target and 0.25
    // from the shader leave 0.5. With dual-source blending, alpha is replaced by the shader's
    // first output instead.
    blend.color = {wgpu::BlendOperation::ReverseSubtract, wgpu::BlendFactor::One, wgpu::BlendFactor::One};
    blend.alpha = dual
                      ? wgpu::BlendComponent{wgpu::BlendOperation::Add, wgpu::BlendFactor::One, wgpu::BlendFactor::Zero}
                      : wgpu::BlendComponent{wgpu::BlendOperation::ReverseSubtract, wgpu::BlendFactor::One,
                                             wgpu::BlendFactor::One};
  } else {
    blend.color = {wgpu::BlendOperation::Add, blend_factor(key.color_src, true, dual),
                   blend_factor(key.color_dst, false, dual)};
    blend.alpha = {wgpu::BlendOperation::Add, blend_factor(key.alpha_src, true, dual),
                   blend_factor(key.alpha_dst, false, dual)};
  }
  wgpu::ColorTargetState target;
  target.format = webgpu::g_graphicsConfig.surfaceConfiguration.format;
  // Subtraction turns blending on by itself, without blend_enable.
  const bool blending = key.blend_enable != 0 || key.blend_subtract != 0;
  target.blend = blending && !prepass ? &blend : nullptr;
  // The pre-pass still declares the colour target, because a pipeline's targets must match the
  // render pass it is used in; the empty mask keeps the colour untouched.
  target.writeMask = prepass ? wgpu::ColorWriteMask::None : write_mask(key);

  wgpu::FragmentState fragment;
  fragment.module = module;
  fragment.entryPoint = prepass ? "fs_depth_only" : "fs_main";
  fragment.targetCount = 1;
  fragment.targets = &target;

  wgpu::RenderPipelineDescriptor desc;
  desc.label = "GXCore Pipeline";
  desc.layout = layout;
  desc.vertex.module = module;
  desc.vertex.entryPoint = "vs_main";
  desc.vertex.bufferCount = 1;
  desc.vertex.buffers = &vertex_layout;
  const std::uint8_t primitive = key.primitive_class;
  desc.primitive.topology = primitive == 1   ? wgpu::PrimitiveTopology::LineList
                            : primitive == 2 ? wgpu::PrimitiveTopology::PointList
                                             : wgpu::PrimitiveTopology::TriangleList;
  desc.primitive.frontFace = wgpu::FrontFace::CW;
  desc.primitive.stripIndexFormat = wgpu::IndexFormat::Undefined;
  desc.primitive.unclippedDepth = false;
  desc.primitive.cullMode = wgpu::CullMode::None;
  // Culling applies to triangles only. Any cull_face other than 1 or 2 draws both sides.
  if (primitive != 1 && primitive != 2) {
    if (key.cull_face == 1) desc.primitive.cullMode = wgpu::CullMode::Back;
    if (key.cull_face == 2) desc.primitive.cullMode = wgpu::CullMode::Front;
  }
  desc.depthStencil = &depth;
  // Must equal the sample count of the render pass that uses the pipeline.
  desc.multisample.count = config.sample_count;
  desc.multisample.mask = 0xFFFFFFFF;
  desc.multisample.alphaToCoverageEnabled = false;
  desc.fragment = &fragment;

  // Only the uber pipeline is timed, and creation is reported on stderr from 100 ms up.
  if (!uber) return webgpu::g_device.CreateRenderPipeline(&desc);
  const auto start = std::chrono::steady_clock::now();
  wgpu::RenderPipeline pipeline = webgpu::g_device.CreateRenderPipeline(&desc);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (ms >= 100.0) {
    std::fprintf(stderr, "[pipelines] the ubershader compiled in %.0f ms (%s)\n", ms,
                 dual ? "dual-source blending" : "plain");
  }
  return pipeline;
}

}  // namespace orlith::gfx::gxcore
