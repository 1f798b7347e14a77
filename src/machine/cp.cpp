/*
 * Keeps the registers of a ring in guest memory and works out from them when the GPU may take its
 * next chunk. Register writes and linked gather-pipe writes change the state; the status bits and
 * the interrupt line are then derived afresh, and the GPU domain is called in at the current cycle
 * if a chunk is ready. The GPU service takes chunks one by one, which moves the read pointer and
 * lowers the distance.
 */
#include "machine/cp.hpp"

#include <cstdio>

#include "machine/machine.hpp"

namespace {

// Both halves of a register lead to one field, because the low two offset bits are dropped: 0x20
// and 0x22 both give base. Null means that no 32-bit register lies there.
u32* wide_register(GcnCpState* cp, u32 offset) {
  switch (offset & ~3u) {
    case kCpFifoBase: return &cp->base;
    case kCpFifoEnd: return &cp->end;
    case kCpHighWatermark: return &cp->high_watermark;
    case kCpLowWatermark: return &cp->low_watermark;
    case kCpReadWriteDistance: return &cp->rw_distance;
    case kCpWritePointer: return &cp->write_pointer;
    case kCpReadPointer: return &cp->read_pointer;
    case kCpBreakpoint: return &cp->breakpoint;
    default: return nullptr;
  }
}

void update_status(WiiMachine* machine) {
  GcnCpState& cp = machine->cp;
  u16 status = cp.status & (kCpReadIdle | kCpCommandIdle);
  // A high watermark of 0 turns overflow off, as a distance of 0 would otherwise already reach it.
  // Underflow has no such exception: an empty ring reports it at whatever low watermark.
  if (cp.high_watermark != 0 && cp.rw_distance >= cp.high_watermark) status |= kCpOverflow;
  if (cp.rw_distance <= cp.low_watermark) status |= kCpUnderflow;
  if (gcn_cp_at_breakpoint(&cp)) status |= kCpAtBreakpoint;
  cp.status = status;
  const bool raised = ((status & kCpOverflow) && (cp.control & kCpOverflowInterrupt)) ||
                      ((status & kCpUnderflow) && (cp.control & kCpUnderflowInterrupt)) ||
                      ((status & kCpAtBreakpoint) && (cp.control & kCpBreakpointInterrupt));
  gcn_pi_set_interrupt(machine, kPiCauseCp, raised);
}

}  // namespace

u16 gcn_cp_read(WiiMachine* machine, u32 offset) {
  GcnCpState& cp = machine->cp;
  switch (offset) {
    case kCpStatus: return cp.status;
    case kCpControl: return cp.control;
    case kCpToken: return cp.token;
    default: break;
  }
  const u32* wide = wide_register(&cp, offset);
  if (!wide) return 0;
  return static_cast<u16>(offset & 2 ? *wide >> 16 : *wide);
}

void gcn_cp_write(WiiMachine* machine, u32 offset, u16 value) {
  GcnCpState& cp = machine->cp;
  switch (offset) {
    case kCpControl: cp.control = value & 0x3F; break;
    case kCpClear: break;  // the watermark states follow the distance; nothing is latched
    case kCpToken: cp.token = value; break;
    default:
      if (u32* wide = wide_register(&cp, offset)) {
        // One half is replaced and the other kept: 0x0012 written at 0x22 over a base of
        // 0x00003100 gives 0x00123100. The address mask also rounds the result down to a multiple
        // of 32.
        const u32 shifted = offset & 2 ? u32{value} << 16 : value;
        const u32 kept = offset & 2 ? *wide & 0xFFFF : *wide & 0xFFFF0000;
        *wide = (kept | shifted) & (wide == &cp.rw_distance ? 0x03FFFFFF : kCpAddressMask);
      }
      break;
  }
  update_status(machine);
  if (gcn_cp_chunk_ready(&cp))
    sablon::machine::domains_need_service_by(machine, sablon::machine::Domain::kGpuFifo, machine->cpu->cycles);
}

u32 gcn_cp_fifo_read_pointer(const GcnCpState* cp) { return cp->read_pointer; }
u32 gcn_cp_fifo_rw_distance(const GcnCpState* cp) { return cp->rw_distance; }

int gcn_cp_at_breakpoint(const GcnCpState* cp) {
  return (cp->control & kCpBreakpointEnable) && cp->read_pointer == cp->breakpoint ? 1 : 0;
}

bool gcn_cp_chunk_ready(const GcnCpState* cp) {
  return (cp->control & kCpReadEnable) && cp->rw_distance >= kFifoChunk && !gcn_cp_at_breakpoint(cp);
}

void gcn_cp_chunk_written(WiiMachine* machine, u32 write_pointer) {
  GcnCpState& cp = machine->cp;
  if (!(cp.control & kCpLinked)) return;
  cp.write_pointer = write_pointer;
  cp.rw_distance += kFifoChunk;
  update_status(machine);
  if (gcn_cp_chunk_ready(&cp))
    sablon::machine::domains_need_service_by(machine, sablon::machine::Domain::kGpuFifo, machine->cpu->cycles);
}

void gcn_cp_gpu_consume_chunk(WiiMachine* machine) {
  GcnCpState& cp = machine->cp;
  // The end register names the last chunk, not the address after it: with base 0x1000 and end
  // 0x10E0, the chunk at 0x10E0 is still read before the pointer returns to 0x1000, so the ring
  // holds 8 chunks.
  cp.read_pointer = cp.read_pointer >= cp.end ? cp.base : cp.read_pointer + kFifoChunk;
  // The distance is unsigned, so subtracting from less than a chunk would wrap to a huge value and
  // make the ring look full.
  if (cp.rw_distance >= kFifoChunk) {
    cp.rw_distance -= kFifoChunk;
  } else {
    cp.rw_distance = 0;
    if (!cp.underflow_warned) {
      cp.underflow_warned = true;
      std::fputs("gcn cp: the GPU read past the FIFO's data; its distance stays at 0\n", stderr);
    }
  }
  ++cp.chunks;
  update_status(machine);
}
