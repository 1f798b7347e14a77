// Puts frame interpolation into the tables of its callers: the frame core's neighbours, through which it
// sizes in-between staging, takes the verdict and notes overloads, and the native draw path's blending
// service, through which every queued or traced draw is blended. The library's start-up calls these while
// the frame core is down and no draw is being recorded.
#pragma once

#include "renderer/orlith/frame/neighbours.hpp"

namespace orlith::gfx::frame_interp {

void install_frame_entries(Neighbours& neighbours);
// Empties the entries again: the frame core then records no in-between frames.
void uninstall_frame_entries(Neighbours& neighbours);

void install_blend_service();
// Empties the native path's blending table: every draw is then drawn unblended in in-between frames.
void uninstall_blend_service();

}  // namespace orlith::gfx::frame_interp
