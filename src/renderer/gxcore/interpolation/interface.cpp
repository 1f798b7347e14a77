// The switches, settings and counters of frame interpolation, and what its neighbours consult of it.

#include <cstdlib>

#include "renderer/gxcore/interpolation/copy_grid.hpp"
#include "renderer/gxcore/interpolation/frame_store.hpp"
#include "renderer/gxcore/interpolation/settings.hpp"
#include "renderer/gxcore/interpolation/state.hpp"
#include "renderer/gxcore/interpolation/step_slots.hpp"
#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"

namespace orlith::gfx::frame_interp {

namespace {

// Read once at library load, before any session can change the switch.
bool load_environment(ModuleState& module) {
  module.enabled = parse_switch(orlith::environment_text("TAZEL_ORLITH_FRAME_INTERP"));
  module.steps = parse_steps(orlith::environment_text("TAZEL_ORLITH_FRAME_INTERP_STEPS"));
  // No frame has been paced yet, so the first one runs with the configured step count; afterwards
  // end_game_frame sets it.
  module.frameSteps = module.steps;
  module.log = parse_switch(orlith::environment_text("TAZEL_ORLITH_FRAME_INTERP_LOG"));
  module.logFrames = parse_switch(orlith::environment_text("TAZEL_ORLITH_FRAME_INTERP_LOG_FRAMES"));
  module.trace = parse_trace(orlith::environment_text("TAZEL_ORLITH_FRAME_INTERP_TRACE"));
  return true;
}

ModuleState g_state;
// Declared after g_state because objects in one source file are initialised in order: the load
// must write into a state that is already constructed, or construction would overwrite the
// settings.
[[maybe_unused]] const bool g_environmentRead = load_environment(g_state);
// The module's containers, constructed in this order at load and so destroyed in the reverse order at exit:
// the grid, then the frame stores, then the step slots.
StepSlots g_slots;
FrameStore g_store;
CopyGrid g_grid;

const DumpSettings& dump_settings() {
  // Parsed on the first call and kept, so the dump variables are read when a dump is first asked
  // about, not at load.
  static const DumpSettings dump = parse_dump(orlith::environment_text("TAZEL_ORLITH_FRAME_INTERP_DUMP"),
                                              orlith::environment_text("TAZEL_ORLITH_FRAME_INTERP_DUMP_FROM"),
                                              orlith::environment_text("TAZEL_ORLITH_FRAME_INTERP_DUMP_TO"));
  return dump;
}

}  // namespace

ModuleState& state() { return g_state; }
StepSlots& step_slots() { return g_slots; }
FrameStore& frame_store() { return g_store; }
CopyGrid& copy_grid() { return g_grid; }

// Hands out the reason of a noted overload once, and null when none is pending. end_game_frame
// consumes the same flag, so an overload taken here no longer reaches the pacer.
const char* take_overload() {
  if (!g_state.overloaded.exchange(false, std::memory_order_acquire)) return nullptr;
  return g_state.overloadWhy.load(std::memory_order_acquire);
}

bool in_trace_range(const TraceRange& range, std::uint64_t frame) {
  // Both ends belong to the range: with first 5 and last 7, frame 5 passes because 4 < 5, and
  // frame 7 is the last to pass.
  return range.first - 1 < frame && frame <= range.last;
}

bool enabled() { return g_state.enabled; }
// Switching off leaves the recorded frames in place; the next end_game_frame drops them.
void set_enabled(bool on) { g_state.enabled = on; }
int steps() { return g_state.steps; }
// Changes the setting only. The frame in progress keeps its frameSteps, and the pacer receives the
// new value at the next end of frame.
void set_steps(int n) { g_state.steps = clamp_steps(n); }
int frame_steps() { return g_state.frameSteps; }
bool frame_skipped() { return g_state.frameSkipped; }
void request_cut() { g_state.cutRequested.store(true, std::memory_order_release); }

// The reason is stored before the flag is released, so a reader that sees the flag also sees a
// reason. Only the pointer is kept, so the text must outlive its use, as a string literal does.
void note_overload(const char* reason) {
  g_state.overloadWhy.store(reason, std::memory_order_release);
  g_state.overloaded.store(true, std::memory_order_release);
}

bool encoding_interpolated() { return g_state.encodingInterpolated.load(std::memory_order_acquire); }
void set_encoding_interpolated(bool on) { g_state.encodingInterpolated.store(on, std::memory_order_release); }
std::uint64_t game_frame_number() { return g_state.gameFrame.load(std::memory_order_acquire); }
bool tracing() { return in_trace_range(g_state.trace, game_frame_number()); }
const char* dump_directory() { return dump_settings().directory; }
bool dump_frame(std::uint64_t frame) { return dump_selects(dump_settings(), frame); }
const char* last_outcome() { return g_state.outcome; }

double step_weight(int step) {
  static const double single = parse_weight(orlith::environment_text("TAZEL_ORLITH_FRAME_INTERP_T"));
  // Uses the paced count of this frame rather than the configured one, so the weights fit the
  // steps really made. The single weight is read from the environment once.
  return weight_of_step(single, g_state.frameSteps, step);
}

}  // namespace orlith::gfx::frame_interp

namespace fi = orlith::gfx::frame_interp;

extern "C" {

void orlith_set_frame_interpolation(bool enabled) { fi::set_enabled(enabled); }
bool orlith_get_frame_interpolation() { return fi::enabled(); }

// Writes through the pointer without testing it, so the caller must pass a valid structure.
// Matched, blended and identical are totalled but not handed out here.
void orlith_get_frame_interp_totals(OrlithFrameInterpTotals* totals) {
  const fi::ModuleState& module = fi::state();
  auto total = [&](fi::Counter counter) { return module.totalCounts[static_cast<std::size_t>(counter)]; };
  totals->frames = module.framesSeen;
  totals->interpolated = module.framesInterpolated;
  totals->draws = total(fi::Counter::draws);
  totals->rejected = total(fi::Counter::rejected);
  totals->unmatched = total(fi::Counter::unmatched);
}

void orlith_set_frame_interp_steps(int steps) { fi::set_steps(steps); }
int orlith_get_frame_interp_steps() { return fi::steps(); }
}
