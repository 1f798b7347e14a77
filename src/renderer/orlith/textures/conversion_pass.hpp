// What the EFB-copy and palette conversions share: a pipeline that draws the full-target triangle into
// one colour target through one bind group, and the pass that runs it over a cleared target.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace orlith::gfx::conversion_pass {

// The bindings the passes use: what the fragment stage samples, and the uniforms the vertex stage reads.
wgpu::BindGroupLayoutEntry fragment_sampler(std::uint32_t binding, wgpu::SamplerBindingType type);
wgpu::BindGroupLayoutEntry fragment_texture(std::uint32_t binding, wgpu::TextureSampleType type);
wgpu::BindGroupLayoutEntry vertex_uniforms(std::uint32_t binding);
wgpu::BindGroupLayout make_layout(const char* label, std::span<const wgpu::BindGroupLayoutEntry> entries);
wgpu::BindGroup make_group(const wgpu::BindGroupLayout& layout, std::span<const wgpu::BindGroupEntry> entries);
// `code` holds the full-target vertex stage, `vertex_entry` and a fragment stage `fs_main`.
wgpu::RenderPipeline make_pipeline(std::string_view code, const char* vertex_entry, const wgpu::BindGroupLayout& layout,
                                   wgpu::TextureFormat output, const char* label);
wgpu::Sampler make_sampler(wgpu::FilterMode filter, const char* label);
// Clears the target, draws the triangle once and ends the pass, timed under `profile_name`.
void draw(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& target, const wgpu::RenderPipeline& pipeline,
          const wgpu::BindGroup& group, const char* label, std::string_view profile_name);

}  // namespace orlith::gfx::conversion_pass
