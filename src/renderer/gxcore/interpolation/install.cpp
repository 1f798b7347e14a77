#include "renderer/gxcore/interpolation/install.hpp"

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
}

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
}

}  // namespace orlith::gfx::frame_interp
