/*
 * Gathers device interrupts into one cause word and drives the processor's external interrupt from
 * the causes the mask lets through. A change to either cause or mask recomputes the line, so the
 * two cannot drift apart.
 */
#include "machine/pi.hpp"

#include "machine/machine.hpp"

namespace {

void update_line(WiiMachine* machine) {
  CPUState* cpu = machine->cpu;
  if (!cpu) return;
  const bool line = gcn_pi_line(&machine->pi);
  // Only a rising line ends the slice; while it is already up, further causes leave the deadline
  // alone.
  if (line && !cpu->external_interrupt) {
    // Taken between instructions: the slice ends here and the loop delivers it.
    gcn_set_deadline(cpu, cpu->cycles);
  }
  cpu->external_interrupt = line ? 1 : 0;
}

}  // namespace

bool gcn_pi_line(const GcnPiState* pi) { return (pi->cause.load(std::memory_order_relaxed) & pi->mask) != 0; }

void gcn_pi_set_interrupt(WiiMachine* machine, u32 cause, bool asserted) {
  if (asserted) {
    // The atomic update changes this cause's bits without losing a concurrent change to another.
    machine->pi.cause.fetch_or(cause, std::memory_order_relaxed);
  } else {
    machine->pi.cause.fetch_and(~cause, std::memory_order_relaxed);
  }
  update_line(machine);
}

u32 gcn_pi_read(WiiMachine* machine, u32 offset) {
  GcnPiState& pi = machine->pi;
  switch (offset) {
    case kPiCause: return pi.cause.load(std::memory_order_relaxed) | kPiResetSwitchReleased;
    case kPiMask: return pi.mask;
    case kPiFifoBase: return pi.fifo_base;
    case kPiFifoEnd: return pi.fifo_end;
    case kPiFifoWrite: return pi.fifo_write;
    case kPiReset: return pi.reset;
    default: return 0;
  }
}

void gcn_pi_write(WiiMachine* machine, u32 offset, u32 value) {
  GcnPiState& pi = machine->pi;
  switch (offset) {
    case kPiCause:
      // Only the reset-switch cause is cleared here; the others are cleared at their devices.
      if (value & kPiCauseResetSwitch) gcn_pi_set_interrupt(machine, kPiCauseResetSwitch, false);
      break;
    case kPiMask:
      pi.mask = value & kPiCauseMaskable;
      // Unmasking a cause that is already pending raises the line at once, and masking the last
      // one drops it.
      update_line(machine);
      break;
    case kPiFifoBase: pi.fifo_base = value & kPiFifoAddressMask; break;
    case kPiFifoEnd: pi.fifo_end = value & kPiFifoAddressMask; break;
    // Addresses are kept to 32-byte steps and the wrap flag is preserved: 0x20001234 is stored as
    // 0x20001220.
    case kPiFifoWrite: pi.fifo_write = value & (kPiFifoAddressMask | kPiFifoWrapped); break;
    case kPiReset: pi.reset = value; break;
    default: break;
  }
}
