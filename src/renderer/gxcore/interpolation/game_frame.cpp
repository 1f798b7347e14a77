// The end of a game frame: its verdict, the bookkeeping and logs, the roll-over of the frame store and the
// pacing of the next frame's in-between frames.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/clock.hpp"
#include "renderer/gxcore/interpolation/camera_motion.hpp"
#include "renderer/gxcore/interpolation/copy_grid.hpp"
#include "renderer/gxcore/interpolation/frame_store.hpp"
#include "renderer/gxcore/interpolation/pacing.hpp"
#include "renderer/gxcore/interpolation/settings.hpp"
#include "renderer/gxcore/interpolation/state.hpp"
#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"

namespace orlith::gfx::frame_interp {

namespace {

// Below this many judged draws the rejected share is not tested, as a few refusals would weigh too
// much: with 5 judged draws, 3 refusals already make 60 percent.
constexpr std::uint64_t kVerdictMinimum = 16;  // draws before the rejected share is judged
constexpr std::uint64_t kLogEvery = 60;
// Only these counters are carried into the running totals. Fresh, moved and positions live for one
// frame and appear only in the per-frame log line.
constexpr std::array<Counter, 6> kTotalled = {Counter::draws,   Counter::matched,  Counter::identical,
                                              Counter::blended, Counter::rejected, Counter::unmatched};

std::optional<Pacer> g_pacer;
std::string g_paceLog;

std::uint64_t counter(Counter c) { return state().frameCounts[static_cast<std::size_t>(c)]; }
std::uint64_t total(Counter c) { return state().totalCounts[static_cast<std::size_t>(c)]; }

// The pacer is built on first use, so the pacing variable is read once and a later change to it
// has no effect. One instance serves every frame.
Pacer& pacer() {
  if (!g_pacer) {
    g_pacer.emplace(parse_pacing(orlith::environment_text("TAZEL_ORLITH_FRAME_INTERP_PACING")),
                    std::thread::hardware_concurrency());
  }
  return *g_pacer;
}

// The camera motion the frame is judged under: the leading motion when more than three pairs voted for it,
// else the one predicted from the previous frame. A leading motion that does not derive leaves none, with no
// fall-back to the prediction.
struct ChosenMotion {
  Motion* motion = nullptr;
  const char* name = "none";
};

ChosenMotion chosen_motion() {
  CameraMotions& cam = camera();
  if (Motion* lead = leading_with(kVotedMotion)) {
    if (derived_valid(*lead)) return {lead, "voted"};
    return {};
  }
  if (cam.havePredicted && derived_valid(cam.predicted)) return {&cam.predicted, "predicted"};
  return {};
}

// Must run before the frame's counters are cleared and the motions rolled over, since both lines
// read them. The first line prints totals summed over all frames counted so far, not over the last
// 60.
void print_logs(ModuleState& s, bool interpolated) {
  if (s.log && s.framesSeen % kLogEvery == 0) {
    std::fprintf(stderr,
                 "[frame-interp] frames=%llu interpolated=%llu draws=%llu matched=%llu blended=%llu identical=%llu "
                 "rejected=%llu unmatched=%llu\n",
                 static_cast<unsigned long long>(s.framesSeen), static_cast<unsigned long long>(s.framesInterpolated),
                 static_cast<unsigned long long>(total(Counter::draws)),
                 static_cast<unsigned long long>(total(Counter::matched)),
                 static_cast<unsigned long long>(total(Counter::blended)),
                 static_cast<unsigned long long>(total(Counter::identical)),
                 static_cast<unsigned long long>(total(Counter::rejected)),
                 static_cast<unsigned long long>(total(Counter::unmatched)));
  }
  if (s.logFrames) {
    const ChosenMotion chosen = chosen_motion();
    // The game frame number has already been advanced when this prints, so it is one higher than
    // the number read while the frame was being recorded.
    std::fprintf(stderr,
                 "[frame-interp-frame] frame=%llu verdict=%d draws=%llu blended=%llu rejected=%llu unmatched=%llu "
                 "camera=%s turn=%.1f votes=%u fresh=%llu moved=%llu positions=%llu\n",
                 static_cast<unsigned long long>(game_frame_number()), interpolated ? 1 : 0,
                 static_cast<unsigned long long>(counter(Counter::draws)),
                 static_cast<unsigned long long>(counter(Counter::blended)),
                 static_cast<unsigned long long>(counter(Counter::rejected)),
                 static_cast<unsigned long long>(counter(Counter::unmatched)), chosen.name,
                 chosen.motion != nullptr ? turn_degrees(*chosen.motion) : 0.0,
                 chosen.motion != nullptr ? chosen.motion->votes : 0u,
                 static_cast<unsigned long long>(counter(Counter::fresh)),
                 static_cast<unsigned long long>(counter(Counter::moved)),
                 static_cast<unsigned long long>(counter(Counter::positions)));
  }
}

}  // namespace

// Has to be asked before end_game_frame clears the counters it reads. The answer also stays in
// lastVerdict, from which end_game_frame counts the frame as interpolated; a frame nobody asked
// about counts as not interpolated.
bool frame_verdict() {
  ModuleState& s = state();
  s.lastVerdict = false;
  // The exchange uses the request up, and it comes first so that a frame refused for another
  // reason as well does not leave the cut pending for a later one.
  if (s.cutRequested.exchange(false, std::memory_order_acq_rel)) return false;
  if (!s.enabled || s.frameSkipped || !frame_store().have_previous() || counter(Counter::blended) == 0) return false;
  // Draws newly in view are expected while the camera moves.
  std::uint64_t rejected = counter(Counter::rejected);
  // Fresh draws were counted as rejected too, so they are taken out when a usable camera motion
  // explains them. The minimum keeps the unsigned subtraction from wrapping.
  if (chosen_motion().motion != nullptr) rejected -= std::min(rejected, counter(Counter::fresh));
  const std::uint64_t judged = counter(Counter::matched) + rejected;
  // Refuses when more than 40 percent of the judged draws were rejected. With 12 matched and 8
  // rejected, 80 < 80 is false and the frame passes; with 11 and 9, 80 < 90 holds and it is
  // refused.
  if (judged >= kVerdictMinimum && 4 * judged < 10 * rejected) return false;
  s.lastVerdict = true;
  return true;
}

void end_game_frame() {
  ModuleState& s = state();
  s.gameFrame.fetch_add(1, std::memory_order_acq_rel);
  if (!s.enabled) {
    // Once the stores are forgotten there is no previous frame, so further frames with the switch
    // off skip this work.
    if (frame_store().have_previous()) {
      frame_store().forget();
      forget_motions();
    }
    s.frameCounts = {};
    return;
  }
  s.framesSeen += 1;
  const bool interpolated = s.lastVerdict;
  if (interpolated) s.framesInterpolated += 1;
  s.lastVerdict = false;
  for (Counter c : kTotalled) s.totalCounts[static_cast<std::size_t>(c)] += counter(c);
  print_logs(s, interpolated);

  s.frameCounts = {};
  // From here the frame just recorded is the one to match against. The grid is looked up with
  // positions in the previous index, which this call rebuilds, so the grid has to be emptied along
  // with it.
  frame_store().roll_over();
  copy_grid().clear();
  roll_motions_over();

  // Taking the flag here charges an overload to one pacing decision only. The reason is loaded
  // after the flag, the reverse of the order in which note_overload stores them.
  const bool overloaded = s.overloaded.exchange(false, std::memory_order_acq_rel);
  const char* why = s.overloadWhy.load(std::memory_order_acquire);
  g_paceLog.clear();
  const int paced =
      pacer().pace({s.steps, overloaded, why, static_cast<std::int64_t>(sablon::platform::monotonic_ns())}, g_paceLog);
  if (!g_paceLog.empty()) std::fputs(g_paceLog.c_str(), stderr);

  // Constants indices start afresh with the emptied store, so an index kept from the old frame
  // could match an unrelated draw. No index equals -1.
  s.newInView = -1;
  s.frameSteps = clamp_steps(paced);
  // A paced count of 0 means no in-between frames: the clamped step count alone might not show
  // that, so the flag carries it and makes frame_verdict refuse.
  s.frameSkipped = paced == 0;
}

}  // namespace orlith::gfx::frame_interp
