// Whether a draw's position array changed in this game frame or the one before, hashing each array at most
// once per game frame unless a draw needs more of it.
#pragma once

#include "renderer/orlith/native/draw_plan.hpp"

namespace orlith::gfx::gxcore {

bool positions_written(const gxnative::gxcore::DrawPlan& plan);

}  // namespace orlith::gfx::gxcore
