// One recorded GX-path draw, built by the draw path, merged in place by the GX command front and encoded on
// the render worker.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstddef>
#include <cstdint>

#include "renderer/orlith/frame/range.hpp"

namespace orlith::gx {

inline constexpr std::uint32_t kDstAlphaOff = 0xFFFFFFFF;
inline constexpr std::uint32_t kCullAll = 3;  // a draw culled whole is not encoded

struct DrawData {
  std::uint64_t pipeline = 0;
  gfx::Range vertRange;     // the vertex stream in storage
  gfx::Range idxRange;      // 16-bit indices in the shared index buffer
  gfx::Range uniformRange;  // its offset is the dynamic offset
  std::uint32_t vertexCount = 0;
  std::uint32_t indexCount = 0;  // 0: not indexed
  std::uint32_t instanceCount = 0;
  std::uint32_t reserved = 0;
  std::uint64_t textureBindGroup = 0;  // 0: the empty texture bind group
  std::uint32_t dstAlpha = kDstAlphaOff;
  std::uint32_t cullMode = 0;
};
static_assert(sizeof(DrawData) == 64);
static_assert(offsetof(DrawData, textureBindGroup) == 48 && offsetof(DrawData, cullMode) == 60);

// Encodes one draw; binds its pipeline through the frame core and skips the draw when that is not ready.
void render(const DrawData& data, const wgpu::RenderPassEncoder& pass);

}  // namespace orlith::gx
