// The process-global state of frame interpolation shared by its own units. Callers outside the module use
// the functions of frame_interp.hpp instead.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "renderer/gxcore/interpolation/settings.hpp"

namespace orlith::gfx::frame_interp {

// Per-game-frame counters, in the order of the log lines.
enum class Counter : std::size_t { draws, matched, identical, blended, rejected, fresh, unmatched, moved, positions };
inline constexpr std::size_t kCounterCount = 9;
inline constexpr std::array<const char*, kCounterCount> kCounterNames = {
    "draws", "matched", "identical", "blended", "rejected", "fresh", "unmatched", "moved", "positions"};
// Counters that are also summed into the running totals.
inline constexpr std::array<bool, kCounterCount> kCounterSummed = {true,  true, true,  true, true,
                                                                   false, true, false, false};

using Counts = std::array<std::uint64_t, kCounterCount>;

struct ModuleState {
  bool enabled = false;
  int steps = 1;
  int frameSteps = 1;
  bool frameSkipped = false;
  // Written by the render worker as well as the recording thread: the reason is stored before the flag is
  // raised, so whoever sees the flag also sees its reason.
  std::atomic<bool> overloaded{false};
  std::atomic<const char*> overloadWhy{nullptr};
  std::atomic<bool> cutRequested{false};
  // Set and read by the render worker, read by the native path's encoding on the same thread.
  std::atomic<bool> encodingInterpolated{false};
  bool log = false;
  bool logFrames = false;
  TraceRange trace;
  std::atomic<std::uint64_t> gameFrame{1};
  std::uint64_t framesSeen = 0;
  std::uint64_t framesInterpolated = 0;
  Counts frameCounts{};
  Counts totalCounts{};
  bool lastVerdict = false;
  // Outcome label of the last matched draw.
  const char* outcome = "";
  // Constants index of the last draw found new in view in this game frame, -1 for none.
  std::int64_t newInView = -1;
};

ModuleState& state();

class FrameStore;
class CopyGrid;
FrameStore& frame_store();
CopyGrid& copy_grid();

inline void count(Counter counter) { ++state().frameCounts[static_cast<std::size_t>(counter)]; }

// Takes the overload raised since the last call: its reason, or null when none was raised.
const char* take_overload();

// Whether `frame` lies in the traced range; a first of 0 never matches.
bool in_trace_range(const TraceRange& range, std::uint64_t frame);

}  // namespace orlith::gfx::frame_interp
