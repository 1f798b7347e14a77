#include "renderer/session/units.hpp"

#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/gpu/target_reset.hpp"
#include "renderer/orlith/gx/efb_copy.hpp"
#include "renderer/orlith/gx/gpu_objects.hpp"
#include "renderer/orlith/window/event_loop.hpp"

namespace morvik::session {

namespace {

Units make_units() {
  Units units;
  return units;
}

}  // namespace

const Units& units() {
  static const Units all = make_units();
  return all;
}

void install_platform_seams() {
  orlith::gfx::Neighbours neighbours;
  orlith::gx::install_frame_entries(neighbours);
  orlith::gfx::install_neighbours(neighbours);

  orlith::window::InputHooks hooks;
  orlith::window::install_input_hooks(hooks);

  // The GX path keeps textures of the frame's render targets for its copies.
  orlith::webgpu::add_render_target_reset_hook(&orlith::gx::clear_copy_texture_cache);
}

}  // namespace morvik::session
