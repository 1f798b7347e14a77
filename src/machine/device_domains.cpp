/*
 * Plans and runs device work through a table that pairs a deadline function with a service
 * function for each domain. The slice loop asks for the earliest deadline, runs the guest up to it
 * and then services the rows whose stored due cycle has come. Between those two steps a device can
 * pull its row's due cycle forward; the next planning pass overwrites the stored cycles from
 * device state, so a lasting need must show in the deadline function too.
 */
#include "machine/device_domains.hpp"

#include <algorithm>
#include <cstdio>

#include "machine/machine.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/memory.hpp"

namespace sablon::machine {
namespace {

// Cycles from now until `due`, at least 1.
u64 until(u64 due, u64 now) { return due > now ? due - now : 1; }

// Works in distances from now and keeps the smallest, so this domain is serviced at least every
// 15360 cycles even when idle. Requests and Bluetooth count only once the IPC is ready.
u64 ios_deadline(WiiMachine* machine, u64 now) {
  u64 ahead = kMaxDeadlineAhead;
  if (machine->di.busy()) ahead = std::min(ahead, until(machine->di.deadline(), now));
  const WiiIpcState& ipc = machine->ipc;
  WiiIosNativeState& ios = machine->ios;
  const bool ready = wii_ipc_ready(&ipc);
  if (ipc.pending) ahead = std::min(ahead, until(ipc.due_cycle, now));
  if (ready) {
    if (ios.request_state != IosRequestState::Idle) {
      ahead = std::min(ahead, until(ios.due_cycle, now));
    } else {
      const u64 request = wii_ios_native_request_deadline(&ios, now);
      // All ones means that no request has a time of its own; a set kIpcBit1 then asks for service
      // on the next cycle.
      if (request == ~u64{0}) {
        if (ipc.x_bits & kIpcBit1) ahead = 1;
      } else {
        ahead = std::min(ahead, std::max<u64>(request, 1));
      }
    }
    if (ios.bluetooth) ahead = std::min(ahead, std::max<u64>(ios.bluetooth->deadline(now), 1));
  }
  return now + ahead;
}

bool ios_service(WiiMachine* machine, u64 now) {
  CPUState* cpu = machine->cpu;
  machine->di.tick(cpu, now);
  if (!wii_ios_native_tick(&machine->ios, &machine->ipc, cpu)) return false;
  wii_ipc_tick(&machine->ipc, now);
  // The interrupt line is sampled last, so that it shows what the two ticks above did to the IPC
  // state.
  gcn_pi_set_interrupt(machine, kPiCauseIpc, wii_ipc_ppc_interrupt(&machine->ipc));
  return true;
}

u64 video_deadline(WiiMachine* machine, u64) { return gcn_vi_deadline(&machine->vi); }

bool video_service(WiiMachine* machine, u64 now) {
  gcn_vi_tick(machine, now);
  return true;
}

u64 time_base_deadline(WiiMachine* machine, u64) {
  const u64 due = gcn_decrementer_deadline(machine->cpu);
  // A decrementer deadline of 0 means none, and must become all ones or it would count as the
  // earliest cycle of all.
  return due == 0 ? ~u64{0} : due;
}

bool time_base_service(WiiMachine* machine, u64) {
  gcn_decrementer_update(machine->cpu);
  return true;
}

// The GPU takes every chunk the FIFO holds, at most one FIFO's worth per service.
constexpr u32 kMaxChunksPerService = 0x10000;

u64 gpu_deadline(WiiMachine* machine, u64 now) { return gcn_cp_chunk_ready(&machine->cp) ? now + 1 : ~u64{0}; }

bool gpu_service(WiiMachine* machine, u64) {
  GcnCpState& cp = machine->cp;
  for (u32 taken = 0; taken < kMaxChunksPerService && gcn_cp_chunk_ready(&cp); ++taken) {
    u32 available = 0;
    const u8* chunk = gcn_mem_resolve(machine->cpu, cp.read_pointer, &available);
    // A refusal by the sink returns before the chunk is consumed, so the read pointer still stands
    // on the refused chunk. Without a sink, or without 32 resolvable bytes, the chunk is consumed
    // unseen and the ring keeps draining.
    if (machine->fifo_sink && chunk && available >= kFifoChunk &&
        !machine->fifo_sink(machine->fifo_sink_context, chunk)) {
      return false;
    }
    gcn_cp_gpu_consume_chunk(machine);
  }
  return true;
}

u64 audio_deadline(WiiMachine* machine, u64 now) {
  return std::min(gcn_dsp_deadline(machine, now), gcn_ai_deadline(machine, now));
}

bool audio_service(WiiMachine* machine, u64 now) {
  gcn_ai_tick(machine, now);
  return gcn_dsp_tick(machine, now);
}

struct DomainRow {
  u64 (*deadline)(WiiMachine* machine, u64 now);
  bool (*service)(WiiMachine* machine, u64 now);
};

// In service order, one row per domain.
constexpr std::array<DomainRow, kDomainCount> kDomains = {{
    {audio_deadline, audio_service},          // audio: DSP, audio DMA and the audio interface
    {gpu_deadline, gpu_service},              // GPU FIFO
    {ios_deadline, ios_service},              // DI, IOS and IPC
    {video_deadline, video_service},          // video fields
    {time_base_deadline, time_base_service},  // decrementer and time base
}};

}  // namespace

u64 domains_deadline(WiiMachine* machine, u64 now) {
  u64 earliest = now + kMaxDeadlineAhead;
  for (u32 i = 0; i < kDomainCount; ++i) {
    // A deadline already past is moved to now + 1, so each slice can advance by at least one
    // cycle.
    const u64 due = std::max(kDomains[i].deadline(machine, now), now + 1);
    machine->domains.due[i] = due;
    earliest = std::min(earliest, due);
  }
  return earliest;
}

bool domains_service(WiiMachine* machine, u64 now) {
  for (u32 i = 0; i < kDomainCount; ++i) {
    // Due cycles are compared as the loop reaches them: a service that calls in a later row has it
    // run in this same pass, while an earlier row has to wait. The failure report names the row by
    // its bit, so video, row 3, prints 00000008.
    if (machine->domains.due[i] > now) continue;
    ++machine->domains.services[i];
    if (!kDomains[i].service(machine, now)) {
      std::fprintf(stderr, "device domain %08x failed at cycle=%llu pc=%08x\n", 1u << i,
                   static_cast<unsigned long long>(now), machine->cpu->pc);
      return false;
    }
  }
  return true;
}

void domains_need_service_by(WiiMachine* machine, Domain domain, u64 cycle) {
  CPUState* cpu = machine->cpu;
  if (!cpu) return;
  u64& due = machine->domains.due[static_cast<u32>(domain)];
  due = std::min(due, cycle);
  // A CPU deadline of 0 counts as unset. The deadline is only ever brought nearer, and never set
  // behind the cycles already run: a request for cycle 900 at cycle 1000 sets 1000.
  if (cpu->deadline == 0 || cpu->deadline > cycle) gcn_set_deadline(cpu, std::max(cycle, cpu->cycles));
}

}  // namespace sablon::machine
