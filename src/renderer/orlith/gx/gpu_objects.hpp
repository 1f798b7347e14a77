// The WebGPU objects every GX pipeline and draw shares (texture bind group layout, empty texture and
// sampler, the empty texture bind group, the pipeline layout), the per-draw texture bind group, the
// encoding of one recorded GX draw, and the entries the frame core calls.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/gx/draw_data.hpp"
#include "renderer/orlith/gx/shader_info.hpp"

namespace orlith::gx {

extern wgpu::BindGroupLayout sTextureBindGroupLayout;
extern wgpu::Sampler sEmptySampler;
extern wgpu::Texture sEmptyTexture;
extern wgpu::TextureView sEmptyTextureView;
extern wgpu::BindGroup g_emptyTextureBindGroup;
extern wgpu::PipelineLayout sPipelineLayout;
extern bool enableLodBias;

void initialize();
// Also forgets every GX texture: bound textures, both caches, the texture and TLUT records, and the
// batch a failed chunk may have left.
void shutdown();

// The texture bind group handle of a draw, 0 when it samples no texture.
u64 build_bind_groups(const ShaderInfo& info);

// The GX path's entries of the frame core's neighbour table.
void install_frame_entries(gfx::Neighbours& neighbours);

}  // namespace orlith::gx
