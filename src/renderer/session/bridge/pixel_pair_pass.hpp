// One compute pass over a picture two pixels at a time, as the display copy's encoder and the scanout's
// decoder both work: one invocation per pixel pair, in workgroups of 16 pairs by 8 rows.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <span>

namespace morvik::gpu_bridge::detail {

// Binds `entries` as group 0 of `pipeline` and dispatches it over `width` x `height` pixels.
void encode_pixel_pair_pass(wgpu::CommandEncoder& encoder, const wgpu::ComputePipeline& pipeline,
                            std::span<const wgpu::BindGroupEntry> entries, std::uint32_t width, std::uint32_t height);

}  // namespace morvik::gpu_bridge::detail
