// The idle frame schedule of the launcher window: a frame every sixtieth of a second, the wait for events
// never longer than 16 ms. Deadlines are kept on a fixed schedule rather than counted from when a wait
// ended, so that a wait that wakes late (the timeout is whole milliseconds, and a busy machine wakes a
// thread late) or a frame whose drawing and swap ran over is made up by the next wait instead of
// stretching every frame after it.
#pragma once

#include <algorithm>

#include "base/types.hpp"

namespace sablon::launcher {

class FramePacing {
 public:
  static constexpr u64 kPeriodNs = 1'000'000'000 / 60;
  static constexpr s32 kLongestWaitMs = 16;

  // Milliseconds to wait for an event at time `now` (nanoseconds): until the frame's deadline, rounded
  // up to whole milliseconds and at most 16; 0 once the deadline has passed. The first frame waits 16.
  s32 wait_ms(u64 now) const {
    if (deadline_ == 0) return kLongestWaitMs;
    if (now >= deadline_) return 0;
    const u64 ms = (deadline_ - now + 999'999) / 1'000'000;
    return static_cast<s32>(std::min<u64>(ms, kLongestWaitMs));
  }

  // The wait ended at `now`: the next deadline is one period after this one, so that lateness is made
  // up by the next wait. A wait ended early by an event, or a frame more than a period late, starts the
  // schedule again from `now`.
  void woke(u64 now) {
    if (deadline_ == 0 || now < deadline_ || now >= deadline_ + kPeriodNs)
      deadline_ = now + kPeriodNs;
    else
      deadline_ += kPeriodNs;
  }

  u64 deadline() const { return deadline_; }

 private:
  u64 deadline_ = 0;
};

}  // namespace sablon::launcher
