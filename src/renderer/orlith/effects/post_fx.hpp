// Post effects over the EFB scene (bloom, far blur, ambient occlusion, sun and cloud shadows, edge and torch
// light), applied by the frame encoder before the screen-space draws of a pass. The camera-driven effects need
// the host's world view; every effect but bloom needs the scene depth and the device's core features.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>

namespace orlith::gfx::post_fx {

void initialize();
void shutdown();
bool any_enabled();
void encode(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& sceneColor,
            const wgpu::TextureView& sceneDepth, const wgpu::Extent3D& size, wgpu::TextureFormat colorFormat,
            const wgpu::TextureView& targetColor, const wgpu::TextureView& resolveView, std::uint32_t sampleCount);
// Bloom's flag alone; every other effect also needs the device's core features.
bool bloom_enabled();
bool far_blur_enabled();
bool ambient_occlusion_enabled();
bool cloud_shadows_enabled();
bool sun_shadows_enabled();
bool edge_light_enabled();
bool torch_light_enabled();
void set_bloom(bool on);
void set_far_blur(bool on);
void set_ambient_occlusion(bool on);
void set_cloud_shadows(bool on);
void set_sun_shadows(bool on);
void set_edge_light(bool on);
void set_torch_light(bool on);

void encode_bloom(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& sceneColor, const wgpu::Extent3D& size,
                  wgpu::TextureFormat colorFormat, const wgpu::TextureView& targetColor,
                  const wgpu::TextureView& resolveView, std::uint32_t sampleCount);

}  // namespace orlith::gfx::post_fx

// The same setters as plain functions, for a host that drives the effects.
extern "C" {
void orlith_set_bloom(bool on);
void orlith_set_far_blur(bool on);
void orlith_set_ambient_occlusion(bool on);
void orlith_set_cloud_shadows(bool on);
void orlith_set_sun_shadows(bool on);
void orlith_set_edge_light(bool on);
void orlith_set_torch_light(bool on);
// Rows: 12 floats of the inverse view matrix by rows (ignored when null).
void orlith_set_world_view(const float* rows, float tanHalfFov, float aspect, float nearDistance, float seaLevel,
                           float seconds);
void orlith_set_sun_direction(float x, float y, float z);
// Lights: records of eight floats (place x, y, z, radius; red, green, blue, flicker); the first 16 are kept.
void orlith_set_point_lights(const float* lights, std::uint32_t count);
}
