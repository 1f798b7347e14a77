/*
 * Turns the arrival of a frame into a Plan: when it is due and how many generated images go before
 * it. plan_frame updates the stored times, decides whether the frame continues the previous run,
 * and passes on to one of two planners by refresh rate. Above the grid rate the due times stay
 * open until place_above_grid fills them in. lastDueNs is only read here, so the caller has to
 * keep it current.
 */
#include "renderer/orlith/frame/scanout_timing.hpp"

#include <algorithm>
#include <cmath>

namespace orlith::gfx::scanout {

namespace {

constexpr std::int64_t kMaxLeadPeriodNs = 39'500'000;
constexpr std::int64_t kMinGeneratingPeriodNs = 11'000'000;
constexpr double kMaxAccumulator = 12;
constexpr double kMinAccumulator = -2;

void plan_on_grid(Timing& timing, Plan& plan, std::int64_t ready, std::int64_t period, bool sameSize,
                  bool realQueuedAtLastDue) {
  const std::int64_t r = plan.refreshNs;
  // At 60 Hz a 33.3 ms period gives 33.3 - 12.5 = 20.8 ms of lead; for shorter periods the floor
  // of 5/4 refresh holds.
  const std::int64_t lead = std::max(std::min(period, kMaxLeadPeriodNs) - 3 * r / 4, 5 * r / 4);
  const std::int64_t target = ready + lead;
  std::int64_t n = 0;
  if (!plan.continuous) {
    plan.due = target;
  } else {
    // Rounds to the nearest refresh. At 60 Hz a target 33.3 ms after the last due time gives k =
    // 2, so with equal sizes one image is generated, due one refresh before the real one.
    std::int64_t k = (target - timing.lastDueNs + r / 2) / r;
    if (k <= 0 && realQueuedAtLastDue) {
      plan.replacesQueuedReal = true;
      plan.due = timing.lastDueNs;
    } else {
      k = std::max<std::int64_t>(k, 1);
      plan.due = timing.lastDueNs + k * r;
      n = sameSize ? std::min<std::int64_t>(k - 1, kMaxGenerated) : 0;
    }
  }
  plan.phases = static_cast<std::uint32_t>(n);
  plan.first = plan.due - n * r;
  plan.skipped = static_cast<std::uint32_t>(std::clamp<std::int64_t>((ready - plan.first) / r, 0, n));
  plan.generated = plan.phases - plan.skipped;
}

void plan_above_grid(Timing& timing, Plan& plan, std::int64_t elapsed, std::int64_t delta, bool deltaValid,
                     std::uint32_t rate, std::int64_t period, bool sameSize) {
  std::uint32_t n = 0;
  if (!plan.continuous) {
    timing.accumulator = 0;
  } else {
    const std::int64_t d = deltaValid ? delta : elapsed;
    // The 1 taken off is the real image's own refresh. At 144 Hz and 33.3 ms, 4.8 - 1 = 3.8 rounds
    // to 4 images and leaves -0.2 in the accumulator, so a later frame gets 3 and the average
    // holds.
    const double x = static_cast<double>(rate) * static_cast<double>(d) / 1e9 + timing.accumulator - 1;
    if (x < kMinAccumulator) {
      timing.accumulator = kMinAccumulator;
    } else {
      timing.accumulator = std::min(x, kMaxAccumulator);
      const double rounded = timing.accumulator + (deltaValid ? 0.5 : 0.0);
      n = static_cast<std::uint32_t>(std::floor(std::min(std::max(rounded, 0.0), double{kMaxGenerated})));
    }
  }
  if (period >= kMinGeneratingPeriodNs && period <= kMaxLeadPeriodNs && sameSize && n > 0) {
    timing.accumulator -= n;
    plan.phases = n;
    plan.skipped = 0;
    plan.generated = n;
  } else {
    plan.presentAtOnce = true;
  }
}

}  // namespace

Plan plan_frame(Timing& timing, std::int64_t ready, std::uint64_t scanoutNs, std::uint32_t rateHz,
                std::int64_t gameFramePeriodNs, bool sameSize, bool realQueuedAtLastDue) {
  Plan plan;
  plan.refreshNs = kSecondNs / rateHz;
  const std::int64_t elapsed = ready - timing.previousReadyNs;
  timing.previousReadyNs = ready;
  // The times are unsigned, so one that did not advance must give 0 and not a wrapped difference;
  // the arrival interval is used instead.
  const std::int64_t delta =
      scanoutNs > timing.previousScanoutNs ? static_cast<std::int64_t>(scanoutNs - timing.previousScanoutNs) : 0;
  const bool delta_valid = timing.previousScanoutNs != 0 && delta > 0 && delta < kTimingGapNs;
  timing.previousScanoutNs = scanoutNs;
  plan.continuous = timing.hasPrevious && elapsed < kTimingGapNs && rateHz == timing.previousRate;
  if (rateHz <= kGridRateHz) {
    plan_on_grid(timing, plan, ready, gameFramePeriodNs, sameSize, realQueuedAtLastDue);
  } else {
    plan_above_grid(timing, plan, elapsed, delta, delta_valid, rateHz, gameFramePeriodNs, sameSize);
  }
  timing.hasPrevious = true;
  timing.previousRate = rateHz;
  return plan;
}

void place_above_grid(const Timing& timing, Plan& plan, std::int64_t now) {
  const std::int64_t r = plan.refreshNs;
  plan.first = now;
  // Continues the grid if its next refresh is not yet past, but at most one refresh from now. With
  // 8.3 ms refreshes and a last due time 5 ms ago, phase 0 falls 3.3 ms from now.
  if (timing.lastDueNs != 0 && timing.lastDueNs + r >= now) plan.first = std::min(now, timing.lastDueNs) + r;
  plan.due = plan.first + std::int64_t{plan.phases} * r;
}

}  // namespace orlith::gfx::scanout
