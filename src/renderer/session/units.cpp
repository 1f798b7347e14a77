/*
 * Connects the session to the platform units around it: it registers their entry points, feeds the
 * input pump and gathers counters kept elsewhere into the status record. That record holds copies,
 * so its figures are as old as the last refresh_counters call.
 */
#include "renderer/session/units.hpp"

#include "renderer/gxcore/interpolation/install.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/gpu/target_reset.hpp"
#include "renderer/orlith/gx/efb_copy.hpp"
#include "renderer/orlith/gx/gpu_objects.hpp"
#include "renderer/orlith/input/event_loop_hooks.hpp"
#include "renderer/orlith/input/session_input.hpp"
#include "renderer/orlith/textures/conversion_entries.hpp"
#include "renderer/session/bridge/retained_copies.hpp"
#include "renderer/session/bridge/scanout.hpp"
#include "renderer/session/session_state.hpp"

namespace morvik::session {

void install_platform_seams() {
  // One table is passed through four installers in turn and handed over only once they have all
  // run.
  orlith::gfx::Neighbours neighbours;
  orlith::gx::install_frame_entries(neighbours);
  orlith::gfx::install_texture_entries(neighbours);
  orlith::gfx::gxcore::install_frame_entries(neighbours);
  orlith::gfx::frame_interp::install_frame_entries(neighbours);
  orlith::gfx::install_neighbours(neighbours);
  orlith::gfx::frame_interp::install_blend_service();
  orlith::input::install_event_loop_hooks();
  // The GX path keeps textures of the frame's render targets for its copies.
  orlith::webgpu::add_render_target_reset_hook(&orlith::gx::clear_copy_texture_cache);
}

void pump_input(bool forced) {
  State& s = session();
  // Built anew on each call so the pump sees the current flags and aspect; its results go into the
  // status record.
  const session_input::PumpContext context{
      .initialized = s.initialized,
      .hidden = s.config.hidden != 0,
      .presentedAspect = display_aspect::presented.load(),
      .platform = &session_input::orlith_platform(),
  };
  session_input::pump(forced, context, s.state);
}

void refresh_counters() {
  State& s = session();
  // With no statistics available, the two texture counters keep their previous values.
  if (const auto* textures = orlith::gfx::gxcore::texture_cache_stats()) {
    s.state.texture_generation_hits = textures->generation_hits;
    s.state.texture_hashes = textures->hashes;
  }
  orlith::gfx::gxcore::efb_copy_memory_stats(&s.state.copy_verified_hits, &s.state.copy_invalidations);
  // One snapshot serves all the copy fields below.
  const gpu_bridge::CopyStatistics copies = gpu_bridge::copy_statistics();
  s.state.texture_copies = copies.texture_copies;
  s.state.copies = copies.copies;
  s.state.display_copies_retained = copies.display_copies_retained;
  s.state.copy_materializations = copies.copy_materializations;
  s.state.resident_textures = copies.resident_textures;
  s.state.resident_texture_hits = copies.resident_texture_hits;
  s.state.resident_texture_materializations = copies.resident_texture_materializations;
  s.state.resident_texture_incompatible = copies.resident_texture_incompatible;
  // The two sources time different waits, so they are added: 3000 ns outside the retained copies
  // and 2000 ns within them give 5000.
  s.state.readback_ns = s.readback_ns.load() + copies.readback_ns;
}

// Computes the same sum from live counters, without waiting for or changing the status record.
u64 readback_total_ns() { return session().readback_ns.load() + gpu_bridge::copy_statistics().readback_ns; }

}  // namespace morvik::session
