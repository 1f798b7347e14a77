/*
 * Wraps the WebGPU calls that a full-target conversion needs. A caller describes its bindings,
 * makes a layout from them and builds a pipeline on that layout; for each conversion it makes a
 * bind group on the same layout and passes both to draw, which records one render pass into the
 * caller's encoder. Nothing here keeps state or submits work.
 */
#include "renderer/orlith/textures/conversion_pass.hpp"

#include <string>

#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith::gfx::conversion_pass {

wgpu::BindGroupLayoutEntry fragment_sampler(std::uint32_t binding, wgpu::SamplerBindingType type) {
  return {.binding = binding, .visibility = wgpu::ShaderStage::Fragment, .sampler = {.type = type}};
}

// The view dimension is fixed, so the bound view must be a plain 2D one, not an array or cube
// view.
wgpu::BindGroupLayoutEntry fragment_texture(std::uint32_t binding, wgpu::TextureSampleType type) {
  return {.binding = binding,
          .visibility = wgpu::ShaderStage::Fragment,
          .texture = {.sampleType = type, .viewDimension = wgpu::TextureViewDimension::e2D}};
}

wgpu::BindGroupLayoutEntry vertex_uniforms(std::uint32_t binding) {
  return {.binding = binding,
          .visibility = wgpu::ShaderStage::Vertex,
          .buffer = {.type = wgpu::BufferBindingType::Uniform}};
}

wgpu::BindGroupLayout make_layout(const char* label, std::span<const wgpu::BindGroupLayoutEntry> entries) {
  const wgpu::BindGroupLayoutDescriptor desc{.label = label, .entryCount = entries.size(), .entries = entries.data()};
  return webgpu::g_device.CreateBindGroupLayout(&desc);
}

// The entries must match the layout in binding numbers and resource kinds, or WebGPU rejects the
// group.
wgpu::BindGroup make_group(const wgpu::BindGroupLayout& layout, std::span<const wgpu::BindGroupEntry> entries) {
  const wgpu::BindGroupDescriptor desc{.layout = layout, .entryCount = entries.size(), .entries = entries.data()};
  return webgpu::g_device.CreateBindGroup(&desc);
}

wgpu::RenderPipeline make_pipeline(std::string_view code, const char* vertex_entry, const wgpu::BindGroupLayout& layout,
                                   wgpu::TextureFormat output, const char* label) {
  // A string_view need not end in a zero byte, so the code is copied to get a C string. The copy
  // must live until CreateShaderModule returns.
  const std::string text{code};
  wgpu::ShaderSourceWGSL source;
  source.code = text.c_str();
  const wgpu::ShaderModuleDescriptor module_desc{.nextInChain = &source, .label = label};
  const wgpu::ShaderModule module = webgpu::g_device.CreateShaderModule(&module_desc);
  const wgpu::PipelineLayoutDescriptor layout_desc{
      .label = label, .bindGroupLayoutCount = 1, .bindGroupLayouts = &layout};
  const wgpu::PipelineLayout pipeline_layout = webgpu::g_device.CreatePipelineLayout(&layout_desc);
  // No blend state is set, so the fragment's output replaces the texel, alpha included.
  wgpu::ColorTargetState target{.format = output};
  wgpu::FragmentState fragment_state{.module = module, .entryPoint = "fs_main", .targetCount = 1, .targets = &target};
  // The descriptor's defaults supply the rest: a triangle list, one sample and no depth
  // attachment. Targets must therefore be single-sampled.
  wgpu::RenderPipelineDescriptor desc;
  desc.label = label;
  desc.layout = pipeline_layout;
  desc.vertex.module = module;
  desc.vertex.entryPoint = vertex_entry;
  desc.fragment = &fragment_state;
  return webgpu::g_device.CreateRenderPipeline(&desc);
}

wgpu::Sampler make_sampler(wgpu::FilterMode filter, const char* label) {
  wgpu::SamplerDescriptor desc;
  desc.label = label;
  desc.minFilter = filter;
  desc.magFilter = filter;
  desc.lodMinClamp = 0;
  desc.lodMaxClamp = 32;
  // WebGPU allows anisotropy above 1 only with linear filtering throughout, so 1 suits both filter
  // modes.
  desc.maxAnisotropy = 1;
  return webgpu::g_device.CreateSampler(&desc);
}

void draw(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target, const wgpu::RenderPipeline& pipeline,
          const wgpu::BindGroup& group, const char* label, std::string_view profile_name) {
  wgpu::RenderPassColorAttachment attachment{
      .view = target, .loadOp = wgpu::LoadOp::Clear, .storeOp = wgpu::StoreOp::Store, .clearValue = {0, 0, 0, 0}};
  const wgpu::RenderPassDescriptor pass_desc{.label = label,
                                             .colorAttachmentCount = 1,
                                             .colorAttachments = &attachment,
                                             .timestampWrites = webgpu::gpu_prof::pass_writes(profile_name)};
  const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&pass_desc);
  pass.SetPipeline(pipeline);
  pass.SetBindGroup(0, group);
  // The pipeline declares no vertex buffers; the vertex stage has to derive its three corners from
  // the vertex index.
  pass.Draw(3, 1, 0, 0);
  pass.End();
}

}  // namespace orlith::gfx::conversion_pass
