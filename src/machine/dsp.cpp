/*
 * Carries out the guest's register accesses to the DSP interface and moves its engine and audio
 * along with guest time. Register writes go into GcnDspState, pass mail and control bits to the
 * engine, complete an ARAM DMA on the spot or start the audio DMA. gcn_dsp_tick then lets the
 * engine catch up and plays the blocks that are due, and gcn_dsp_deadline tells when the next tick
 * is wanted. gcn_dsp_init must come before gcn_dsp_start, because the engine is handed the ARAM
 * pointer. After a failure the engine is kept but no longer run or asked for registers.
 */
#include "machine/dsp.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "dsp/engine.hpp"
#include "machine/machine.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/reservation.hpp"

namespace {

constexpr u32 kAramCountFromAram = 1u << 31;
constexpr u32 kAramAddressMask = kAramBytes - 1;
// Clearing the low five bits keeps memory addresses on 32-byte boundaries; the count mask below
// does the same for lengths.
constexpr u32 kMemoryAddressMask = 0x1FFFFFE0;
constexpr u32 kAramCountMask = 0x03FFFFE0;

// Registers are big-endian, so the lower offset holds the high half. Writing 0xABCD into
// 0x12345678 gives 0xABCD5678 at offset 0x20 and 0x1234ABCD at offset 0x22.
u32 combine(u32 word, u32 offset, u16 value) {
  return offset & 2 ? (word & 0xFFFF0000) | value : (word & 0xFFFF) | (u32{value} << 16);
}
u16 half(u32 word, u32 offset) { return static_cast<u16>(offset & 2 ? word : word >> 16); }

// Three causes share one line to the processor interface, so its level is worked out from all of
// them each time: acknowledging one cause leaves the line raised while another enabled one is
// pending. A masked cause keeps its bit and raises the line once its mask bit is set. Code that
// sets an interrupt bit must call this afterwards.
void update_interrupt(WiiMachine* machine) {
  const u16 c = machine->dsp.control;
  const bool raised = ((c & kDspAiInterrupt) && (c & kDspAiMask)) || ((c & kDspAramInterrupt) && (c & kDspAramMask)) ||
                      ((c & kDspInterrupt) && (c & kDspInterruptMask));
  gcn_pi_set_interrupt(machine, kPiCauseDsp, raised);
}

// Latches the first failure and logs it once. The engine is not destroyed here; callers test the
// flag before using it again.
void engine_failed(WiiMachine* machine) {
  GcnDspState& dsp = machine->dsp;
  if (dsp.engine_failed) return;
  dsp.engine_failed = true;
  std::fprintf(stderr, "gcn dsp: the DSP engine failed at cycle=%llu pc=%08x\n",
               static_cast<unsigned long long>(machine->cpu->cycles), machine->cpu->pc);
}

// Moves the ARAM DMA's bytes at once; its interrupt follows.
void aram_dma(WiiMachine* machine) {
  GcnDspState& dsp = machine->dsp;
  const u32 length = dsp.aram_count & kAramCountMask;
  const bool from_aram = dsp.aram_count & kAramCountFromAram;
  const u32 memory = dsp.aram_memory_address & kMemoryAddressMask;
  const u32 aram = dsp.aram_address & kAramAddressMask;
  u32 available = 0;
  u8* host = gcn_mem_resolve(machine->cpu, memory, &available);
  // The transfer is cut to what both sides can hold without a break. A length of 0x40 at ARAM
  // 0xFFFFE0 moves 0x20 bytes, up to the end of ARAM; memory that does not resolve moves none.
  const u32 moved = std::min({length, host ? available : 0u, kAramBytes - aram});
  if (moved != length) {
    std::fprintf(stderr, "gcn dsp: ARAM DMA of %u bytes between %08x and ARAM %08x cut to %u\n", length, memory, aram,
                 moved);
  }
  if (moved != 0) {
    if (from_aram) {
      std::memcpy(host, dsp.aram.get() + aram, moved);
      // Guest memory changed without a processor store, so the reservation and native code
      // tracking are both told. The latter gets the cached mirror: 0x10001000 becomes 0x90001000.
      // The other direction changes only ARAM and needs neither call.
      sablon::runtime::reservation_device_write(machine->cpu, memory, moved);
      gcn_native_code_content_dirty(0x80000000 | memory, moved);
    } else {
      std::memcpy(dsp.aram.get() + aram, host, moved);
    }
  }
  // The guest sees a finished transfer: both addresses advance by what was moved and the count
  // drops to zero with its direction bit kept. The interrupt is set even when the transfer was cut
  // short.
  dsp.aram_memory_address += moved;
  dsp.aram_address += moved;
  dsp.aram_count &= kAramCountFromAram;
  dsp.control |= kDspAramInterrupt;
  update_interrupt(machine);
}

constexpr u32 kMem2Physical = 0x10000000;
constexpr u64 kCpuCyclesPerDspCycle = 6;

// The DSP reaches guest RAM by physical address: MEM1 from 0, MEM2 from 0x10000000.
bool in_guest_ram(const CPUState* cpu, u32 address, u32 length) {
  // The sum is made in 64 bits so that a large length cannot wrap into range. An address between
  // the end of MEM1 and 0x10000000 fails the MEM1 test below.
  if (address >= kMem2Physical) return u64{address - kMem2Physical} + length <= cpu->mem2_size;
  return u64{address} + length <= cpu->mem1_size;
}

// Processor cycles that one block of 8 frames lasts, rounded down. At 729,000 cycles to the
// millisecond, a rate of 48,000 Hz gives 121,500.
u64 block_cycles(const WiiMachine* machine) { return kAudioBlockFrames * kGcnCpuHz / gcn_audio_dma_rate(machine); }

// The DMA takes the start and length registers at the start of each buffer and raises its interrupt.
void start_buffer(WiiMachine* machine) {
  GcnDspState& dsp = machine->dsp;
  // These are working copies, so the guest may program the next buffer while this one plays. The
  // length counts 32-byte blocks.
  dsp.audio_current = dsp.audio_start & kMemoryAddressMask;
  dsp.audio_blocks_left = dsp.audio_control & kAudioDmaLengthMask;
  dsp.control |= kDspAiInterrupt;
  update_interrupt(machine);
}

void play_block(WiiMachine* machine) {
  GcnDspState& dsp = machine->dsp;
  // The block starts as silence, so a source that does not resolve to 32 bytes still gives the
  // sink a full block and keeps its timing.
  u8 block[kAudioBlockBytes] = {};
  u32 available = 0;
  if (const u8* host = gcn_mem_resolve(machine->cpu, dsp.audio_current, &available);
      host && available >= kAudioBlockBytes) {
    std::memcpy(block, host, kAudioBlockBytes);
  }
  if (dsp.sink) dsp.sink(dsp.sink_context, block, kAudioBlockFrames, gcn_audio_dma_rate(machine));
  ++dsp.audio_blocks;
  dsp.audio_current += kAudioBlockBytes;
  // A buffer started with length zero plays one block and then starts again; the test stops its
  // count from wrapping to 65535.
  if (dsp.audio_blocks_left > 0) --dsp.audio_blocks_left;
  if (dsp.audio_blocks_left == 0) start_buffer(machine);
}

}  // namespace

