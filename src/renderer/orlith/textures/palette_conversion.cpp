/*
 * Expands a palette-indexed texture into RGBA8 by drawing over the target with a fragment shader
 * that looks up each index in a one-row palette texture. Three pipelines differ only in how the
 * shader recovers the index, and they share one sampler. initialize has to build these globals
 * before run uses them; shutdown releases them, after which initialize can fill them again. run
 * picks the pipeline by the request's variant and records the draw into the caller's encoder.
 */
#include "renderer/orlith/textures/palette_conversion.hpp"

#include <string>
#include <string_view>

#include "fullscreen_triangle_wgsl.hpp"
#include "renderer/orlith/logger.hpp"
#include "renderer/orlith/textures/conversion_pass.hpp"

namespace orlith::gfx::tex_palette_conv {
namespace {

constexpr Module Log{"orlith::gfx::tex_palette_conv"};

struct PipelineInfo {
  wgpu::RenderPipeline pipeline;
  wgpu::BindGroupLayout layout;
  ~PipelineInfo() {
    layout = nullptr;
    pipeline = nullptr;
  }
};

// Each target texel reads the index under it from the index texture and writes that entry of the palette
// row, or zero for an index past the row: a load past it would read outside the texture.
#define ORLITH_PALETTE_FRAGMENT(index_type, column)                                                \
  "\n@group(0) @binding(0) var src_samp: sampler;\n"                                               \
  "@group(0) @binding(1) var src: texture_2d<" index_type                                          \
  ">;\n"                                                                                           \
  "@group(0) @binding(2) var tlut: texture_2d<f32>;\n\n"                                           \
  "@fragment\nfn fs_main(in: VertexOutput) -> @location(0) vec4f {\n"                              \
  "  let texel = vec2i(floor(in.uv * vec2f(textureDimensions(src))));\n"                           \
  "  let r = textureLoad(src, texel, 0).r;\n"                                                      \
  "  let column = " column                                                                         \
  ";\n"                                                                                            \
  "  if (column < 0 || column >= i32(textureDimensions(tlut).x)) {\n    return vec4f(0.0);\n  }\n" \
  "  return textureLoad(tlut, vec2i(column, 0), 0);\n}\n"

// An integer texture yields the index as it is, with no scaling.
constexpr std::string_view kDirectFragment = ORLITH_PALETTE_FRAGMENT("i32", "r");
// The channel holds the index divided by 255, so the shader multiplies it back: index 51 is held
// as 0.2.
constexpr std::string_view kFromFloat8Fragment = ORLITH_PALETTE_FRAGMENT("f32", "i32(r * 255.0)");
// The same with a scale of 15, for indices 0 to 15: index 3 is held as 0.2.
constexpr std::string_view kFromFloat4Fragment = ORLITH_PALETTE_FRAGMENT("f32", "i32(r * 15.0)");

#undef ORLITH_PALETTE_FRAGMENT

PipelineInfo g_directPipeline;
PipelineInfo g_fromFloat8Pipeline;
PipelineInfo g_fromFloat4Pipeline;
wgpu::Sampler g_sampler;

// The binding numbers and types must agree with the declarations in the shader text. index_type
// has to suit the fragment passed with it: Sint for texture_2d<i32>, a float type for
// texture_2d<f32>.
PipelineInfo create_pipeline(std::string_view fragment, wgpu::TextureSampleType index_type, const char* label) {
  using namespace conversion_pass;
  const wgpu::BindGroupLayoutEntry entries[] = {fragment_sampler(0, wgpu::SamplerBindingType::NonFiltering),
                                                fragment_texture(1, index_type),
                                                fragment_texture(2, wgpu::TextureSampleType::Float)};
  PipelineInfo info;
  // The layout is kept beside the pipeline because run needs the same one to make its bind groups.
  info.layout = make_layout((std::string(label) + " Bind Group Layout").c_str(), entries);
  // Both stages form one module: the fragment text uses VertexOutput without declaring it, so the
  // triangle source has to come with it.
  const std::string code = std::string(kWgsl_fullscreen_triangle) + std::string(fragment);
  // The colour format is fixed here, so a request's target must be an RGBA8Unorm attachment.
  info.pipeline = make_pipeline(code, "vs_main", info.layout, wgpu::TextureFormat::RGBA8Unorm, label);
  return info;
}

// The declared destructor leaves PipelineInfo without an implicit move assignment, so assigning
// the whole struct would copy. Moving the two handles one by one hands them over, and made is left
// empty when it is destroyed.
void replace(PipelineInfo& slot, PipelineInfo&& made) {
  slot.layout = std::move(made.layout);
  slot.pipeline = std::move(made.pipeline);
}

}  // namespace

void initialize() {
  replace(g_directPipeline, create_pipeline(kDirectFragment, wgpu::TextureSampleType::Sint, "TexPaletteConv Direct"));
  replace(g_fromFloat8Pipeline, create_pipeline(kFromFloat8Fragment, wgpu::TextureSampleType::UnfilterableFloat,
                                                "TexPaletteConv FromFloat8"));
  replace(g_fromFloat4Pipeline, create_pipeline(kFromFloat4Fragment, wgpu::TextureSampleType::UnfilterableFloat,
                                                "TexPaletteConv FromFloat4"));
  // Nearest filtering is what the NonFiltering sampler binding of the layouts demands.
  g_sampler = conversion_pass::make_sampler(wgpu::FilterMode::Nearest, "TexPaletteConv Sampler");
}

void shutdown() {
  // Releases the handles at a moment the caller picks, where the globals' own destructors would
  // wait until program exit.
  for (PipelineInfo* info : {&g_directPipeline, &g_fromFloat8Pipeline, &g_fromFloat4Pipeline}) {
    info->layout = nullptr;
    info->pipeline = nullptr;
  }
  g_sampler = nullptr;
}

void run(const wgpu::CommandEncoder& encoder, const ConvRequest& request) {
  const PipelineInfo* info = nullptr;
  switch (request.variant) {
    case kDirect: info = &g_directPipeline; break;
    case kFromFloat8: info = &g_fromFloat8Pipeline; break;
    case kFromFloat4: info = &g_fromFloat4Pipeline; break;
    default: Log.fatal("invalid palette conv variant {}", request.variant);
  }
  // A request that lacks one of its three textures records nothing, and the target keeps its
  // contents.
  if (!request.indexTexture || !request.target || !request.tlutTexture) return;
  // The binding numbers repeat those of create_pipeline. The group is built for each call, since
  // the index and palette views come from the request.
  const wgpu::BindGroupEntry entries[] = {
      {.binding = 0, .sampler = g_sampler},
      {.binding = 1, .textureView = request.indexTexture->view},
      {.binding = 2, .textureView = request.tlutTexture->view},
  };
  conversion_pass::draw(encoder, request.target->attachmentView, info->pipeline,
                        conversion_pass::make_group(info->layout, entries), "TexPaletteConv Pass", "Palette convert");
}

}  // namespace orlith::gfx::tex_palette_conv
