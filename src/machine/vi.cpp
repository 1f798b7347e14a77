/*
 * Keeps the beam as a line number plus the cycle at which that line began, and takes line length
 * and count from the format bits the guest wrote. gcn_vi_init sets the starting cycle; gcn_vi_tick
 * then steps whole lines, sets status bits in the register array and calls the field callback.
 * Guest writes can clear those bits. Ticks and writes both report through update_interrupt, so one
 * cause stands for all four display interrupts.
 */
#include "machine/vi.hpp"

#include "machine/machine.hpp"
#include "machine/pi.hpp"

namespace {

u32 reg32(const GcnViState* vi, u32 offset) {
  return (u32{vi->registers[offset / 2]} << 16) | vi->registers[offset / 2 + 1];
}

bool any_interrupt_raised(const GcnViState* vi) {
  for (u32 i = 0; i < kViDisplayInterrupts; ++i) {
    const u32 value = reg32(vi, kViDisplayInterrupt0 + 4 * i);
    if ((value & kViInterruptStatus) && (value & kViInterruptEnable)) return true;
  }
  return false;
}

void update_interrupt(WiiMachine* machine) {
  gcn_pi_set_interrupt(machine, kPiCauseVi, any_interrupt_raised(&machine->vi));
}

bool pal(const GcnViState* vi) { return ((vi->registers[kViDisplayConfig / 2] >> kViFormatShift) & 3) == 1; }

}  // namespace

u64 gcn_vi_cycles_per_line(const GcnViState* vi) { return pal(vi) ? kViPalCyclesPerLine : kViNtscCyclesPerLine; }
u32 gcn_vi_lines_per_frame(const GcnViState* vi) { return pal(vi) ? kViPalLinesPerFrame : kViNtscLinesPerFrame; }
// Half a frame, hence the 2 in the divisor. PAL has 46656 * 625 = 29,160,000 cycles per frame,
// which at 729 MHz makes 20,000,000 ns per field.
u64 gcn_vi_field_ns(const GcnViState* vi) {
  return gcn_vi_cycles_per_line(vi) * gcn_vi_lines_per_frame(vi) * 1'000'000'000 / (2 * kGcnCpuHz);
}

// Resets the registers and the beam but carries the field callback and its context over.
void gcn_vi_init(GcnViState* vi, u64 now) {
  auto field_end = vi->field_end;
  auto context = vi->field_end_context;
  *vi = GcnViState{};
  vi->field_end = field_end;
  vi->field_end_context = context;
  vi->line_start_cycle = now;
}

u16 gcn_vi_read(WiiMachine* machine, u32 offset) {
  GcnViState* vi = &machine->vi;
  if (offset >= kViRegisterBytes) return 0;
  if (offset == kViBeamVertical) return static_cast<u16>(vi->line);
  if (offset == kViBeamHorizontal) {
    const u64 into_line = machine->cpu ? machine->cpu->cycles - vi->line_start_cycle : 0;
    return static_cast<u16>(1 + into_line * 858 / gcn_vi_cycles_per_line(vi));
  }
  return vi->registers[offset / 2];
}

void gcn_vi_write(WiiMachine* machine, u32 offset, u16 value) {
  GcnViState* vi = &machine->vi;
  if (offset >= kViRegisterBytes || offset == kViBeamVertical || offset == kViBeamHorizontal) return;
  const bool interrupt_high_half =
      offset >= kViDisplayInterrupt0 && offset < kViDisplayInterrupt0 + 4 * kViDisplayInterrupts && offset % 4 == 0;
  if (interrupt_high_half) {
    // The status bit is only ever cleared by the guest.
    const u16 status = static_cast<u16>(kViInterruptStatus >> 16);
    // The bit survives only if it was set and the guest writes 1: over 0x9000, writing 0x1064
    // stores 0x1064, while writing 0x9064 keeps the status.
    const u16 kept = vi->registers[offset / 2] & value & status;
    vi->registers[offset / 2] = static_cast<u16>((value & ~status) | kept);
    update_interrupt(machine);
    return;
  }
  vi->registers[offset / 2] = value;
}

void gcn_vi_tick(WiiMachine* machine, u64 now) {
  GcnViState* vi = &machine->vi;
  const u64 per_line = gcn_vi_cycles_per_line(vi);
  const u32 lines = gcn_vi_lines_per_frame(vi);
  // The subtraction is unsigned, so `now` must not lie before the line start. A remainder shorter
  // than a line stays for the next call.
  while (now - vi->line_start_cycle >= per_line) {
    vi->line_start_cycle += per_line;
    vi->line = vi->line >= lines ? 1 : vi->line + 1;
    bool raised = false;
    for (u32 i = 0; i < kViDisplayInterrupts; ++i) {
      const u32 offset = kViDisplayInterrupt0 + 4 * i;
      const u32 value = reg32(vi, offset);
      if (!(value & kViInterruptEnable) || ((value >> kViInterruptLineShift) & kViInterruptLineMask) != vi->line) {
        continue;
      }
      vi->registers[offset / 2] |= static_cast<u16>(kViInterruptStatus >> 16);
      raised = true;
    }
    if (raised) update_interrupt(machine);
    const bool field_ended = vi->line == 1 || vi->line == lines / 2 + 1;
    if (field_ended) {
      ++vi->fields;
      if (vi->field_end) vi->field_end(vi->field_end_context, machine);
    }
  }
}

u64 gcn_vi_deadline(const GcnViState* vi) { return vi->line_start_cycle + gcn_vi_cycles_per_line(vi); }

u32 gcn_vi_xfb_address(const GcnViState* vi) {
  const u32 value = reg32(vi, kViTopFieldLeft);
  const u32 address = value & 0x00FFFFFF;
  // With the flag, 0x10080000 gives 0x080000 << 5 = 0x01000000.
  return (value & kViFrameBufferShifted) ? (address << 5) & 0x1FFFFFFF : address;
}
