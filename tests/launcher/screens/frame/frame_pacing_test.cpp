// The idle frame schedule, stepped on times of the test's own.
#include "launcher/screens/frame/frame_pacing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sablon::launcher::FramePacing;

constexpr u64 kMs = 1'000'000;
constexpr u64 kPeriod = FramePacing::kPeriodNs;

// The times at which the waits of `frames` idle frames end, when each frame takes `work` between its wait
// and the next and each wait wakes `late` after its timeout.
std::vector<u64> wakes(int frames, u64 work, u64 late) {
  FramePacing pacing;
  std::vector<u64> ended;
  u64 now = 1000 * kMs;
  for (int i = 0; i < frames; ++i) {
    now += static_cast<u64>(pacing.wait_ms(now)) * kMs + late;
    pacing.woke(now);
    ended.push_back(now);
    now += work;
  }
  return ended;
}

TEST(FramePacing, AnIdleWindowKeepsSixtyFramesASecondWhateverItsWaitsOversleep) {
  struct Case {
    u64 work, late, period;
  };
  // Drawing and swapping from nothing to 15 ms a frame; waits waking on time or up to 0.9 ms late (the
  // timeout is whole milliseconds, and a busy machine wakes a thread late). A frame of (almost) no work
  // waits the longest wait, 16 ms, and is drawn a little sooner.
  for (const Case c :
       {Case{0, 0, 16 * kMs}, Case{300'000, 0, 16'300'000}, Case{2 * kMs, 0, kPeriod}, Case{2 * kMs, 900'000, kPeriod},
        Case{7'300'000, 400'000, kPeriod}, Case{15 * kMs, 900'000, kPeriod}}) {
    SCOPED_TRACE(std::to_string(c.work) + " ns of work, " + std::to_string(c.late) + " ns late");
    const std::vector<u64> ended = wakes(601, c.work, c.late);
    // 600 frames after the first take 600 periods, to within a wait's rounding and lateness.
    const u64 span = ended.back() - ended.front();
    EXPECT_GE(span, 600 * c.period - 2 * kMs);
    EXPECT_LE(span, 600 * c.period + 2 * kMs);
    for (std::size_t i = 1; i < ended.size(); ++i)
      ASSERT_LE(ended[i] - ended[i - 1], kPeriod + 2 * kMs) << "frame " << i;
  }
}

TEST(FramePacing, WaitsAreWholeMillisecondsOfAtMostSixteen) {
  FramePacing pacing;
  EXPECT_EQ(pacing.wait_ms(5 * kMs), 16) << "the first frame";
  pacing.woke(10 * kMs);
  EXPECT_EQ(pacing.deadline(), 10 * kMs + kPeriod);
  EXPECT_EQ(pacing.wait_ms(10 * kMs), 16) << "16.7 ms away, never more than 16";
  EXPECT_EQ(pacing.wait_ms(10 * kMs + 6 * kMs), 11) << "10.7 ms rounds up";
  EXPECT_EQ(pacing.wait_ms(pacing.deadline() - 1), 1);
  EXPECT_EQ(pacing.wait_ms(pacing.deadline()), 0);
  EXPECT_EQ(pacing.wait_ms(pacing.deadline() + 5 * kMs), 0) << "a late frame does not wait";
}

TEST(FramePacing, ALateFrameIsMadeUpOnceAndOneFurtherBehindStartsAgain) {
  FramePacing pacing;
  pacing.woke(0);
  const u64 deadline = pacing.deadline();
  // Woken 4 ms after the deadline: the next deadline stays on the schedule, so the next wait is shorter.
  pacing.woke(deadline + 4 * kMs);
  EXPECT_EQ(pacing.deadline(), deadline + kPeriod);
  // A swap that took 40 ms: more than a period behind, the schedule starts again from the wake.
  const u64 behind = pacing.deadline() + kPeriod + 23 * kMs;
  pacing.woke(behind);
  EXPECT_EQ(pacing.deadline(), behind + kPeriod);
  // An event ending the wait early starts the schedule from it too, so the next wait is never longer.
  const u64 early = pacing.deadline() - 9 * kMs;
  pacing.woke(early);
  EXPECT_EQ(pacing.deadline(), early + kPeriod);
  EXPECT_EQ(pacing.wait_ms(early), 16);
}

}  // namespace
