// Diagnostic lines of draw submission: the per-draw dump of one chosen game frame, and the frame
// interpolation trace line of each draw in a traced game frame.
#pragma once

#include "renderer/orlith/native/draw_plan.hpp"

namespace orlith::gfx::gxcore {

// Prints the plan's state, stages, generators, matrices and textures, numbered in dump order.
void dump_draw(const gxnative::gxcore::DrawPlan& plan);

// What the traced route produced for one draw: step 0's blended constants, positions and coordinates.
struct TracedBlend {
  const gxnative::gxcore::VertexShaderConstants* constants = nullptr;
  const float* positions = nullptr;
  const float* texcoords = nullptr;
  std::uint8_t texcoord_mask = 0;
};
void trace_draw(const gxnative::gxcore::DrawPlan& plan, const TracedBlend& blend);

}  // namespace orlith::gfx::gxcore
