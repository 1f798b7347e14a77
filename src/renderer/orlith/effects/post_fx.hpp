// Post effects over the EFB scene (bloom, far blur, ambient occlusion, colour grading), applied by the frame
// encoder before the screen-space draws of a pass.
#pragma once

#include <webgpu/webgpu_cpp.h>

namespace orlith::gfx::post_fx {

void initialize();
void shutdown();
bool any_enabled();
void encode(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& sceneColor,
            const wgpu::TextureView& sceneDepth, const wgpu::Extent3D& size, wgpu::TextureFormat colorFormat,
            const wgpu::TextureView& targetColor, const wgpu::TextureView& resolveView, std::uint32_t sampleCount);
void encode_bloom(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& sceneColor, const wgpu::Extent3D& size,
                  wgpu::TextureFormat colorFormat, const wgpu::TextureView& targetColor,
                  const wgpu::TextureView& resolveView, std::uint32_t sampleCount);

}  // namespace orlith::gfx::post_fx
