// What the machine costs outside guest code: one guest second of an idle program with every device at
// work (the DSP engine running, audio DMA streaming, a display interrupt every field, IOS polled, the
// decrementer armed) and no renderer, with guest time jumping from deadline to deadline as if guest code
// took no time at all. The target is under 5% of a second.
#include <algorithm>
#include <memory>

#include "machine/device_domains.hpp"
#include "machine/machine.hpp"
#include "platform/clock.hpp"
#include "platform/resources.hpp"
#include "report.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/memory.hpp"

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  auto cpu = std::make_unique<CPUState>();
  if (!cpu_init(cpu.get(), 24u << 20, 64u << 20)) return 1;
  auto machine = std::make_unique<WiiMachine>();
  if (!wii_machine_init(machine.get(), cpu.get())) return 1;
  if (!gcn_dsp_start(machine.get(), nullptr, 0, nullptr, 0)) return 1;
  u64 blocks = 0;
  machine->dsp.sink = [](void* context, const u8*, u32, u32) { ++*static_cast<u64*>(context); };
  machine->dsp.sink_context = &blocks;

  mem_write32_legacy(cpu.get(), 0xCC003004, 0x7FFF);
  mem_write16_legacy(cpu.get(), 0xCC00500A, 0x0800);
  mem_write16_legacy(cpu.get(), 0xCC005030, 0x0010);
  mem_write16_legacy(cpu.get(), 0xCC005032, 0x0000);
  mem_write16_legacy(cpu.get(), 0xCC005036, 0x8000 | 40);
  mem_write32_legacy(cpu.get(), 0xCC002030, 0x10000000 | (200u << 16));
  gcn_set_decrementer(cpu.get(), 40000);

  const u64 guest_cycles = brief ? kGcnCpuHz / 20 : kGcnCpuHz;
  u64 slices = 0;
  const u64 started = sablon::platform::monotonic_ns();
  while (cpu->cycles < guest_cycles) {
    cpu->cycles = std::min(sablon::machine::domains_deadline(machine.get(), cpu->cycles), guest_cycles);
    if (!sablon::machine::domains_service(machine.get(), cpu->cycles)) return 1;
    cpu->pending_exceptions = 0;
    ++slices;
  }
  const double host_seconds = static_cast<double>(sablon::platform::monotonic_ns() - started) / 1e9;
  const double guest_seconds = static_cast<double>(guest_cycles) / kGcnCpuHz;
  const double share = host_seconds / guest_seconds;
  sablon::bench::report("machine outside guest code, idle guest with every device (share of real time)",
                        fmt::format("{:.2f}% ({} slices, {} audio blocks)", 100 * share, slices, blocks), "< 5%",
                        0.05 / share);

  // Memory over many fields: the peak after a warm-up against the peak at the end.
  const u64 fields = brief ? 200 : 10'000;
  const u64 warm = sablon::platform::peak_resident_bytes();
  const u64 start_fields = machine->vi.fields;
  while (machine->vi.fields - start_fields < fields) {
    cpu->cycles = sablon::machine::domains_deadline(machine.get(), cpu->cycles);
    if (!sablon::machine::domains_service(machine.get(), cpu->cycles)) return 1;
    cpu->pending_exceptions = 0;
  }
  const u64 grown = sablon::platform::peak_resident_bytes() - warm;
  sablon::bench::report(fmt::format("machine memory growth over {} fields", fields), fmt::format("{} KiB", grown >> 10),
                        "0 KiB (flat)", grown == 0 ? 1.0 : 0.0);
  gcn_dsp_stop(machine.get());
  wii_machine_destroy(machine.get());
  cpu_free(cpu.get());
  return 0;
}
