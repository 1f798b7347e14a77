// What the frame core, the native draw path, the platform and the library interface consult of frame
// interpolation. The interpolation module defines these; it has process-global state and no object.
#pragma once

#include <cstdint>

// Running totals since start; the caller zeroes the record before the call.
struct OrlithFrameInterpTotals {
  std::uint64_t frames;
  std::uint64_t interpolated;
  std::uint64_t draws;
  std::uint64_t rejected;
  std::uint64_t unmatched;
};

extern "C" {
void orlith_set_frame_interpolation(bool enabled);
bool orlith_get_frame_interpolation();
void orlith_get_frame_interp_totals(OrlithFrameInterpTotals* totals);
void orlith_set_frame_interp_steps(int steps);
int orlith_get_frame_interp_steps();
}

namespace orlith::gfx::frame_interp {

inline constexpr int kMinSteps = 1;
inline constexpr int kMaxSteps = 7;

bool enabled();
void set_enabled(bool on);
int steps();
void set_steps(int n);  // clamped to 1..7
// In-between frames planned for the game frame being recorded, 1..7, after pacing.
int frame_steps();
bool frame_skipped();
void request_cut();
// The reason must live for the whole process (a literal).
void note_overload(const char* reason);
bool encoding_interpolated();
void set_encoding_interpolated(bool on);
std::uint64_t game_frame_number();
bool tracing();
const char* dump_directory();
bool dump_frame(std::uint64_t frame);
const char* last_outcome();
// Blend weight of in-between step i (0-based).
double step_weight(int step);

// Asked once per game frame as it ends: whether it gets in-between frames.
bool frame_verdict();
// Called once per presented game frame by the presentation entry.
void end_game_frame();

}  // namespace orlith::gfx::frame_interp
