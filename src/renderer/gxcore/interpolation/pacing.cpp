/*
 * Turns each game frame's overload report and measured duration into one history bit, then lowers
 * or raises the in-between count from the recent bits. The interval is measured first, because the
 * bit depends on it and a changed step count then wipes most of the state. Three bad frames among
 * the last eight lower the level, while enough calm frames raise it again. All waiting times are
 * counted in calls, so pace has to run once per game frame.
 */
#include "renderer/gxcore/interpolation/pacing.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace orlith::gfx::frame_interp {

namespace {

constexpr int kInitialCalm = 90;
// Doubling from 90 gives 180, 360, 720 and then this cap, 30 s at 30 game frames a second; for a
// slow game it goes on to 3600, or 120 s.
constexpr int kMaxCalm = 900;
constexpr int kMaxCalmWhenSlow = 3600;
constexpr std::uint64_t kRelapseWindow = 300;
constexpr std::uint64_t kDropSpacing = 3;  // frames that must pass between two drops, exclusive
constexpr double kMaxIntervalMs = 150;
constexpr double kSlowMedianMs = 35.5;
constexpr int kCheckEvery = 30;
constexpr int kMedianRank = 30;
constexpr double kGameFramesPerSecond = 30;

template <typename... Args>
void append(std::string& log, const char* format, Args... args) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, format, args...);
  // snprintf returns the length the whole line needs, so a cut line is limited to the 255
  // characters really written.
  if (n > 0) log.append(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
}

}  // namespace

bool Pacer::frame_is_slow(std::int64_t now_ns) {
  if (lastTime_ != 0) {
    const double dt = static_cast<double>(now_ns - lastTime_) / 1e6;
    lastTime_ = now_ns;
    if (dt < kMaxIntervalMs) {
      intervals_[static_cast<std::size_t>(ringIndex_)] = static_cast<float>(dt);
      ringIndex_ = (ringIndex_ + 1) % kRing;
      samples_ = std::min(samples_ + 1, kRing);
    }
    sinceCheck_ += 1;
    // The first check waits for 60 stored intervals; gaps of 150 ms or more are not stored.
    // Slowness takes two slow checks in a row, 30 frames apart, and one median of 35.5 ms or less
    // clears it.
    if (sinceCheck_ >= kCheckEvery && samples_ == kRing) {
      sinceCheck_ = 0;
      std::array<float, kRing> sorted = intervals_;
      std::nth_element(sorted.begin(), sorted.begin() + kMedianRank, sorted.end());
      median_ = sorted[kMedianRank];
      slowChecks_ = median_ <= kSlowMedianMs ? 0 : slowChecks_ + 1;
    }
  } else {
    lastTime_ = now_ns;
  }
  return slowChecks_ >= 2 && setting_ != 0 && !spareThreads_;
}

int Pacer::pace(const Frame& in, std::string& log) {
  const int steps = in.steps;
  frame_ += 1;
  // While unset, overloads stop counting from three steps up; at 0 neither source sets a bit, so
  // nothing is dropped.
  const bool render_overloads_count = setting_ == 1 || (setting_ == -1 && steps <= 2);
  if (frame_ == 1) {
    spareThreads_ = threads_ > 7 && setting_ != 1;
    append(log, "[interp-pace] %u threads: %s\n", threads_,
           spareThreads_ ? "a slow game keeps its in-between frames" : "a slow game drops in-between frames");
  }
  const bool slow = frame_is_slow(in.nowNs);
  const bool bit = (in.overloaded && render_overloads_count) || slow;
  history_ = (history_ << 1) | (bit ? 1u : 0u);

  // The frame number survives the reset because a count back at 0 would repeat the first-frame
  // thread decision and its log line.
  if (steps != baseline_) {
    const std::uint64_t frame = frame_;
    const std::int64_t last = lastTime_;
    const int setting = setting_;
    const unsigned threads = threads_;
    const bool spare = spareThreads_;
    *this = Pacer(setting, threads);
    frame_ = frame;
    lastTime_ = last;
    spareThreads_ = spare;
    baseline_ = level_ = steps;
    needed_ = kInitialCalm;
    return steps;
  }

  const int overloaded = std::popcount(history_ & 0xFFu);
  if (overloaded >= 3) {
    calm_ = 0;
    if (level_ > 0 && frame_ - lastDrop_ > kDropSpacing) {
      // A drop within 300 frames of the last raise doubles the wait, so a level that cannot be
      // held is retried less often.
      if (restoredAt_ != 0 && frame_ - restoredAt_ < kRelapseWindow) {
        needed_ = std::min(2 * needed_, slow ? kMaxCalmWhenSlow : kMaxCalm);
      }
      lastDrop_ = frame_;
      history_ = 0;
      const int old = level_;
      // Three steps fall to 1, then to 0; the way back is 0, 1, 3.
      level_ = level_ > 1 ? 1 : 0;
      if (!slow) {
        append(log, "[interp-pace] in-between frames %d -> %d (%s; back after %.0f s calm)\n", old, level_,
               in.why != nullptr ? in.why : "rendering fell behind", needed_ / kGameFramesPerSecond);
      } else {
        append(log,
               "[interp-pace] in-between frames %d -> %d (the game ran below full speed, %.1f game frames a second; "
               "back after %.0f s calm)\n",
               old, level_, 1000 / median_, needed_ / kGameFramesPerSecond);
        // Intervals from before the drop must not condemn the new level, so the ring has to fill
        // again.
        samples_ = 0;
        sinceCheck_ = 0;
        slowChecks_ = 0;
      }
    }
    return std::min(steps, level_);
  }
  // One or two bad frames in eight do not restart the calm count; a third does.
  if (level_ < steps) {
    calm_ += 1;
    if (calm_ >= needed_) {
      calm_ = 0;
      restoredAt_ = frame_;
      const int old = level_;
      level_ = level_ == 0 ? 1 : steps;
      append(log, "[interp-pace] in-between frames %d -> %d\n", old, level_);
    }
    return std::min(steps, level_);
  }
  if (restoredAt_ != 0 && frame_ - restoredAt_ >= kRelapseWindow) {
    needed_ = kInitialCalm;
    restoredAt_ = 0;
  }
  return steps;
}

}  // namespace orlith::gfx::frame_interp
