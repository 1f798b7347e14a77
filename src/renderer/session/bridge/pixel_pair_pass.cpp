/*
 * Binds the caller's buffers and textures to a compute pipeline and records one dispatch into the
 * caller's encoder; nothing is submitted here.
 */
#include "renderer/session/bridge/pixel_pair_pass.hpp"

#include "renderer/orlith/gpu/gpu_state.hpp"

namespace morvik::gpu_bridge::detail {

void encode_pixel_pair_pass(wgpu::CommandEncoder& encoder, const wgpu::ComputePipeline& pipeline,
                            std::span<const wgpu::BindGroupEntry> entries, std::uint32_t width, std::uint32_t height) {
  const wgpu::BindGroupDescriptor descriptor{
      .layout = pipeline.GetBindGroupLayout(0), .entryCount = entries.size(), .entries = entries.data()};
  const wgpu::BindGroup group = orlith::webgpu::g_device.CreateBindGroup(&descriptor);
  const wgpu::ComputePassEncoder pass = encoder.BeginComputePass();
  pass.SetPipeline(pipeline);
  pass.SetBindGroup(0, group);
  // Both counts round up so partial groups still run: 640x480 is 320 pairs, giving 20 by 60
  // groups.
  pass.DispatchWorkgroups((width / 2 + 15) / 16, (height + 7) / 8, 1);
  pass.End();
}

}  // namespace morvik::gpu_bridge::detail
