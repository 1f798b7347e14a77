// Guest accesses of any width and value to every hardware register window, through all of their mirrors,
// with guest time passing between them and the machine's timing domains serviced as the slice loop does;
// some writes go to guest RAM, so that the devices that read their work from memory (IOS requests, DMA,
// the FIFO) see whatever the program left there. The host must never crash, hang or reach outside the
// guest's memory. A failed domain ends the input, as it ends a run.
#include <algorithm>
#include <cstring>
#include <memory>

#include "base/big_endian.hpp"
#include "machine/device_domains.hpp"
#include "machine/machine.hpp"
#include "runtime/cpu_state.hpp"
#include "runtime/memory.hpp"

namespace {

using namespace sablon;

// The RAM that inputs may write: request records, DMA sources and FIFO bytes live here.
constexpr u32 kScratch = 0x80100000;
constexpr u32 kScratchBytes = 0x10000;
constexpr u32 kMirrors[] = {0x0C000000, 0x0D000000, 0xCC000000, 0xCD000000, 0x0D800000};
constexpr u32 kWidths[] = {1, 2, 4, 8};
// At most this much guest time passes in one step.
constexpr u64 kLongestStep = 1u << 20;

struct Guest {
  Guest() {
    if (!cpu_init(&cpu, 24u << 20, 64u << 20)) std::abort();
  }
  CPUState cpu{};
};

Guest& guest() {
  static auto* shared = new Guest();
  return *shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  CPUState* cpu = &guest().cpu;
  cpu_reset(cpu);
  u32 available = 0;
  std::memset(gcn_mem_resolve(cpu, kScratch, &available), 0, kScratchBytes);
  cpu->pc = 0x80004000;
  auto machine = std::make_unique<WiiMachine>();
  if (!wii_machine_init(machine.get(), cpu)) std::abort();
  // With the engine, mails and control writes reach the DSP as well.
  if (size > 0 && (data[0] & 1)) gcn_dsp_start(machine.get(), nullptr, 0, nullptr, 0);

  BigEndianReader in{{data, size}};
  in.skip(1);
  bool running = true;
  while (running && in.remaining() >= 14) {
    const u8 kind = in.u8();
    const u8 shape = in.u8();
    const u32 where = in.u32();
    const u64 value = in.u64();
    const u32 width = kWidths[shape & 3];
    switch (kind % 4) {
      case 0: {  // a register store
        const u32 address = kMirrors[(shape >> 2) % std::size(kMirrors)] | (where & 0xFFFF);
        if (width == 1) mem_write8_legacy(cpu, address, static_cast<u8>(value));
        if (width == 2) mem_write16_legacy(cpu, address, static_cast<u16>(value));
        if (width == 4) mem_write32_legacy(cpu, address, static_cast<u32>(value));
        if (width == 8) mem_write64_legacy(cpu, address, value);
        break;
      }
      case 1: {  // a register load
        const u32 address = kMirrors[(shape >> 2) % std::size(kMirrors)] | (where & 0xFFFF);
        if (width == 1) mem_read8_legacy(cpu, address);
        if (width == 2) mem_read16_legacy(cpu, address);
        if (width == 4) mem_read32_legacy(cpu, address);
        if (width == 8) mem_read64_legacy(cpu, address);
        break;
      }
      case 2:  // a RAM store in the scratch area
        mem_write64_legacy(cpu, kScratch + (where % (kScratchBytes - 8)), value);
        break;
      default: {  // time passes
        const u64 target = cpu->cycles + 1 + (value % kLongestStep);
        while (running && cpu->cycles < target) {
          cpu->cycles = std::min(machine::domains_deadline(machine.get(), cpu->cycles), target);
          running = machine::domains_service(machine.get(), cpu->cycles) && !cpu->halt;
        }
        break;
      }
    }
  }
  gcn_dsp_stop(machine.get());
  wii_machine_destroy(machine.get());
  return 0;
}
