/*
 * Redraws EFB copies into textures through small WGSL passes, one pipeline per copy format plus
 * one for plain scaling. At start the two tables of fragment snippets are joined with shared
 * shader text and compiled into a map keyed by format. That map then answers whether a format
 * needs conversion and supplies the pipeline for run, while blit uses the separate scaling
 * pipeline; both go through encode, which binds the source and uniforms and records the pass.
 * Depth formats have their own bind group layout and are built only on devices with core features.
 */
#include "renderer/orlith/textures/copy_conversion.hpp"

#include <absl/container/flat_hash_map.h>

#include <span>
#include <string>
#include <string_view>

#include "copy_conversion_colour_wgsl.hpp"
#include "copy_conversion_depth_wgsl.hpp"
#include "copy_conversion_vertex_wgsl.hpp"
#include "fullscreen_triangle_wgsl.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gx/enum_format.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/logger.hpp"
#include "renderer/orlith/textures/conversion_pass.hpp"
#include "renderer/orlith/textures/texture_objects.hpp"

namespace orlith::gfx::tex_copy_conv {
namespace {

constexpr Module Log{"orlith::gfx::tex_copy_conv"};

// One table row: the copy format as map key, the fragment stage to append to the shared text, the
// target format the pipeline is built for, and the label.
struct ConvPipeline {
  std::uint32_t format;
  std::string_view fragment;
  wgpu::TextureFormat outputFormat;
  const char* label;
};

// Joined from adjacent literals at compile time. The body finds the sampled texel in `s` and must
// return the output colour itself.
#define ORLITH_COPY_FRAGMENT(body)                                                                             \
  "\n@fragment\nfn fs_main(in: VertexOutput) -> @location(0) vec4f {\n  let s = textureSample(src, src_samp, " \
  "in.uv);\n" body "\n}\n"
// The depth counterpart takes no sampler: the body starts from `z`, which gx_z24 in the depth
// preamble supplies for the coordinate.
#define ORLITH_DEPTH_FRAGMENT(body) \
  "\n@fragment\nfn fs_main(in: VertexOutput) -> @location(0) vec4f {\n  let z = gx_z24(in.uv);\n" body "\n}\n"

constexpr auto kRgba8 = wgpu::TextureFormat::RGBA8Unorm;

// One-channel formats repeat their value in all four channels; two-channel formats put the first
// in RGB and the second in alpha. RGB565 drops the low bits and refills them from the top ones, so
// full scale survives: red 255 becomes 31, then 248 | 7 = 255, while red 133 becomes 16, then 128
// | 4 = 132.
const ConvPipeline kColourPipelines[] = {
    {GX_TF_I4, ORLITH_COPY_FRAGMENT("  let i = quantize4(intensity(s.rgb));\n  return vec4f(i, i, i, i);"), kRgba8,
     "TexCopyConv I4"},
    {GX_TF_I8, ORLITH_COPY_FRAGMENT("  let i = intensity(s.rgb);\n  return vec4f(i, i, i, i);"), kRgba8,
     "TexCopyConv I8"},
    {GX_TF_IA4,
     ORLITH_COPY_FRAGMENT("  let i = quantize4(intensity(s.rgb));\n  return vec4f(i, i, i, quantize4(s.a));"), kRgba8,
     "TexCopyConv IA4"},
    {GX_TF_IA8, ORLITH_COPY_FRAGMENT("  let i = intensity(s.rgb);\n  return vec4f(i, i, i, s.a);"), kRgba8,
     "TexCopyConv IA8"},
    {GX_TF_RGB565,
     ORLITH_COPY_FRAGMENT(
         "  let r = to_byte(s.r) >> 3u;\n  let g = to_byte(s.g) >> 2u;\n  let b = to_byte(s.b) >> 3u;\n"
         "  return vec4f(f32((r << 3u) | (r >> 2u)), f32((g << 2u) | (g >> 4u)),\n"
         "               f32((b << 3u) | (b >> 2u)), 255.0) / 255.0;"),
     kRgba8, "TexCopyConv RGB565"},
    {GX_CTF_R4, ORLITH_COPY_FRAGMENT("  let r = quantize4(s.r);\n  return vec4f(r, r, r, r);"), kRgba8,
     "TexCopyConv R4"},
    {GX_CTF_RA4, ORLITH_COPY_FRAGMENT("  let r = quantize4(s.r);\n  return vec4f(r, r, r, quantize4(s.a));"), kRgba8,
     "TexCopyConv RA4"},
    {GX_CTF_RA8, ORLITH_COPY_FRAGMENT("  return vec4f(s.r, s.r, s.r, s.a);"), kRgba8, "TexCopyConv RA8"},
    {GX_CTF_A8, ORLITH_COPY_FRAGMENT("  return vec4f(s.a, s.a, s.a, s.a);"), kRgba8, "TexCopyConv A8"},
    {GX_CTF_R8, ORLITH_COPY_FRAGMENT("  return vec4f(s.r, s.r, s.r, s.r);"), kRgba8, "TexCopyConv R8"},
    {GX_CTF_G8, ORLITH_COPY_FRAGMENT("  return vec4f(s.g, s.g, s.g, s.g);"), kRgba8, "TexCopyConv G8"},
    {GX_CTF_B8, ORLITH_COPY_FRAGMENT("  return vec4f(s.b, s.b, s.b, s.b);"), kRgba8, "TexCopyConv B8"},
    {GX_CTF_RG8, ORLITH_COPY_FRAGMENT("  return vec4f(s.r, s.r, s.r, s.g);"), kRgba8, "TexCopyConv RG8"},
    {GX_CTF_GB8, ORLITH_COPY_FRAGMENT("  return vec4f(s.g, s.g, s.g, s.b);"), kRgba8, "TexCopyConv GB8"},
};

// The Z4 row limits its input to 0.999 so that the top value stays in the last of the 16 steps:
// 1.0 gives floor(15.98) / 15 = 1, where without the limit it would give 16 / 15.
const ConvPipeline kDepthPipelines[] = {
    {GX_TF_Z16,
     ORLITH_DEPTH_FRAGMENT("  return vec4f(byte_of(z, 16u), byte_of(z, 16u), byte_of(z, 16u), byte_of(z, 8u));"),
     kRgba8, "TexCopyConv Z16"},
    {GX_CTF_Z4,
     ORLITH_DEPTH_FRAGMENT("  let r = floor(min(byte_of(z, 16u), 0.999) * 16.0) / 15.0;\n  return vec4f(r, r, r, r);"),
     kRgba8, "TexCopyConv Z4"},
    {GX_TF_Z8, ORLITH_DEPTH_FRAGMENT("  let v = byte_of(z, 16u);\n  return vec4f(v, v, v, v);"), kRgba8,
     "TexCopyConv Z8"},
    {GX_CTF_Z8M, ORLITH_DEPTH_FRAGMENT("  let v = byte_of(z, 8u);\n  return vec4f(v, v, v, v);"), kRgba8,
     "TexCopyConv Z8M"},
    {GX_CTF_Z8L, ORLITH_DEPTH_FRAGMENT("  let v = byte_of(z, 0u);\n  return vec4f(v, v, v, v);"), kRgba8,
     "TexCopyConv Z8L"},
    {GX_CTF_Z16L,
     ORLITH_DEPTH_FRAGMENT("  return vec4f(byte_of(z, 8u), byte_of(z, 8u), byte_of(z, 8u), byte_of(z, 0u));"), kRgba8,
     "TexCopyConv Z16L"},
    {GX_TF_Z24X8, ORLITH_DEPTH_FRAGMENT("  return vec4f(byte_of(z, 16u), byte_of(z, 8u), byte_of(z, 0u), 1.0);"),
     kRgba8, "TexCopyConv Z24X8"},
};

// Returns the sample unchanged, so scaling comes only from the target's size, the coordinates and
// the chosen sampler.
constexpr std::string_view kBlitFragment = ORLITH_COPY_FRAGMENT("  return s;");

#undef ORLITH_COPY_FRAGMENT
#undef ORLITH_DEPTH_FRAGMENT

// Filled by initialize and emptied by shutdown. On a device without core features it holds no
// depth formats, so needs_conversion answers false for them.
absl::flat_hash_map<std::uint32_t, wgpu::RenderPipeline> g_pipelines;
wgpu::RenderPipeline g_blitPipeline;
wgpu::BindGroupLayout g_bindGroupLayout;
wgpu::BindGroupLayout g_depthBindGroupLayout;
wgpu::Sampler g_nearestSampler;
wgpu::Sampler g_linearSampler;

// Must name the same formats as kDepthPipelines. encode picks the bind group layout by this
// answer, and a group made for the other layout would not fit the pipeline.
bool is_depth_format(std::uint32_t format) {
  switch (format) {
    case GX_TF_Z8:
    case GX_TF_Z16:
    case GX_TF_Z24X8:
    case GX_CTF_Z4:
    case GX_CTF_Z8M:
    case GX_CTF_Z8L:
    case GX_CTF_Z16L: return true;
    default: return false;
  }
}

wgpu::BindGroupLayout make_colour_layout() {
  using namespace conversion_pass;
  // The binding numbers are shared by this layout, the colour shader text and the colour branch of
  // encode; change them together.
  const wgpu::BindGroupLayoutEntry entries[] = {fragment_sampler(0, wgpu::SamplerBindingType::Filtering),
                                                fragment_texture(1, wgpu::TextureSampleType::Float),
                                                vertex_uniforms(2)};
  return make_layout("TexCopyConv Bind Group Layout", entries);
}

wgpu::BindGroupLayout make_depth_layout() {
  using namespace conversion_pass;
  // Without a sampler the uniforms move up to binding 1, unlike binding 2 in the colour layout.
  const wgpu::BindGroupLayoutEntry entries[] = {fragment_texture(0, wgpu::TextureSampleType::Depth),
                                                vertex_uniforms(1)};
  return make_layout("TexCopyConv Depth Bind Group Layout", entries);
}

wgpu::RenderPipeline make_pipeline(std::string_view preamble, std::string_view fragment,
                                   const wgpu::BindGroupLayout& layout, wgpu::TextureFormat output, const char* label) {
  // The texts have to form one shader module, because the fragment uses names it does not declare
  // itself, such as VertexOutput and src.
  const std::string code = std::string(kWgsl_fullscreen_triangle) + std::string(kWgsl_copy_conversion_vertex) +
                           std::string(preamble) + std::string(fragment);
  return conversion_pass::make_pipeline(code, "vs_copy", layout, output, label);
}

void add_table(std::span<const ConvPipeline> table, std::string_view preamble, const wgpu::BindGroupLayout& layout) {
  for (const ConvPipeline& entry : table) {
    g_pipelines[entry.format] = make_pipeline(preamble, entry.fragment, layout, entry.outputFormat, entry.label);
    // A render pass accepts a pipeline only if its target format equals the attachment's, so a row
    // that disagrees with gpu_format_for is reported at start instead of at the first copy.
    if (entry.outputFormat != gpu_format_for(entry.format)) {
      Log.fatal("Output format mismatch for {}", static_cast<GXTexFmt>(entry.format));
    }
  }
}

void encode(const wgpu::CommandEncoder& encoder, const ConvRequest& request, const wgpu::RenderPipeline& pipeline) {
  // With no pipeline or no target nothing is recorded; a blit after shutdown ends here.
  if (!pipeline || !request.target) return;
  // Each request owns a slice of the shared uniform buffer. The slice is bound by a fixed offset,
  // which must meet the device's uniform offset alignment.
  const auto uniforms = [&](std::uint32_t binding) {
    return wgpu::BindGroupEntry{.binding = binding,
                                .buffer = g_uniformBuffer,
                                .offset = request.uniforms.offset,
                                .size = request.uniforms.size};
  };
  wgpu::BindGroup group;
  if (is_depth_format(request.format)) {
    if (!webgpu::g_hasCoreFeatures) return;
    const wgpu::BindGroupEntry entries[] = {{.binding = 0, .textureView = request.source}, uniforms(1)};
    group = conversion_pass::make_group(g_depthBindGroupLayout, entries);
  } else {
    // `linear` matters for colour sources alone; the depth group above has no sampler to choose.
    const wgpu::BindGroupEntry entries[] = {
        {.binding = 0, .sampler = request.linear ? g_linearSampler : g_nearestSampler},
        {.binding = 1, .textureView = request.source},
        uniforms(2),
    };
    group = conversion_pass::make_group(g_bindGroupLayout, entries);
  }
  conversion_pass::draw(encoder, request.target->attachmentView, pipeline, group, "TexCopyConv Pass",
                        "EFB copy convert");
}

}  // namespace

// The layouts come first because each pipeline is built on one of them. The blit pipeline takes
// its target format from the surface configuration, which must be set by then; blit targets need
// that format, while the conversions write RGBA8.
void initialize() {
  g_bindGroupLayout = make_colour_layout();
  g_depthBindGroupLayout = make_depth_layout();
  g_blitPipeline = make_pipeline(kWgsl_copy_conversion_colour, kBlitFragment, g_bindGroupLayout,
                                 webgpu::g_graphicsConfig.surfaceConfiguration.format, "TexCopyConv Blit");
  g_pipelines.clear();
  add_table(kColourPipelines, kWgsl_copy_conversion_colour, g_bindGroupLayout);
  if (webgpu::g_hasCoreFeatures) add_table(kDepthPipelines, kWgsl_copy_conversion_depth, g_depthBindGroupLayout);
  g_nearestSampler = conversion_pass::make_sampler(wgpu::FilterMode::Nearest, "TexCopyConv Nearest Sampler");
  g_linearSampler = conversion_pass::make_sampler(wgpu::FilterMode::Linear, "TexCopyConv Linear Sampler");
}

// Drops the references held here. Until the next initialize, needs_conversion answers false and
// blit records nothing.
void shutdown() {
  g_pipelines.clear();
  g_blitPipeline = nullptr;
  g_bindGroupLayout = nullptr;
  g_depthBindGroupLayout = nullptr;
  g_nearestSampler = nullptr;
  g_linearSampler = nullptr;
}

bool needs_conversion(std::uint32_t format) { return g_pipelines.contains(format); }

void run(const wgpu::CommandEncoder& encoder, const ConvRequest& request) {
  const auto it = g_pipelines.find(request.format);
  if (it == g_pipelines.end()) Log.fatal("No copy conversion pipeline for format {}", request.format);
  encode(encoder, request, it->second);
}

void blit(const wgpu::CommandEncoder& encoder, const ConvRequest& request) {
  // The blit pipeline is built on the colour layout, which a depth request's bind group would not
  // match.
  if (is_depth_format(request.format)) return;
  encode(encoder, request, g_blitPipeline);
}

}  // namespace orlith::gfx::tex_copy_conv
