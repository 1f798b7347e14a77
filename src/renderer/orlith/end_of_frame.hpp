// The end-of-frame encoder closure: for every presented image it blits the present source into the
// window's surface texture, draws the frozen ImGui frame over it, submits, presents, and recovers from every
// surface status without stopping the frame loop.
#pragma once

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/gpu/viewport.hpp"
#include "renderer/orlith/overlay/imgui.hpp"

namespace orlith {

gfx::EndFrameCallback make_end_of_frame_closure(imgui::DrawData overlay);

// On the render worker: the present source and overlay drawn into a surface texture and submitted, but
// kept back from the present until present_held_picture, so that a window mapped in between gets that
// picture as the first thing it shows.
void draw_held_picture(const imgui::DrawData& overlay);
// A copy of the picture that draw_held_picture drew, which allows copies from it, until that picture is
// presented; read it only while the worker is synchronized.
wgpu::Texture held_picture_texture();
void present_held_picture();

struct ScissorRect {
  std::uint32_t x, y, width, height;
};
// The whole pixels the present viewport touches, inside the surface; a non-finite edge counts as 0.
ScissorRect present_scissor(const webgpu::Viewport& viewport, std::uint32_t surfaceWidth, std::uint32_t surfaceHeight);

// What to do about a Lost surface: reconfigure it at most once per surface configuration, ask again every 60th
// Lost frame while no reconfiguration happens, and release it after 30 reconfigurations in a row that ended Lost.
class LostSurfaceRule {
 public:
  enum class Action { None, Refresh, Release };

  // configures: the device layer's count of surface configurations so far.
  Action on_lost(std::uint32_t configures);
  void on_acquired();

 private:
  std::uint32_t waits_ = 0;
  std::uint32_t reconfigures_ = 0;
  std::int64_t atConfigure_ = -1;
};

}  // namespace orlith
