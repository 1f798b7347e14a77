// Records one decoded GX draw into the frame: its vertex arrays, pipeline, textures, bind groups and
// uniform block, once, or once per visible tile of an overlay layout.
#pragma once

#include <array>

#include "base/types.hpp"
#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/gx/enums.hpp"

namespace orlith::gx::fifo {

// `vertices` and `indices` are already staged; `extents` holds the bytes each indexed array is read to.
void push_gx_draw(u32 primitive, u32 vertex_format, u16 vertex_count, gfx::Range vertices, gfx::Range indices,
                  u32 index_count, const std::array<u32, kAttrCount>& extents);

// Instances per draw: expanded lines and points draw one four-vertex instance per segment or point.
u32 instance_count(u32 primitive, u32 vertex_count);

}  // namespace orlith::gx::fifo
