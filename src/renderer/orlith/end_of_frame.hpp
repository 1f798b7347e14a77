// The end-of-frame encoder closure: for every presented image it blits the present source into the
// window's surface texture, draws the frozen ImGui frame over it, submits, presents, and recovers from every
// surface status without stopping the frame loop.
#pragma once

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/overlay/imgui.hpp"

namespace orlith {

gfx::EndFrameCallback make_end_of_frame_closure(imgui::DrawData overlay);

}  // namespace orlith
