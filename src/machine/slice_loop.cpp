#include "machine/slice_loop.hpp"

#include <algorithm>

#include "machine/machine.hpp"
#include "runtime/cpu_state.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/exceptions.hpp"

namespace sablon::machine {

RunEnd run_slices(WiiMachine* machine, const SliceLimits& limits, const SliceHooks& hooks) {
  CPUState* cpu = machine->cpu;
  for (;;) {
    if (cpu->halt) return RunEnd::kHalt;
    if (cpu->cycles >= limits.max_cycles) return RunEnd::kCycleLimit;
    if (cpu->pc == limits.stop_pc) return RunEnd::kStopPc;
    const u64 now = cpu->cycles;
    u64 deadline = std::min(domains_deadline(machine, now), limits.max_cycles);
    if (hooks.next_event) deadline = std::min(deadline, std::max(hooks.next_event(hooks.context), now + 1));
    cpu->deadline = deadline;
    // Exceptions are taken when raised; the pending word only ends the slice, so it is cleared here.
    gcn_check_interrupts(cpu);
    cpu->pending_exceptions = 0;
    gcn_update_stop_at(cpu);
    const GcnRunEnd end = gcn_run(cpu, limits.stop_pc);
    if (!domains_service(machine, cpu->cycles)) {
      gcn_request_halt(cpu);  // a failed device ends the run as a stop request does
      return RunEnd::kDomainFailed;
    }
    if (end == GcnRunEnd::kStopPc) return RunEnd::kStopPc;
    if (hooks.after_tick) {
      if (const auto ended = hooks.after_tick(hooks.context, machine)) return *ended;
    }
    // A dozing processor runs no instructions: guest time goes from one device event to the next until
    // an interrupt wakes it (taking the interrupt clears the doze bit).
    while ((cpu->msr & kMsrPow) && !cpu->halt) {
      gcn_check_interrupts(cpu);
      cpu->pending_exceptions = 0;
      gcn_update_stop_at(cpu);
      if (!(cpu->msr & kMsrPow)) break;
      if (cpu->cycles >= limits.max_cycles) return RunEnd::kCycleLimit;
      u64 next = std::min(domains_deadline(machine, cpu->cycles), limits.max_cycles);
      if (hooks.next_event) next = std::min(next, hooks.next_event(hooks.context));
      cpu->cycles = std::max(next, cpu->cycles + 1);
      if (!domains_service(machine, cpu->cycles)) {
        gcn_request_halt(cpu);
        return RunEnd::kDomainFailed;
      }
      if (hooks.after_tick) {
        if (const auto ended = hooks.after_tick(hooks.context, machine)) return *ended;
      }
    }
  }
}

const char* run_end_name(RunEnd end) {
  switch (end) {
    case RunEnd::kStopPc: return "stop-pc";
    case RunEnd::kCycleLimit: return "cycle-limit";
    case RunEnd::kHalt: return "halt";
    case RunEnd::kDomainFailed: return "device-failure";
    case RunEnd::kHandOff: return "hand-off";
    case RunEnd::kWindowClosed: return "window-closed";
    case RunEnd::kRendererFailed: return "renderer-failed";
    case RunEnd::kInterrupted: return "interrupted";
  }
  return "unknown";
}

}  // namespace sablon::machine
