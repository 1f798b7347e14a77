// The session's optional diagnostics, each switched on at `start` by an environment variable: cost
// profiling of the entry points (MORVIK_GX_PROFILE), the present trace written out at `stop`, and a
// frame-times file with one line per present (MORVIK_FRAME_TIMES). Switched off they cost one test.
#pragma once

#include <array>
#include <cstdio>

#include "base/types.hpp"
#include "platform/clock.hpp"

namespace morvik::session::diagnostics {

struct Cost {
  u64 calls = 0;
  u64 wall_ns = 0;
  u64 cycles = 0;  // the thread's CPU nanoseconds on this system
};

enum CostKind : u32 { kFifoCost, kDrawCost, kCopyCost, kPresentCost, kStatusCost, kOwnerEffectCost, kCostKinds };
inline constexpr std::array<const char*, kCostKinds> kCostLabels = {"fifo-inclusive", "draw",   "copy",
                                                                    "present",        "status", "owner-effect"};

struct Profile {
  bool on = false;
  u64 last_report_ns = 0;
  std::array<Cost, kCostKinds> costs{};
};

Profile& profile();

// Measures one call while profiling is on; inert otherwise.
class Measure {
 public:
  explicit Measure(CostKind kind);
  ~Measure();
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;

 private:
  Cost* cost_ = nullptr;
  u64 start_ns_ = 0;
  u64 start_cycles_ = 0;
};

// At `start`: reads MORVIK_GX_PROFILE, zeroes the costs and notes the time of the last report.
void start_profile();
// "[native-gx-costs] ..." on standard error; remembers when (`now_ns` on the monotonic clock).
void profile_report(u64 now_ns = sablon::platform::monotonic_ns());
// `status`: a report once more than five seconds passed since the last one.
void profile_report_if_due(u64 now_ns = sablon::platform::monotonic_ns());
// `stop`: the report and one "[native-gx-cost]" line per counter.
void profile_stop_lines();

// The frame-times file: opened at `start` when MORVIK_FRAME_TIMES names a file that does not exist yet
// (throws "Could not create new frame-time evidence" or "Could not buffer frame-time evidence").
void open_frame_times();
bool frame_times_open();
// One line per present.
void frame_times_line(u64 presents, u64 present_ns, u64 readback_ns);
void close_frame_times();

}  // namespace morvik::session::diagnostics
