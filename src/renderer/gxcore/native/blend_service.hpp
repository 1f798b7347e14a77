// What the native draw path asks of frame interpolation's blending, as a table that the library's start-up
// fills. Without it every draw is left unblended: the helper reports empty ranges and the encoder draws the
// real data.
#pragma once

#include <cstdint>
#include <optional>

#include "renderer/gxcore/interpolation/draw_input.hpp"
#include "renderer/orlith/native/draw_plan.hpp"

namespace orlith::gfx::gxcore {

struct BlendService {
  // Matches the draw with the previous game frame and prepares every step; the blended constants of step
  // 0, or null when the draw is not blended.
  const gxnative::gxcore::VertexShaderConstants* (*blend_draw)(
      const frame_interp::DrawInput& input, const gxnative::gxcore::VertexShaderConstants& vertex, bool unchanged,
      const gxnative::gxcore::PixelShaderConstants* pixel) = nullptr;
  const gxnative::gxcore::VertexShaderConstants* (*blended_step)(int step) = nullptr;
  const float* (*blended_positions)(int step) = nullptr;
  const float* (*blended_texcoords)(int step) = nullptr;
  std::uint8_t (*blended_texcoord_mask)() = nullptr;
  const gxnative::gxcore::PixelShaderConstants* (*blended_pixel)(int step) = nullptr;
  bool (*last_blend_repeated)() = nullptr;
};

// Installed while no draw is being recorded; an empty table removes the service.
void install_blend_service(const BlendService& service);

}  // namespace orlith::gfx::gxcore
