// Pane transforms over random panes, draw information, parents, stack pointers and registers: a decline
// leaves the processor, the guest memory around the pane and the host's floating-point environment as
// they were; a transform writes matrices that are finite and equal to their own plan.
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/big_endian.hpp"
#include "native/menu/menu_transform.hpp"
#include "runtime/memory.hpp"
#include "support/fuzz_bytes.hpp"
#include "support/guest_processor.hpp"

namespace {

constexpr u32 kArea = 0x80300000;  // pane, information, parent and stack all lie in these 64 KiB
constexpr u32 kAreaBytes = 0x10000;
constexpr u32 kR2 = 0x8169C400;

using sablon::fuzzing::guest_byte;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CPUState* cpu = sablon::fuzzing::guest_processor();
  sablon::fuzzing::FuzzBytes in{data, size};
  u8* area = guest_byte(cpu, kArea);
  std::memset(area, 0, kAreaBytes);
  in.take(area, 0x800);
  cpu->pc = 0x8151F22C;
  cpu->msr = 0x2000;
  cpu->hid2 = 0xA0000000;
  cpu->fpscr = in.get<u8>() & 0x04;
  cpu->gpr[2] = kR2;
  cpu->gpr[1] = kArea + 0x1000 + (in.get<u16>() & 0xFFF8);
  cpu->gpr[3] = kArea + (in.get<u16>() & 0x7FF);
  cpu->gpr[4] = kArea + (in.get<u16>() & 0x7FF);
  for (auto& f : cpu->fpr) {
    f.ps0 = std::bit_cast<double>(in.get<u64>());
    f.ps1 = std::bit_cast<double>(in.get<u64>());
  }
  cpu->cycles = in.get<u16>();
  cpu->deadline = in.get<u16>();
  sablon::store_be32(guest_byte(cpu, kR2 - 0x6E10), 0x3F800000);
  sablon::store_be32(guest_byte(cpu, kR2 - 0x6F44), 0x3F800000);
  sablon::store_be32(guest_byte(cpu, kR2 - 0x6F38), 0x40000000);
  sablon::store_be32(guest_byte(cpu, kR2 - 0x65C8), 0x3FF00000);
  sablon::store_be32(guest_byte(cpu, 0x81697EDC), 0x3F800000);

  std::vector<u8> before_cpu(sizeof *cpu);
  std::memcpy(before_cpu.data(), cpu, sizeof *cpu);
  const std::vector<u8> before_area(area, area + kAreaBytes);
  std::feclearexcept(FE_ALL_EXCEPT);
  WiiMenuTransformPlan plan{};
  cpu->gpr[30] = cpu->gpr[3];
  cpu->gpr[31] = cpu->gpr[4];
  const bool planned = wii_menu_transform_plan(cpu, &plan);
  std::memcpy(cpu, before_cpu.data(), sizeof *cpu);
  const bool applied = wii_menu_transform_apply(cpu);
  if (std::fetestexcept(FE_ALL_EXCEPT) != 0) std::abort();
  if (!applied) {
    if (std::memcmp(before_cpu.data(), cpu, sizeof *cpu) != 0) std::abort();
    if (std::memcmp(before_area.data(), area, kAreaBytes) != 0) std::abort();
    return 0;
  }
  if (!planned || cpu->pc != 0x8151F3D4) std::abort();
  for (u32 i = 0; i < 12; ++i) {
    const u32 local = sablon::load_be32(guest_byte(cpu, plan.pane + 84 + 4 * i));
    const u32 global = sablon::load_be32(guest_byte(cpu, plan.pane + 132 + 4 * i));
    if (local != std::bit_cast<u32>(plan.local[i]) || global != std::bit_cast<u32>(plan.global[i])) std::abort();
    if (!std::isfinite(plan.global[i])) std::abort();
  }
  return 0;
}