u32 gcn_audio_dma_rate(const WiiMachine* machine) { return gcn_ai_dma_rate(&machine->ai); }

bool gcn_dsp_init(WiiMachine* machine) {
  GcnDspState& dsp = machine->dsp;
  // The ARAM is allocated once and reused by later calls, which only clear it.
  if (!dsp.aram) {
    dsp.aram.reset(new (std::nothrow) u8[kAramBytes]);
    if (!dsp.aram) return false;
  }
  std::memset(dsp.aram.get(), 0, kAramBytes);
  const auto sink = dsp.sink;
  const auto context = dsp.sink_context;
  // The ARAM is moved out before the state is replaced, or the assignment would free it. The
  // engine is stopped first because the state holds the only owning pointer to it. The sink
  // survives because it belongs to the host and not to the guest's state.
  auto aram = std::move(dsp.aram);
  gcn_dsp_stop(machine);
  dsp = GcnDspState{};
  dsp.aram = std::move(aram);
  dsp.sink = sink;
  dsp.sink_context = context;
  return true;
}

// The context holds raw pointers to guest memory, ARAM, the images and the machine, so these must
// be in place before the call and outlive an engine that uses them.
DspEngineHostContext gcn_dsp_host_context(WiiMachine* machine, const u8* irom, u32 irom_size, const u8* coef,
                                          u32 coef_size) {
  const CPUState* cpu = machine->cpu;
  DspEngineHostContext context{};
  context.mem1_base = cpu->mem1;
  context.mem1_size = cpu->mem1_size;
  context.mem2_base = cpu->mem2;
  context.mem2_size = cpu->mem2_size;
  context.aram_base = machine->dsp.aram.get();
  context.aram_size = kAramBytes;
  context.irom = irom;
  context.irom_size = irom_size;
  context.coef = coef;
  context.coef_size = coef_size;
  context.host = machine;
  // The callbacks capture nothing, so that they can serve as plain function pointers; the machine
  // comes back to them through the host argument. The range test is the same whichever direction
  // the last argument gives.
  context.prepare = [](void* host, u32 address, u32 length, bool) {
    return in_guest_ram(static_cast<WiiMachine*>(host)->cpu, address, length);
  };
  context.written = [](void* host, u32 address, u32 length) {
    CPUState* guest = static_cast<WiiMachine*>(host)->cpu;
    if (!in_guest_ram(guest, address, length)) return false;
    sablon::runtime::reservation_device_write(guest, address, length);
    gcn_native_code_content_dirty(address, length);
    return true;
  };
  context.timebase = [](void* host) { return gcn_time_base(static_cast<WiiMachine*>(host)->cpu); };
  context.interrupt = [](void* host) {
    auto* owner = static_cast<WiiMachine*>(host);
    owner->dsp.control |= kDspInterrupt;
    update_interrupt(owner);
  };
  context.wii = 1;
  return context;
}

