// Any instruction words and starting registers: the interpreter runs them without crashing the host or
// touching memory outside the guest's. The input is 32 register words, then the code.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/big_endian.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/spr.hpp"

namespace {

CPUState* processor() {
  static CPUState cpu{};
  static bool ready = cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size);
  return ready ? &cpu : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CPUState* cpu = processor();
  if (cpu == nullptr || size < 128) return 0;
  cpu_reset(cpu);
  for (u32 r = 0; r < 32; ++r) cpu->gpr[r] = sablon::load_be32(data + 4 * r);
  cpu->msr = kMsrFp | (cpu->gpr[0] & (kMsrPr | kMsrFe0 | kMsrFe1));
  cpu->hid2 = cpu->gpr[1] & (kHid2Pse | kHid2Lsqe | kHid2Lce);
  cpu->fpscr = cpu->gpr[2];
  for (u32 g = 0; g < 8; ++g) cpu->gqr[g] = cpu->gpr[8 + g];
  const std::size_t code = std::min<std::size_t>(size - 128, 0x4000);
  u32 available = 0;
  u8* at = gcn_mem_resolve(cpu, 0x80003000, &available);
  std::memcpy(at, data + 128, code);
  std::memset(at + code, 0, 16);
  cpu->pc = 0x80003000;
  for (int slice = 0; slice < 8; ++slice) {
    cpu->deadline = cpu->cycles + 512;
    const GcnRunEnd end = gcn_run(cpu, ~0u);
    cpu->pending_exceptions = 0;
    if (end == GcnRunEnd::kHalt) break;
  }
  sablon::runtime::reset_native_code();
  return 0;
}
