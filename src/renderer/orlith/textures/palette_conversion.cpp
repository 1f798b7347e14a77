#include "renderer/orlith/textures/palette_conversion.hpp"

#include <string>
#include <string_view>

#include "palette_conversion_common_wgsl.hpp"
#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/logger.hpp"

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

// The index is checked against the palette row: a load past it would read outside the texture.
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

constexpr std::string_view kDirectFragment = ORLITH_PALETTE_FRAGMENT("i32", "r");
constexpr std::string_view kFromFloat8Fragment = ORLITH_PALETTE_FRAGMENT("f32", "i32(r * 255.0)");
constexpr std::string_view kFromFloat4Fragment = ORLITH_PALETTE_FRAGMENT("f32", "i32(r * 15.0)");

#undef ORLITH_PALETTE_FRAGMENT

PipelineInfo g_directPipeline;
PipelineInfo g_fromFloat8Pipeline;
PipelineInfo g_fromFloat4Pipeline;
wgpu::Sampler g_sampler;

PipelineInfo create_pipeline(std::string_view fragment, wgpu::TextureSampleType index_type, const char* label) {
  PipelineInfo info;
  const std::string code = std::string(kWgsl_palette_conversion_common) + std::string(fragment);
  wgpu::ShaderSourceWGSL source;
  source.code = code.c_str();
  const wgpu::ShaderModuleDescriptor module_desc{.nextInChain = &source, .label = label};
  const wgpu::ShaderModule module = webgpu::g_device.CreateShaderModule(&module_desc);
  wgpu::BindGroupLayoutEntry entries[3]{};
  for (std::uint32_t i = 0; i < 3; ++i) {
    entries[i].binding = i;
    entries[i].visibility = wgpu::ShaderStage::Fragment;
  }
  entries[0].sampler.type = wgpu::SamplerBindingType::NonFiltering;
  entries[1].texture.sampleType = index_type;
  entries[1].texture.viewDimension = wgpu::TextureViewDimension::e2D;
  entries[2].texture.sampleType = wgpu::TextureSampleType::Float;
  entries[2].texture.viewDimension = wgpu::TextureViewDimension::e2D;
  const std::string layout_label = std::string(label) + " Bind Group Layout";
  const wgpu::BindGroupLayoutDescriptor layout_desc{.label = layout_label.c_str(), .entryCount = 3, .entries = entries};
  info.layout = webgpu::g_device.CreateBindGroupLayout(&layout_desc);
  const wgpu::PipelineLayoutDescriptor pipeline_layout_desc{
      .label = label, .bindGroupLayoutCount = 1, .bindGroupLayouts = &info.layout};
  const wgpu::PipelineLayout pipeline_layout = webgpu::g_device.CreatePipelineLayout(&pipeline_layout_desc);
  wgpu::ColorTargetState target{.format = wgpu::TextureFormat::RGBA8Unorm};
  wgpu::FragmentState fragment_state{.module = module, .entryPoint = "fs_main", .targetCount = 1, .targets = &target};
  wgpu::RenderPipelineDescriptor desc;
  desc.label = label;
  desc.layout = pipeline_layout;
  desc.vertex.module = module;
  desc.vertex.entryPoint = "vs_main";
  desc.fragment = &fragment_state;
  info.pipeline = webgpu::g_device.CreateRenderPipeline(&desc);
  return info;
}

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
  wgpu::SamplerDescriptor sampler;
  sampler.label = "TexPaletteConv Sampler";
  sampler.minFilter = wgpu::FilterMode::Nearest;
  sampler.magFilter = wgpu::FilterMode::Nearest;
  sampler.lodMinClamp = 0;
  sampler.lodMaxClamp = 32;
  sampler.maxAnisotropy = 1;
  g_sampler = webgpu::g_device.CreateSampler(&sampler);
}

void shutdown() {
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
  if (!request.indexTexture || !request.target || !request.tlutTexture) return;
  wgpu::BindGroupEntry entries[3]{};
  entries[0].binding = 0;
  entries[0].sampler = g_sampler;
  entries[1].binding = 1;
  entries[1].textureView = request.indexTexture->view;
  entries[2].binding = 2;
  entries[2].textureView = request.tlutTexture->view;
  const wgpu::BindGroupDescriptor group_desc{.layout = info->layout, .entryCount = 3, .entries = entries};
  const wgpu::BindGroup group = webgpu::g_device.CreateBindGroup(&group_desc);
  wgpu::RenderPassColorAttachment attachment{.view = request.target->attachmentView,
                                             .loadOp = wgpu::LoadOp::Clear,
                                             .storeOp = wgpu::StoreOp::Store,
                                             .clearValue = {0, 0, 0, 0}};
  const wgpu::RenderPassDescriptor pass_desc{.label = "TexPaletteConv Pass",
                                             .colorAttachmentCount = 1,
                                             .colorAttachments = &attachment,
                                             .timestampWrites = webgpu::gpu_prof::pass_writes("Palette convert")};
  const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&pass_desc);
  pass.SetPipeline(info->pipeline);
  pass.SetBindGroup(0, group);
  pass.Draw(3, 1, 0, 0);
  pass.End();
}

}  // namespace orlith::gfx::tex_palette_conv
