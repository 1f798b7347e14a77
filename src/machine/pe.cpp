/*
 * Keeps the pixel engine's registers and turns token and finish events into processor interrupts.
 * The GX stream raises events, the guest acknowledges and enables them, and both paths recompute
 * the two cause lines from one interrupt word.
 */
#include "machine/pe.hpp"

#include "machine/machine.hpp"

namespace {

void update_interrupts(WiiMachine* machine) {
  const u16 state = machine->pe.interrupt;
  // An event raised while its enable is off stays latched, and asserts its cause as soon as the
  // guest turns the enable on.
  gcn_pi_set_interrupt(machine, kPiCausePeToken, (state & kPeTokenRaised) && (state & kPeTokenEnable));
  gcn_pi_set_interrupt(machine, kPiCausePeFinish, (state & kPeFinishRaised) && (state & kPeFinishEnable));
}

}  // namespace

u16 gcn_pe_read(WiiMachine* machine, u32 offset) {
  if (offset >= kPeRegisterBytes) return 0;
  if (offset == kPeInterrupt) return machine->pe.interrupt;
  if (offset == kPeToken) return machine->pe.token;
  return machine->pe.registers[offset / 2];
}

void gcn_pe_write(WiiMachine* machine, u32 offset, u16 value) {
  GcnPeState& pe = machine->pe;
  if (offset >= kPeRegisterBytes || offset == kPeToken) return;
  if (offset == kPeInterrupt) {
    // A 1 clears a raised bit, while the enables are simply replaced: with 0x0F held, writing 0x07
    // drops the token event and leaves 0x0B.
    const u16 raised = pe.interrupt & (kPeTokenRaised | kPeFinishRaised) & ~value;
    pe.interrupt = static_cast<u16>(raised | (value & (kPeTokenEnable | kPeFinishEnable)));
    update_interrupts(machine);
    return;
  }
  pe.registers[offset / 2] = value;
}

void gcn_pe_bp_write(WiiMachine* machine, u32 bp_register, u32 value) {
  GcnPeState& pe = machine->pe;
  if (bp_register == kBpDrawDone && value == kBpDrawDoneFinish) {
    pe.interrupt |= kPeFinishRaised;
    ++pe.finishes;
  } else if (bp_register == kBpToken || bp_register == kBpTokenInterrupt) {
    pe.token = static_cast<u16>(value);
    if (bp_register == kBpTokenInterrupt) {
      pe.interrupt |= kPeTokenRaised;
      ++pe.tokens;
    }
  } else {
    return;
  }
  update_interrupts(machine);
}