bool gcn_dsp_start(WiiMachine* machine, const u8* irom, u32 irom_size, const u8* coef, u32 coef_size) {
  GcnDspState& dsp = machine->dsp;
  const DspEngineHostContext context = gcn_dsp_host_context(machine, irom, irom_size, coef, coef_size);
  dsp.engine = gcn_dsp_engine_create(&context);
  // Counting starts at the current cycle, so the first tick does not charge the engine for guest
  // time before it existed. An earlier engine must be stopped first, since its pointer is simply
  // replaced.
  dsp.last_run = machine->cpu->cycles;
  dsp.cycle_remainder = 0;
  return dsp.engine != nullptr;
}

void gcn_dsp_stop(WiiMachine* machine) {
  if (machine->dsp.engine) gcn_dsp_engine_destroy(machine->dsp.engine);
  machine->dsp.engine = nullptr;
}

u16 gcn_dsp_read(WiiMachine* machine, u32 offset) {
  GcnDspState& dsp = machine->dsp;
  u16 value = 0;
  switch (offset) {
    case kDspMailToDspHigh:
    case kDspMailToDspLow:
    case kDspMailToCpuHigh:
    case kDspMailToCpuLow:
      // The offset selects the mailbox and its bit 1 the low half. With no engine, or after it has
      // failed, a mailbox reads as zero.
      if (dsp.engine && !dsp.engine_failed &&
          !gcn_dsp_engine_read_mail(dsp.engine, offset < kDspMailToCpuHigh, offset & 2, &value)) {
        engine_failed(machine);
      }
      return value;
    case kDspControl:
      if (dsp.engine && !dsp.engine_failed && !gcn_dsp_engine_read_control(dsp.engine, &value)) {
        engine_failed(machine);
      }
      // The two owners' bits do not collide: the engine answers within 0x0C07, while dsp.control
      // holds only bits 3 to 9.
      return static_cast<u16>((value & kDspEngineBits) | dsp.control);
    case kDspAramSize: return dsp.aram_size;
    case kDspAramMode: return dsp.aram_mode;
    case kDspAramRefresh: return dsp.aram_refresh;
    case kDspAramMemoryAddress:
    case kDspAramMemoryAddress + 2: return half(dsp.aram_memory_address, offset);
    case kDspAramAddress:
    case kDspAramAddress + 2: return half(dsp.aram_address, offset);
    case kDspAramCount:
    case kDspAramCount + 2: return half(dsp.aram_count, offset);
    case kDspAudioStart:
    case kDspAudioStart + 2: return half(dsp.audio_start, offset);
    case kDspAudioControl: return dsp.audio_control;
    case kDspAudioBlocksLeft: return dsp.audio_blocks_left;
    default: return 0;
  }
}

