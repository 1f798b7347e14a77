// The log sources of the GX command front, one per unit family.
#pragma once

#include "renderer/orlith/logger.hpp"

namespace orlith::gx {

inline constexpr Module kFifoLog{"orlith::gx::fifo"};
inline constexpr Module kGxLog{"orlith::gx"};
inline constexpr Module kShaderLog{"orlith::gfx::gx"};

}  // namespace orlith::gx
