/*
 * Connects frame interpolation to its callers by filling two tables of function pointers, and
 * disconnects it by emptying them. The frame core's entries are written one by one into a table
 * the caller owns, while the blending entries are gathered in a local table and handed over whole.
 * Callers then reach the interpolation code only through these entries.
 */
#include "renderer/gxcore/interpolation/install.hpp"

#include "renderer/gxcore/interpolation/blend_draw.hpp"
#include "renderer/gxcore/native/blend_service.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"

namespace orlith::gfx::frame_interp {

void install_frame_entries(Neighbours& n) {
  n.interp_enabled = &enabled;
  n.interp_frame_skipped = &frame_skipped;
  n.interp_frame_steps = &frame_steps;
  n.interp_frame_verdict = &frame_verdict;
  n.interp_game_frame_number = &game_frame_number;
  n.interp_note_overload = &note_overload;
  n.interp_set_encoding_interpolated = &set_encoding_interpolated;
  n.interp_encoding_interpolated = &encoding_interpolated;
  n.interp_totals = &orlith_get_frame_interp_totals;
  n.interp_tracing = &tracing;
  n.interp_dump_frame = &dump_frame;
  n.interp_dump_directory = &dump_directory;
}

// Clears exactly the entries that install_frame_entries sets. An entry added there needs its line
// here, or it would keep pointing at its function after the uninstall.
void uninstall_frame_entries(Neighbours& n) {
  n.interp_enabled = nullptr;
  n.interp_frame_skipped = nullptr;
  n.interp_frame_steps = nullptr;
  n.interp_frame_verdict = nullptr;
  n.interp_game_frame_number = nullptr;
  n.interp_note_overload = nullptr;
  n.interp_set_encoding_interpolated = nullptr;
  n.interp_encoding_interpolated = nullptr;
  n.interp_totals = nullptr;
  n.interp_tracing = nullptr;
  n.interp_dump_frame = nullptr;
  n.interp_dump_directory = nullptr;
}

void install_blend_service() {
  gxcore::BlendService service;
  // The lambdas spell out a pointer to const as the result, so callers of the table can read the
  // blended constants but not write them.
  service.blend_draw = [](const DrawInput& input, const VertexShaderConstants& vertex, bool unchanged,
                          const PixelShaderConstants* pixel) -> const VertexShaderConstants* {
    return blend_draw(input, vertex, unchanged, pixel);
  };
  service.blended_step = [](int step) -> const VertexShaderConstants* { return blended_step(step); };
  service.blended_positions = &blended_positions;
  service.blended_texcoords = &blended_texcoords;
  service.blended_texcoord_mask = &blended_texcoord_mask;
  service.blended_pixel = &blended_pixel;
  service.last_blend_repeated = &last_blend_repeated;
  gxcore::install_blend_service(service);
}

void uninstall_blend_service() { gxcore::install_blend_service({}); }

}  // namespace orlith::gfx::frame_interp
