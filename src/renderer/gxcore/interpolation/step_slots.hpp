// The results of the draw blended last, one slot per in-between step, kept until the next draw is blended.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "renderer/orlith/frame/frame_interp.hpp"
#include "renderer/orlith/native/draw_plan.hpp"

namespace orlith::gfx::frame_interp {

struct StepSlots {
  std::array<std::vector<float>, kMaxSteps> positions;  // x, y, z per vertex
  std::array<std::vector<float>, kMaxSteps> texcoords;  // the draw's captured texture-coordinate layout
  std::array<gxnative::gxcore::PixelShaderConstants, kMaxSteps> pixel{};
  bool havePositions = false;
  bool havePixel = false;
  std::uint8_t texcoordMask = 0;
};

StepSlots& step_slots();

}  // namespace orlith::gfx::frame_interp
