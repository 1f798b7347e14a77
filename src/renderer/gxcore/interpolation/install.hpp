// Puts frame interpolation into the frame core's table of neighbours, so that the frame core sizes
// in-between staging, takes the verdict and notes overloads through it. The library's start-up calls this
// while the frame core is down.
#pragma once

#include "renderer/orlith/frame/neighbours.hpp"

namespace orlith::gfx::frame_interp {

void install_frame_entries(Neighbours& neighbours);
// Empties the entries again: the frame core then records no in-between frames.
void uninstall_frame_entries(Neighbours& neighbours);

}  // namespace orlith::gfx::frame_interp
