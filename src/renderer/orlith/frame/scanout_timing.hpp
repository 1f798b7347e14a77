// The timing of scanout frames on the display's refresh grid: when a ready-made frame image is due, and how
// many images are generated for the refreshes since the previous one. Up to 60 Hz each frame is placed a lead
// ahead of its arrival on the grid of the last due time; above 60 Hz an accumulator of missed refreshes,
// driven by the scanout times, decides the count.
#pragma once

#include <cstdint>

namespace orlith::gfx::scanout {

inline constexpr std::int64_t kSecondNs = 1'000'000'000;
inline constexpr std::int64_t kTimingGapNs = 70'000'000;  // a longer pause starts the timing again
inline constexpr std::uint32_t kMaxGenerated = 11;
inline constexpr std::uint32_t kGridRateHz = 60;

struct Timing {
  bool hasPrevious = false;
  std::uint32_t previousRate = 0;
  double accumulator = 0;
  std::uint64_t previousScanoutNs = 0;
  std::int64_t previousReadyNs = 0;
  std::int64_t lastDueNs = 0;  // 0: none
};

struct Plan {
  std::int64_t refreshNs = 0;  // R
  bool continuous = false;
  // The queued real image due at the last due time is never shown: the new frame takes its slot.
  bool replacesQueuedReal = false;
  // Above 60 Hz with nothing to generate: the frame is presented at once.
  bool presentAtOnce = false;
  std::int64_t due = 0;         // up to 60 Hz; above, set by place_above_grid after submission
  std::int64_t first = 0;       // due time of phase 0
  std::uint32_t phases = 0;     // N, the refreshes between the previous image and this one
  std::uint32_t skipped = 0;    // phases whose refresh has already passed
  std::uint32_t generated = 0;  // M = N - skipped
};

// Steps the timing for a frame that arrived at ready. sameSize: the previous image has this one's size.
// realQueuedAtLastDue: the last queued present is a real image due exactly at the last due time.
Plan plan_frame(Timing& timing, std::int64_t ready, std::uint64_t scanoutNs, std::uint32_t rateHz,
                std::int64_t gameFramePeriodNs, bool sameSize, bool realQueuedAtLastDue);

// Above 60 Hz: places phase 0 and the real image after the frame was submitted at now.
void place_above_grid(const Timing& timing, Plan& plan, std::int64_t now);

}  // namespace orlith::gfx::scanout
