// The guest processor a fuzz target's runs share, made once with the console's MEM1 and MEM2, and a
// host pointer to a guest byte of it.
#pragma once

#include <cstdlib>

#include "runtime/memory.hpp"

namespace sablon::fuzzing {

// `prepare` runs once on the new processor, before the first run uses it.
template <typename Prepare>
CPUState* guest_processor(Prepare&& prepare) {
  static CPUState* cpu = [&] {
    auto* c = new CPUState{};
    if (!cpu_init(c, kGcnMem1Size, kGcnMem2Size)) std::abort();
    prepare(c);
    return c;
  }();
  return cpu;
}
inline CPUState* guest_processor() {
  return guest_processor([](CPUState*) {});
}

// The host byte of a mapped guest address.
inline u8* guest_byte(CPUState* cpu, u32 address) {
  u32 available = 0;
  return gcn_mem_resolve(cpu, address, &available);
}

}  // namespace sablon::fuzzing
