// Everything between the device and the window: the surface and its swap chain, the frame's render
// targets, the present source, the aspect-preserving present viewport and the present blit's objects.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "renderer/orlith/gpu/texture_with_sampler.hpp"
#include "renderer/orlith/gpu/viewport.hpp"

struct SDL_Window;

enum OrlithSampler : std::int32_t {
  kOrlithSamplerBilinear = 0,
  kOrlithSamplerArea = 1,
};

namespace orlith::webgpu {

extern TextureWithSampler g_frameBuffer;
extern TextureWithSampler g_frameBufferResolved;
extern TextureWithSampler g_depthBuffer;
extern wgpu::RenderPipeline g_CopyPipeline;
extern wgpu::RenderPipeline g_CopyPremultipliedAlphaPipeline;
extern wgpu::BindGroup g_CopyBindGroup;

// True when the window is presentable and a surface exists afterwards. Parks the render worker.
bool refresh_surface(bool recreate);
void release_surface();
void resize_swapchain(std::uint32_t fbWidth, std::uint32_t fbHeight, std::uint32_t surfaceWidth,
                      std::uint32_t surfaceHeight, bool force);
void set_follow_size(std::uint32_t width, std::uint32_t height);
// Render worker: configures the surface to the followed size; true when it did.
bool follow_surface_size();
TextureWithSampler create_render_texture(std::uint32_t width, std::uint32_t height, bool multisampled);
// A 2D texture of one mip level with its default view and no sampler.
TextureWithSampler create_texture_target(const char* label, std::uint32_t width, std::uint32_t height,
                                         wgpu::TextureFormat format, wgpu::TextureUsage usage,
                                         std::uint32_t samples = 1);
const TextureWithSampler* present_source();
void set_present_source_override(const TextureWithSampler* source);
void set_resampler(OrlithSampler sampler);
std::uint32_t get_resampler();
void set_fixed_present_aspect(std::uint32_t width, std::uint32_t height);
Viewport calculate_present_viewport(std::uint32_t targetWidth, std::uint32_t targetHeight, std::uint32_t sourceWidth,
                                    std::uint32_t sourceHeight);
wgpu::BindGroup create_copy_bind_group(const TextureWithSampler& source);
// Render worker only: scales the present source to the viewport's size.
const TextureWithSampler* resample_present_source(const wgpu::CommandEncoder& encoder, const Viewport& viewport);

}  // namespace orlith::webgpu

namespace orlith::webgpu::utils {

// The surface source of an SDL window (X11 or Wayland) to chain into a surface descriptor, with its owner;
// a null source when the window offers neither.
std::pair<wgpu::ChainedStruct*, std::shared_ptr<void>> SetupWindowAndGetSurfaceDescriptor(SDL_Window* window);

}  // namespace orlith::webgpu::utils

namespace morvik::display_aspect {

// Set by the presentation bridge on the render worker around one present: width and height, width 0 = none.
extern thread_local std::array<std::uint32_t, 2> active;

}  // namespace morvik::display_aspect

extern "C" void orlith_enable_vsync(bool enabled);
