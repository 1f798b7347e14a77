/*
 * Gathers guest stores into 32-byte bursts, puts each full burst into the guest's FIFO and tells
 * the command processor the new write position. A store passes the machine's hook and the owner
 * check before gcn_gp_write_stream appends its bytes. Native ownership and forwarded CPU stores
 * exclude each other: a claim is refused once gather_forwarded is set, and a store that reaches
 * the check after a claim halts the guest.
 */
#include "machine/gp.hpp"

#include <cstdio>
#include <cstring>

#include "base/big_endian.hpp"
#include "machine/machine.hpp"
#include "runtime/memory.hpp"

namespace {

void flush_burst(GcnGpState* gp, CPUState* cpu) {
  WiiMachine* machine = gp->machine;
  GcnPiState& pi = machine->pi;
  const u32 write = pi.fifo_write & kPiFifoAddressMask;
  u32 available = 0;
  u8* host = gcn_mem_resolve(cpu, write, &available);
  if (host && available >= gp->burst.size()) {
    std::memcpy(host, gp->burst.data(), gp->burst.size());
  } else if (!gp->bad_pointer_reported) {
    gp->bad_pointer_reported = true;
    std::fprintf(stderr, "gcn gp: the FIFO write pointer %08x lies outside memory; bursts are dropped\n", write);
  }
  // The burst is emptied and the pointer moves on even if the bytes were dropped.
  gp->fill = 0;
  ++gp->bursts;
  // The end register names the last burst's address: with base 0x1000 and end 0x1FE0, the burst at
  // 0x1FE0 is written and the next goes to 0x1000. The wrapped flag, once set, is carried along.
  const bool wraps = write >= (pi.fifo_end & kPiFifoAddressMask);
  const u32 next = wraps ? pi.fifo_base & kPiFifoAddressMask : write + static_cast<u32>(gp->burst.size());
  pi.fifo_write = next | (wraps ? kPiFifoWrapped : pi.fifo_write & kPiFifoWrapped);
  gcn_cp_chunk_written(machine, next);
}

}  // namespace

int gcn_gp_write_stream(GcnGpState* gp, CPUState* cpu, const u8* bytes, u32 length) {
  if (!gp || !gp->machine || !cpu || (!bytes && length != 0) || gp->fill >= gp->burst.size()) return 0;
  for (u32 i = 0; i < length; ++i) {
    gp->burst[gp->fill++] = bytes[i];
    if (gp->fill == gp->burst.size()) flush_burst(gp, cpu);
  }
  return 1;
}

void gcn_gp_cpu_write(WiiMachine* machine, u32 address, u64 value, u32 width) {
  CPUState* cpu = machine->cpu;
  if (machine->gather_hook && machine->gather_hook(machine, cpu, address, value, width)) return;
  if (!machine->graphics_owner.empty()) {
    ++machine->rejected_gather_writes;
    std::fprintf(stderr, "Native graphics owner %s rejected CPU gather write pc=%08x lr=%08x address=%08x width=%u\n",
                 machine->graphics_owner.c_str(), cpu->pc, cpu->lr, address, width);
    gcn_request_halt(cpu);
    gcn_set_deadline(cpu, cpu->cycles);
    return;
  }
  machine->gather_forwarded = true;
  u8 bytes[8];
  // Most significant byte first, as the guest stores it: 0x1234 with width 2 gives 0x12, 0x34. The
  // width must not exceed 8.
  for (u32 i = 0; i < width; ++i) bytes[i] = static_cast<u8>(value >> (8 * (width - 1 - i)));
  gcn_gp_write_stream(&machine->gp, cpu, bytes, width);
}

int wii_machine_claim_native_graphics(WiiMachine* machine, const char* owner) {
  if (!machine || !owner || !*owner || !machine->graphics_owner.empty() || machine->gather_forwarded ||
      machine->gp.fill != 0 || machine->cp.rw_distance != 0) {
    return 0;
  }
  machine->graphics_owner = owner;
  return 1;
}
