// The bind-group and sampler caches: recorded draws carry 64-bit handles, resolved when a pass is encoded.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>

namespace orlith::gfx {

// The XXH3-64 of the layout and entries; the bind group is created and cached when new.
std::uint64_t bind_group_ref(const WGPUBindGroupDescriptor& descriptor);
// A new reference to the cached bind group; throws std::runtime_error when the handle is not cached.
wgpu::BindGroup find_bind_group(std::uint64_t handle);
wgpu::Sampler sampler_ref(const wgpu::SamplerDescriptor& descriptor);

}  // namespace orlith::gfx
