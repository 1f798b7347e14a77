// The main loop of a title run. Each turn computes the slice deadline (the earliest device-domain
// deadline or the cycle limit), delivers a waiting interrupt, runs guest code until the deadline, a stop
// request, an exception or the stop address, and then services the timing domains that fell due.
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

// Called after each service of the timing domains; a value ends the run with that reason.
using AfterTick = std::optional<RunEnd> (*)(void* context, WiiMachine* machine);

RunEnd run_slices(WiiMachine* machine, const SliceLimits& limits, AfterTick after_tick, void* context);

const char* run_end_name(RunEnd end);

}  // namespace sablon::machine
