#include "renderer/orlith/frame/scanout_timing.hpp"

#include <gtest/gtest.h>

namespace {

namespace scanout = orlith::gfx::scanout;

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t k60HzRefresh = 16'666'666;

// A second frame that continues a first one placed at due time first_due.
scanout::Plan second_frame(std::uint32_t rate, std::int64_t period, std::int64_t gap, std::int64_t first_due,
                           bool real_queued = false) {
  scanout::Timing timing;
  scanout::plan_frame(timing, 1000 * kMs, 0, rate, period, false, false);
  timing.lastDueNs = first_due;
  return scanout::plan_frame(timing, 1000 * kMs + gap, 0, rate, period, true, real_queued);
}

TEST(ScanoutTiming, FramesUpToSixtyHertzArePlacedALeadAheadOnTheRefreshGrid) {
  scanout::Timing timing;
  const scanout::Plan first = scanout::plan_frame(timing, 1000 * kMs, 0, 60, 33'333'333, false, false);
  EXPECT_FALSE(first.continuous);
  EXPECT_EQ(first.refreshNs, k60HzRefresh);
  // lead = period - 3R/4 = 33,333,333 - 12,499,999
  EXPECT_EQ(first.due, 1000 * kMs + 20'833'334);
  EXPECT_EQ(first.generated, 0u);

  // Frames every 33.3 ms: each is due two refreshes after the last, with one image for the refresh between.
  const scanout::Plan next = second_frame(60, 33'333'333, 33'333'333, first.due);
  EXPECT_TRUE(next.continuous);
  EXPECT_EQ(next.due, first.due + 2 * k60HzRefresh);
  EXPECT_EQ(next.first, first.due + k60HzRefresh);
  EXPECT_EQ(next.phases, 1u);
  EXPECT_EQ(next.skipped, 0u);
  EXPECT_EQ(next.generated, 1u);

  // At the display's own rate the lead is 5R/4 and a frame is due one refresh after the last.
  const std::int64_t lead = 5 * k60HzRefresh / 4;
  EXPECT_EQ(lead, 20'833'332);
  const scanout::Plan even = second_frame(60, k60HzRefresh, k60HzRefresh, 1000 * kMs + lead);
  EXPECT_EQ(even.due, 1000 * kMs + lead + k60HzRefresh);
  EXPECT_EQ(even.generated, 0u);
}

TEST(ScanoutTiming, AFrameWithNoRefreshLeftTakesTheSlotOfTheQueuedRealImage) {
  const std::int64_t first_due = 1000 * kMs + 20'833'332;
  const scanout::Plan replacing = second_frame(60, k60HzRefresh, 1 * kMs, first_due, true);
  EXPECT_TRUE(replacing.replacesQueuedReal);
  EXPECT_EQ(replacing.due, first_due);
  EXPECT_EQ(replacing.phases, 0u);
  // Without such an image queued the frame goes one refresh later.
  const scanout::Plan behind = second_frame(60, k60HzRefresh, 1 * kMs, first_due, false);
  EXPECT_FALSE(behind.replacesQueuedReal);
  EXPECT_EQ(behind.due, first_due + k60HzRefresh);
}

TEST(ScanoutTiming, PausesAndRateChangesStartTheTimingAgain) {
  for (const auto& [gap, rate] : {std::pair{70 * kMs, 60u}, {30 * kMs, 50u}}) {
    scanout::Timing timing;
    scanout::plan_frame(timing, 1000 * kMs, 0, 60, 33'333'333, false, false);
    timing.lastDueNs = 1020 * kMs;
    const scanout::Plan plan = scanout::plan_frame(timing, 1000 * kMs + gap, 0, rate, 33'333'333, true, false);
    EXPECT_FALSE(plan.continuous) << gap << " " << rate;
    EXPECT_EQ(plan.generated, 0u);
  }
}

TEST(ScanoutTiming, AboveSixtyHertzTheScanoutTimesDriveTheGeneratedCount) {
  scanout::Timing timing;
  const scanout::Plan first = scanout::plan_frame(timing, 1000 * kMs, 500 * kMs, 120, 25 * kMs, false, false);
  EXPECT_TRUE(first.presentAtOnce) << "nothing to generate before a previous frame";
  // A scanout delta of 25 ms at 120 Hz: x = 3 - 1 = 2, N = floor(2.5) = 2, and the accumulator returns to 0.
  const scanout::Plan plan = scanout::plan_frame(timing, 1025 * kMs, 525 * kMs, 120, 25 * kMs, true, false);
  EXPECT_FALSE(plan.presentAtOnce);
  EXPECT_EQ(plan.phases, 2u);
  EXPECT_EQ(plan.generated, 2u);
  EXPECT_DOUBLE_EQ(timing.accumulator, 0.0);

  // Placed after submission: one refresh after the last due time (or now) while that is recent, else now.
  constexpr std::int64_t k120HzRefresh = 8'333'333;
  scanout::Plan placed = plan;
  timing.lastDueNs = 1030 * kMs;
  scanout::place_above_grid(timing, placed, 1026 * kMs);
  EXPECT_EQ(placed.first, 1026 * kMs + k120HzRefresh);
  EXPECT_EQ(placed.due, placed.first + 2 * k120HzRefresh);
  timing.lastDueNs = 1010 * kMs;
  scanout::place_above_grid(timing, placed, 1026 * kMs);
  EXPECT_EQ(placed.first, 1026 * kMs);

  // A game frame period outside 11 to 39.5 ms generates nothing: the frame is shown at once.
  const scanout::Plan slow = scanout::plan_frame(timing, 1050 * kMs, 550 * kMs, 120, 45 * kMs, true, false);
  EXPECT_TRUE(slow.presentAtOnce);
  EXPECT_EQ(slow.generated, 0u);
}

}  // namespace
