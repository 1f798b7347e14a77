/*
 * Clears chosen channels of a render target by drawing over it, which lets colour, alpha and depth
 * be cleared separately. The pipeline fixes just the write masks and the sample count; the clear
 * values arrive at draw time, colour as the blend constant and depth through the viewport. One
 * pipeline therefore serves every clear value, and `render` must set that state again for each
 * draw.
 */
#include "renderer/orlith/effects/clear.hpp"

#include <fmt/format.h>

#include "efb_clear_wgsl.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith::gfx::clear {

wgpu::RenderPipeline create_pipeline(const PipelineConfig& config) {
  const wgpu::Device& device = webgpu::g_device;
  wgpu::ShaderSourceWGSL source;
  source.code = kWgsl_efb_clear;
  const wgpu::ShaderModuleDescriptor module_descriptor{.nextInChain = &source, .label = "EFB Clear Module"};
  const wgpu::ShaderModule module = device.CreateShaderModule(&module_descriptor);
  const wgpu::PipelineLayoutDescriptor layout_descriptor{};
  const wgpu::PipelineLayout layout = device.CreatePipelineLayout(&layout_descriptor);

  // The stored value is shader output times blend constant, with the old contents multiplied by
  // zero. An output of 1 with a constant of 0.25 stores 0.25.
  const wgpu::BlendComponent constant{.operation = wgpu::BlendOperation::Add,
                                      .srcFactor = wgpu::BlendFactor::Constant,
                                      .dstFactor = wgpu::BlendFactor::Zero};
  const wgpu::BlendState blend{.color = constant, .alpha = constant};
  wgpu::ColorWriteMask mask = wgpu::ColorWriteMask::None;
  if (config.colorWrite) mask |= wgpu::ColorWriteMask::Red | wgpu::ColorWriteMask::Green | wgpu::ColorWriteMask::Blue;
  if (config.alphaWrite) mask |= wgpu::ColorWriteMask::Alpha;
  const wgpu::ColorTargetState target{
      .format = webgpu::g_graphicsConfig.surfaceConfiguration.format, .blend = &blend, .writeMask = mask};
  const wgpu::FragmentState fragment{.module = module, .entryPoint = "fs_main", .targetCount = 1, .targets = &target};
  const wgpu::StencilFaceState face{.compare = wgpu::CompareFunction::Always,
                                    .failOp = wgpu::StencilOperation::Keep,
                                    .depthFailOp = wgpu::StencilOperation::Keep,
                                    .passOp = wgpu::StencilOperation::Keep};
  // Always lets the clear land over nearer geometry; with depthWrite off, the stored depth stays
  // as it was.
  const wgpu::DepthStencilState depth{
      .format = webgpu::g_graphicsConfig.depthFormat,
      .depthWriteEnabled = config.depthWrite ? wgpu::OptionalBool::True : wgpu::OptionalBool::False,
      .depthCompare = wgpu::CompareFunction::Always,
      .stencilFront = face,
      .stencilBack = face,
      .stencilReadMask = 0xFFFFFFFF,
      .stencilWriteMask = 0xFFFFFFFF,
  };
  // The descriptor holds just a pointer to this text, so the string has to live until the pipeline
  // is created.
  const std::string label = fmt::format("EFB Clear Pipeline (color {}, alpha {}, depth {})", config.colorWrite,
                                        config.alphaWrite, config.depthWrite);
  const wgpu::RenderPipelineDescriptor descriptor{
      .label = label.c_str(),
      .layout = layout,
      .vertex = {.module = module, .entryPoint = "vs_main"},
      .primitive = {.topology = wgpu::PrimitiveTopology::TriangleList},
      .depthStencil = &depth,
      .multisample = {.count = config.sampleCount, .mask = 0xFFFFFFFF, .alphaToCoverageEnabled = false},
      .fragment = &fragment,
  };
  return device.CreateRenderPipeline(&descriptor);
}

void render(const DrawData& data, const wgpu::RenderPassEncoder& pass, const wgpu::Extent3D& targetSize) {
  // Returning here leaves the pass's viewport, scissor and blend constant untouched.
  if (!bind_pipeline(data.pipelineHandle, pass)) return;
  pass.SetBlendConstant(&data.clearColor);
  // Depth is mapped as min + z * (max - min), so equal ends give clearDepth for whatever z the
  // vertex shader emits.
  pass.SetViewport(0, 0, static_cast<float>(targetSize.width), static_cast<float>(targetSize.height), data.clearDepth,
                   data.clearDepth);
  // Widens the scissor to the full target, since one left by an earlier draw would crop the clear.
  pass.SetScissorRect(0, 0, targetSize.width, targetSize.height);
  pass.Draw(3);
}

}  // namespace orlith::gfx::clear
