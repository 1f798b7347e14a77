// The fixed-function half of a GX pipeline key turned into WebGPU state, with the GX path's reversed depth
// (near = 1): comparisons and depth bias mirrored. Also the sampler of a texture slot, and the range check
// that keeps keys read back from the persistent pipeline cache within what the builders can take.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include "base/types.hpp"
#include "renderer/orlith/gx/pipeline_config.hpp"
#include "renderer/orlith/gx/records.hpp"

namespace orlith::gx {

struct DepthState {
  bool writes = false;
  wgpu::CompareFunction compare = wgpu::CompareFunction::Always;
  s32 bias = 0;
  f32 slopeScale = 0;
  f32 clamp = 0;
};
DepthState depth_state(const PipelineConfig& config, bool core_features);

wgpu::BlendState blend_state(const PipelineConfig& config);
wgpu::ColorWriteMask color_write_mask(const PipelineConfig& config);
wgpu::CullMode cull_mode(u32 mode);

struct BoundTextureFlags {
  bool replacement = false;
  bool arbitraryMips = false;
};
wgpu::SamplerDescriptor sampler_descriptor(const GXTexObj_& obj, BoundTextureFlags flags, u32 max_anisotropy);

// True when every enumeration, count and index of the key lies within what the pipeline and shader
// builders index or switch over; a stored key that fails it is not compiled.
bool pipeline_config_in_range(const PipelineConfig& config);

}  // namespace orlith::gx
