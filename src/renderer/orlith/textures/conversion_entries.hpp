// The texture unit's entries of the frame core's neighbour table: start and stop of the GPU conversion
// passes and of texture replacement, the EFB-copy conversion question, the copy conversion and scaled blit, and the
// palette pass. The library's start-up fills its table with these next to the GX path's entries.
#pragma once

#include "renderer/orlith/frame/neighbours.hpp"

namespace orlith::gfx {

void install_texture_entries(Neighbours& neighbours);

}  // namespace orlith::gfx
