// Ways a pass of the recording frame ends and the next opens besides the frame start: offscreen rendering
// into cached targets of a requested size, colour passes on caller-supplied attachments, and sealing the
// display source.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>

#include "renderer/orlith/frame/range.hpp"

namespace orlith::gfx {

struct ColorPassDescriptor {
  const char* label = nullptr;
  wgpu::TextureView colorView;
  wgpu::TextureView resolveView;
  wgpu::TextureView depthView;
  wgpu::Extent3D size{0, 1, 1};
  std::uint32_t sampleCount = 1;
  std::uint32_t colorLoadOp = 0;
  std::uint32_t colorStoreOp = 0;
  wgpu::Color clearColor{0, 0, 0, 0};
  bool depthOps = false;
  std::uint32_t depthLoadOp = 0;
  std::uint32_t depthStoreOp = 0;
  float depthClearValue = 0;
  bool stencilOps = false;
  std::uint32_t stencilLoadOp = 0;
  std::uint32_t stencilStoreOp = 0;
  std::uint32_t stencilClearValue = 0;
  bool observable = false;
};

void machine_seal_display_source(ClipRect rect);
void begin_offscreen(std::uint32_t width, std::uint32_t height);
void end_offscreen();
void begin_color_pass(const ColorPassDescriptor& descriptor);
void end_color_pass();

}  // namespace orlith::gfx
