#include "renderer/gxcore/interpolation/pacing.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fi = orlith::gfx::frame_interp;

constexpr std::int64_t kMs = 1000000;

// Game frames on a driven clock; collects the log of every frame.
struct Drive {
  fi::Pacer pacer;
  std::int64_t now = 1000 * kMs;
  std::string log;
  const char* why = "the game waited for the GPU";

  Drive(int setting, unsigned threads) : pacer(setting, threads) {}
  int frame(int steps, bool overloaded, std::int64_t interval = 33 * kMs) {
    now += interval;
    return pacer.pace({steps, overloaded, why, now}, log);
  }
  int frames(int count, int steps, bool overloaded, std::int64_t interval = 33 * kMs) {
    int result = 0;
    for (int i = 0; i < count; ++i) result = frame(steps, overloaded, interval);
    return result;
  }
  std::string take() { return std::exchange(log, {}); }
};

TEST(Pacing, FirstFrameStartsAtTheConfiguredCountAndNamesTheThreads) {
  Drive d(-1, 4);
  EXPECT_EQ(d.frame(3, false), 3);
  EXPECT_EQ(d.take(), "[interp-pace] 4 threads: a slow game drops in-between frames\n");
  EXPECT_EQ(d.frame(3, false), 3);
  EXPECT_EQ(d.take(), "");
  Drive spare(-1, 8);
  spare.frame(3, false);
  EXPECT_EQ(spare.take(), "[interp-pace] 8 threads: a slow game keeps its in-between frames\n");
  Drive forced(1, 16);
  forced.frame(3, false);
  EXPECT_EQ(forced.take(), "[interp-pace] 16 threads: a slow game drops in-between frames\n");
}

TEST(Pacing, RenderOverloadsCountOnlyForFewStepsUnlessSwitchedOn) {
  Drive d(-1, 4);
  d.frame(3, false);
  EXPECT_EQ(d.frames(20, 3, true), 3);
  d.take();
  EXPECT_EQ(d.log, "");

  Drive on(1, 4);
  on.frame(3, false);
  on.take();
  EXPECT_EQ(on.frames(3, 3, true), 1);
  EXPECT_EQ(on.take(), "[interp-pace] in-between frames 3 -> 1 (the game waited for the GPU; back after 3 s calm)\n");

  Drive off(0, 4);
  off.frame(2, false);
  EXPECT_EQ(off.frames(20, 2, true), 2);  // switched off, render overloads never count
}

// Overloads step the allowance down at most every fourth frame; calm brings it back one step per period, and
// a relapse soon after a restore doubles the period.
TEST(Pacing, StepsDownAndRecoversWithItsLogLines) {
  Drive d(-1, 4);
  d.frame(2, false);
  d.take();
  EXPECT_EQ(d.frame(2, true), 2);
  EXPECT_EQ(d.frame(2, true), 2);
  EXPECT_EQ(d.frame(2, true), 1);
  EXPECT_EQ(d.take(), "[interp-pace] in-between frames 2 -> 1 (the game waited for the GPU; back after 3 s calm)\n");
  EXPECT_EQ(d.frames(3, 2, true), 1);  // three frames after the drop: too soon for another
  EXPECT_EQ(d.take(), "");
  d.why = nullptr;
  EXPECT_EQ(d.frame(2, true), 0);
  EXPECT_EQ(d.take(), "[interp-pace] in-between frames 1 -> 0 (rendering fell behind; back after 3 s calm)\n");
  EXPECT_EQ(d.pacer.level(), 0);

  EXPECT_EQ(d.frames(89, 2, false), 0);
  EXPECT_EQ(d.frame(2, false), 1);
  EXPECT_EQ(d.take(), "[interp-pace] in-between frames 0 -> 1\n");
  EXPECT_EQ(d.frames(89, 2, false), 1);
  EXPECT_EQ(d.frame(2, false), 2);
  EXPECT_EQ(d.take(), "[interp-pace] in-between frames 1 -> 2\n");

  d.why = "a drawable came late";
  EXPECT_EQ(d.frames(3, 2, true), 1);
  EXPECT_EQ(d.take(), "[interp-pace] in-between frames 2 -> 1 (a drawable came late; back after 6 s calm)\n");
  // Scattered overloads, two in any eight frames, do not count as overloaded.
  for (int i = 0; i < 180; ++i) d.frame(2, i % 4 == 0);
  EXPECT_EQ(d.take(), "[interp-pace] in-between frames 1 -> 2\n");
}

TEST(Pacing, ChangedStepCountRestartsPacing) {
  Drive d(1, 4);
  d.frame(3, false);
  EXPECT_EQ(d.frames(3, 3, true), 1);
  d.take();
  EXPECT_EQ(d.frame(5, true), 5);
  EXPECT_EQ(d.pacer.level(), 5);
  EXPECT_EQ(d.take(), "");
}

TEST(Pacing, SlowGameDropsFramesOnTwoSlowMedians) {
  Drive d(-1, 4);
  d.frame(3, false);
  d.take();
  // 50 ms a frame: the ring is full after 60 intervals, the medians of the checks at 60 and 90 intervals are
  // slow, and three slow frames later the allowance drops.
  EXPECT_EQ(d.frames(91, 3, false, 50 * kMs), 3);
  EXPECT_EQ(d.take(), "");
  EXPECT_EQ(d.frame(3, false, 50 * kMs), 1);
  EXPECT_EQ(d.take(),
            "[interp-pace] in-between frames 3 -> 1 (the game ran below full speed, 20.0 game frames a second; back "
            "after 3 s calm)\n");
  EXPECT_DOUBLE_EQ(d.pacer.median_ms(), 50.0);

  Drive spare(-1, 12);  // with threads to spare a slow game keeps its frames
  spare.frame(3, false);
  EXPECT_EQ(spare.frames(200, 3, false, 50 * kMs), 3);
  Drive off(0, 4);
  off.frame(3, false);
  EXPECT_EQ(off.frames(200, 3, false, 50 * kMs), 3);
}

TEST(Pacing, MedianAtTheLimitAndPausesAreNotSlow) {
  Drive d(-1, 4);
  d.frame(3, false);
  EXPECT_EQ(d.frames(300, 3, false, 35500000), 3);
  EXPECT_DOUBLE_EQ(d.pacer.median_ms(), 35.5);
  // Pauses of 150 ms or more stay out of the ring, so the median keeps to the regular frames.
  Drive paused(-1, 4);
  paused.frame(3, false);
  for (int i = 0; i < 300; ++i) paused.frame(3, false, i % 2 == 0 ? 150 * kMs : 20 * kMs);
  EXPECT_EQ(paused.pacer.level(), 3);
  EXPECT_DOUBLE_EQ(paused.pacer.median_ms(), 20.0);
}

}  // namespace