void gcn_dsp_write(WiiMachine* machine, u32 offset, u16 value) {
  GcnDspState& dsp = machine->dsp;
  switch (offset) {
    case kDspMailToDspHigh:
    case kDspMailToDspLow:
      if (dsp.engine && !dsp.engine_failed && !gcn_dsp_engine_write_mail(dsp.engine, offset & 2, value)) {
        engine_failed(machine);
      }
      // The DSP answers a mail in its own time: the audio domain runs it soon.
      sablon::machine::domains_need_service_by(machine, sablon::machine::Domain::kAudio, machine->cpu->cycles);
      break;
    case kDspControl:
      // Writing 1 to an interrupt bit acknowledges it, the masks are taken as written and the busy
      // bit is kept. With control 0x0028, writing 0x0058 clears the AI interrupt, leaves the ARAM
      // one and sets both their masks, giving 0x0070.
      dsp.control =
          static_cast<u16>((dsp.control & kDspInterruptBits & ~value) |
                           (value & (kDspAiMask | kDspAramMask | kDspInterruptMask)) | (dsp.control & kDspAramDmaBusy));
      // The interface's bits are stored before this call, so an interrupt the engine raises
      // through its callback meanwhile is not overwritten.
      if (dsp.engine && !dsp.engine_failed &&
          !gcn_dsp_engine_write_control(dsp.engine, static_cast<u16>(value & kDspEngineBits))) {
        engine_failed(machine);
      }
      update_interrupt(machine);
      sablon::machine::domains_need_service_by(machine, sablon::machine::Domain::kAudio, machine->cpu->cycles);
      break;
    case kDspAramSize: dsp.aram_size = value; break;
    case kDspAramMode: dsp.aram_mode = value; break;
    case kDspAramRefresh: dsp.aram_refresh = value; break;
    case kDspAramMemoryAddress:
    case kDspAramMemoryAddress + 2: dsp.aram_memory_address = combine(dsp.aram_memory_address, offset, value); break;
    case kDspAramAddress:
    case kDspAramAddress + 2: dsp.aram_address = combine(dsp.aram_address, offset, value); break;
    case kDspAramCount:
    case kDspAramCount + 2:
      dsp.aram_count = combine(dsp.aram_count, offset, value);
      // Writing the low half starts the transfer.
      if (offset & 2) aram_dma(machine);
      break;
    case kDspAudioStart:
    case kDspAudioStart + 2: dsp.audio_start = combine(dsp.audio_start, offset, value); break;
    case kDspAudioControl: {
      // Only a change from off to on starts a buffer. Writing again with the bit still set just
      // stores a length, which start_buffer picks up when the current buffer ends.
      const bool was_running = dsp.audio_control & kAudioDmaEnable;
      dsp.audio_control = value;
      if ((value & kAudioDmaEnable) && !was_running) {
        start_buffer(machine);
        dsp.audio_next_block = machine->cpu->cycles + block_cycles(machine);
      }
      break;
    }
    default: break;
  }
}

bool gcn_dsp_tick(WiiMachine* machine, u64 now) {
  GcnDspState& dsp = machine->dsp;
  if (dsp.engine && !dsp.engine_failed) {
    // Leftover cycles carry over so that no time is lost: 100 cycles give 16 DSP cycles and leave
    // 4. The clock must not go backwards, as the difference is unsigned.
    dsp.cycle_remainder += now - dsp.last_run;
    dsp.last_run = now;
    // The engine takes a 32-bit count; anything beyond that waits in the remainder for a later
    // tick.
    const u64 whole = std::min<u64>(dsp.cycle_remainder / kCpuCyclesPerDspCycle, 0xFFFFFFFF);
    if (whole != 0) {
      dsp.cycle_remainder -= whole * kCpuCyclesPerDspCycle;
      dsp.dsp_cycles += whole;
      if (!gcn_dsp_engine_run(dsp.engine, static_cast<u32>(whole))) engine_failed(machine);
    }
  }
  if (dsp.audio_control & kAudioDmaEnable) {
    const u64 period = block_cycles(machine);
    // A late tick plays each missed block. The next time is counted from the block's due time and
    // not from now, so lateness does not add up.
    while (now >= dsp.audio_next_block) {
      play_block(machine);
      dsp.audio_next_block += period;
    }
  }
  return !dsp.engine_failed;
}

u64 gcn_dsp_deadline(WiiMachine* machine, u64 now) {
  GcnDspState& dsp = machine->dsp;
  // The largest value means that nothing is due. With an update pending and last_run at 100,000,
  // the engine is due at 115,360 when now is 101,000, but at 120,001 when now is 120,000.
  u64 due = ~u64{0};
  if (dsp.engine && !dsp.engine_failed) {
    // A pending update is run soon, but not in every slice while it stays pending.
    due = gcn_dsp_engine_update_pending(dsp.engine) ? std::max(now + 1, dsp.last_run + kDspPendingGap)
                                                    : dsp.last_run + kDspRunInterval;
  }
  if (dsp.audio_control & kAudioDmaEnable) due = std::min(due, dsp.audio_next_block);
  return due;
}
