/*
 * Fills the Neighbours callback table with the rendering, pass reset, job waiting, shutdown and
 * pipeline entries.
 */
#include "renderer/gxcore/native/interp_helper.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/native/native_state.hpp"

namespace orlith::gfx::gxcore {

// The helper stops first, before the layouts and texture cache go.
void shutdown() {
  stop_interp_helper();
  release_layouts_and_empty_texmap();
  reset_texture_cache();
}

void install_frame_entries(Neighbours& n) {
  n.native_render = render;
  n.native_reset_pass_state = reset_pass_state;
  n.native_wait_interp_jobs = wait_interp_jobs;
  n.native_shutdown = shutdown;
  n.native_create_pipeline = create_pipeline;
}

}  // namespace orlith::gfx::gxcore
