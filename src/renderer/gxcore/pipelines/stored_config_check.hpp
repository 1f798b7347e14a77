// Whether a stored native pipeline configuration stays inside the ranges the shader generators index by:
// rows of a damaged or foreign cache must not reach them.
#pragma once

#include "renderer/orlith/native/native_draw.hpp"

namespace orlith::gfx {

bool native_config_in_range(const gxcore::PipelineConfig& config);

}  // namespace orlith::gfx
