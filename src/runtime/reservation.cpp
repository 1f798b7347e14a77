#include "runtime/reservation.hpp"

#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"

namespace sablon::runtime {

namespace {

// Lets go of the page mark the state holds, whether or not its reservation is still valid.
void release_mark(CPUState* cpu) {
  if (cpu->reserve_mark == 0) return;
  release_reservation_mark(cpu->reserve_mark - 1);
  cpu->reserve_mark = 0;
}

}  // namespace

void reservation_take(CPUState* cpu, u32 address) {
  release_mark(cpu);
  cpu->reserve_address = address & ~31u;
  cpu->reserve_valid = 1;
  // A line outside RAM needs no mark: no fast store reaches it.
  const u32 physical = gcn_mem_physical(cpu, address);
  if (physical == ~0u) return;
  const u32 mark = code_mark_index(physical);
  hold_reservation_mark(mark);
  cpu->reserve_mark = mark + 1;
}

void reservation_end(CPUState* cpu) {
  cpu->reserve_valid = 0;
  release_mark(cpu);
}

void reservation_store(CPUState* cpu, u32 address, u32 width) {
  if (cpu->reserve_valid) {
    // Reservations are on physical lines: any mirror of the line clears it.
    const u32 reserved = gcn_mem_physical(cpu, cpu->reserve_address);
    const u32 first = gcn_mem_physical(cpu, address);
    const u32 last = gcn_mem_physical(cpu, address + width - 1);
    const auto same_line = [&](u32 physical) { return physical != ~0u && ((physical ^ reserved) & ~31u) == 0; };
    if (reserved != ~0u && (same_line(first) || same_line(last))) cpu->reserve_valid = 0;
  }
  if (cpu->reserve_valid == 0) release_mark(cpu);
}

void reservation_device_write(CPUState* cpu, u32 address, u32 length) {
  if (cpu->reserve_valid == 0 || length == 0) return;
  const u32 line = gcn_mem_physical(cpu, cpu->reserve_address);
  const u32 first = gcn_mem_physical(cpu, address);
  if (line == ~0u || first == ~0u) return;
  if (u64{line} + 32 > first && line < u64{first} + length) reservation_end(cpu);
}

}  // namespace sablon::runtime
