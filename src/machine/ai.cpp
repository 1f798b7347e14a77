/*
 * Keeps the streaming sample counter without stepping it: the state holds a count and the cycle at
 * which it was true, and the present count is worked out from the cycles since then. The tick
 * raises the interrupt once when the count reaches the target, and the deadline names the cycle by
 * which that tick is due. Writing the control, counter or timing register arms it again.
 */
#include "machine/ai.hpp"

#include "machine/machine.hpp"

namespace {

u32 stream_rate(const GcnAiState& ai) { return ai.control & kAiStream32k ? 32000 : 48000; }

u32 counter_at(const GcnAiState& ai, u64 now) {
  // While play is off the base itself is the count. Otherwise the division drops the unfinished
  // sample, and `now` must not lie before counter_cycle, or the unsigned difference wraps.
  if (!(ai.control & kAiPlay)) return ai.counter_base;
  return ai.counter_base + static_cast<u32>((now - ai.counter_cycle) * stream_rate(ai) / kGcnCpuHz);
}

void rebase(GcnAiState& ai, u64 now) {
  ai.counter_base = counter_at(ai, now);
  ai.counter_cycle = now;
}

void update_interrupt(WiiMachine* machine) {
  const u32 c = machine->ai.control;
  gcn_pi_set_interrupt(machine, kPiCauseAi, (c & kAiInterrupt) && (c & kAiInterruptMask));
}

}  // namespace

u32 gcn_ai_dma_rate(const GcnAiState* ai) { return ai->control & kAiDma48k ? 48000 : 32000; }

u32 gcn_ai_read(WiiMachine* machine, u32 offset) {
  const GcnAiState& ai = machine->ai;
  switch (offset) {
    case kAiControl: return ai.control;
    case kAiVolume: return ai.volume;
    case kAiSampleCounter: return counter_at(ai, machine->cpu->cycles);
    case kAiInterruptTiming: return ai.interrupt_timing;
    default: return 0;
  }
}

void gcn_ai_write(WiiMachine* machine, u32 offset, u32 value) {
  GcnAiState& ai = machine->ai;
  const u64 now = machine->cpu->cycles;
  switch (offset) {
    case kAiControl: {
      // Must run before control changes, so the cycles already past are counted at the old rate
      // and play state.
      rebase(ai, now);
      // Writing 1 clears a pending interrupt and writing 0 keeps it; the write itself can never
      // set one.
      const u32 kept_interrupt = ai.control & kAiInterrupt & ~value;
      ai.control = (value & ~(kAiInterrupt | kAiCounterReset)) | kept_interrupt;
      if (value & kAiCounterReset) ai.counter_base = 0;
      ai.interrupt_fired = false;
      update_interrupt(machine);
      break;
    }
    case kAiVolume: ai.volume = value; break;
    case kAiSampleCounter:
      ai.counter_base = value;
      ai.counter_cycle = now;
      ai.interrupt_fired = false;
      break;
    case kAiInterruptTiming:
      ai.interrupt_timing = value;
      ai.interrupt_fired = false;
      break;
    default: break;
  }
}

void gcn_ai_tick(WiiMachine* machine, u64 now) {
  GcnAiState& ai = machine->ai;
  if (!(ai.control & kAiPlay) || ai.interrupt_fired || counter_at(ai, now) < ai.interrupt_timing) return;
  ai.interrupt_fired = true;
  ai.control |= kAiInterrupt;
  update_interrupt(machine);
}

u64 gcn_ai_deadline(const WiiMachine* machine, u64 now) {
  const GcnAiState& ai = machine->ai;
  if (!(ai.control & kAiPlay) || ai.interrupt_fired) return ~u64{0};
  const u32 count = counter_at(ai, now);
  if (count >= ai.interrupt_timing) return now + 1;
  // The first cycle at which the counter reaches the target.
  const u64 samples = u64{ai.interrupt_timing} - ai.counter_base;
  const u32 rate = stream_rate(ai);
  // Rounds up, because the counter rounds down: one cycle earlier it would still read one short.
  return ai.counter_cycle + (samples * kGcnCpuHz + rate - 1) / rate;
}
