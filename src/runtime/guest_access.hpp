// The inline test that decides whether a guest access may take the fast path: RAM through the state's
// window table. Everything else (devices, ROM, code pages, reservations, faults) goes through the
// out-of-line accessors of memory.hpp.
#pragma once

#include "runtime/memory.hpp"

namespace sablon::runtime {

// The host address of `size` bytes at `address` when they all lie in one RAM window, else null.
[[gnu::always_inline]] inline u8* fast_window(const CPUState* cpu, u32 address, u32 size) {
  const u32 segment = address >> 28;
  const u32 offset = address & 0x0FFFFFFF;
  if (offset + size > cpu->window_size[segment]) return nullptr;
  return cpu->window_base[segment] + offset;
}

// As fast_window, for stores: also null when a page under the bytes carries a code mark or the store
// meets the reservation line, so that the slow path reports it.
[[gnu::always_inline]] inline u8* fast_store_window(const CPUState* cpu, u32 address, u32 size) {
  const u32 segment = address >> 28;
  const u32 offset = address & 0x0FFFFFFF;
  if (offset + size > cpu->window_size[segment]) return nullptr;
  const u8* marks = cpu->window_code[segment];
  if ((marks[offset >> kGcnPageShift] | marks[(offset + size - 1) >> kGcnPageShift]) != 0) return nullptr;
  // A store whose first or last byte meets any mirror of the reserved line (and, harmlessly, the same
  // offset in the other block) goes slow; an unaligned store may reach the line from the one before.
  if (cpu->reserve_valid && (((address ^ cpu->reserve_address) & 0x0FFFFFE0u) == 0 ||
                             (((address + size - 1) ^ cpu->reserve_address) & 0x0FFFFFE0u) == 0)) {
    return nullptr;
  }
  return cpu->window_base[segment] + offset;
}

}  // namespace sablon::runtime
