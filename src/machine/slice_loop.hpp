// The main loop of a title run. Each turn computes the slice deadline (the earliest of the device-domain
// deadline, the cycle limit and the driver's next host event), delivers a waiting interrupt, runs guest code until the
// deadline, a stop request, an exception or the stop address, and then services the timing domains that fell due.
#pragma once

#include <optional>

#include "base/types.hpp"

struct CPUState;
struct WiiMachine;

namespace sablon::machine {

enum class RunEnd : u8 {
  kStopPc,        // the PC reached the stop address
  kCycleLimit,    // the cycle count reached the limit
  kHalt,          // the processor's stop request was set
  kDomainFailed,  // a timing domain failed (already reported)
  kHandOff,       // the guest asked for another title or for the launcher; the driver decides
  kWindowClosed,  // the renderer's window was closed
  kRendererFailed,
  kInterrupted,  // the host asked the run to end (SIGINT)
};

struct SliceLimits {
  u64 max_cycles;
  u32 stop_pc;  // ~0u: none
};

// The driver's part in the loop, each part optional: `after_tick` runs after each service of the timing
// domains, and a value ends the run with that reason; `next_event` gives the absolute cycle of the next
// scripted host event (~0 for none), at which the slice ends so that `after_tick` sees it on time.
struct SliceHooks {
  std::optional<RunEnd> (*after_tick)(void* context, WiiMachine* machine) = nullptr;
  u64 (*next_event)(void* context) = nullptr;
  void* context = nullptr;
};

RunEnd run_slices(WiiMachine* machine, const SliceLimits& limits, const SliceHooks& hooks);

const char* run_end_name(RunEnd end);

}  // namespace sablon::machine
