// The per-draw entry of frame interpolation: a captured draw is matched with the previous game frame, which
// blends its vertex-shader constants for every in-between step, and what the constants cannot express is
// blended here: vertex positions, texture coordinates and pixel-shader colours. The results stay in fixed
// per-step slots until the next call; the caller reads them at once.
#pragma once

#include <cstdint>

#include "renderer/gxcore/interpolation/draw_input.hpp"
#include "renderer/orlith/native/draw_plan.hpp"

namespace orlith::gfx::frame_interp {

using gxnative::gxcore::PixelShaderConstants;
using gxnative::gxcore::VertexShaderConstants;

// Non-null: the constants of every step are in the slots (read them with blended_step); null: the
// in-between frames draw it with its current constants. `same`: these constants are byte-equal to those of
// the draw offered just before.
VertexShaderConstants* blend_draw(const DrawInput& input, const VertexShaderConstants& current, bool same,
                                  const PixelShaderConstants* pixel);
VertexShaderConstants* blend_draw(std::uint64_t key, std::uint64_t matrix_rows, const VertexShaderConstants& current,
                                  bool same);

// Step i's constants, i clamped to 0..6.
VertexShaderConstants* blended_step(int step);
// Three floats per vertex for step i, or null when the positions were not blended or i is out of range.
const float* blended_positions(int step);
// The captured texture-coordinate layout for step i, or null.
const float* blended_texcoords(int step);
std::uint8_t blended_texcoord_mask();
const PixelShaderConstants* blended_pixel(int step);
// The constants equal the previous draw's and its step slots were reused unchanged.
bool last_blend_repeated();

}  // namespace orlith::gfx::frame_interp
