#include "runtime/cpu_state.hpp"

#include <cstring>
#include <memory>
#include <system_error>

#include "platform/pages.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/native_code.hpp"
#include "runtime/reservation.hpp"

namespace sablon::runtime {

struct Memory {
  platform::PageRegion mem1;
  platform::PageRegion mem2;
  platform::PageRegion locked_cache;
};

}  // namespace sablon::runtime

namespace {

using namespace sablon;
using namespace sablon::runtime;

// Stands in for the code marks of segments without RAM, whose window size of 0 keeps every access off
// them anyway.
u8 g_no_marks[1] = {0};

void map_windows(CPUState* cpu) {
  u8* const marks = code_marks();
  for (u32 segment = 0; segment < 16; ++segment) {
    cpu->window_base[segment] = nullptr;
    cpu->window_size[segment] = 0;
    cpu->window_code[segment] = g_no_marks;
  }
  for (u32 segment : {0x0u, 0x8u, 0xCu}) {
    cpu->window_base[segment] = cpu->mem1;
    cpu->window_size[segment] = cpu->mem1_size;
    cpu->window_code[segment] = marks;
  }
  if (cpu->mem2 != nullptr) {
    for (u32 segment : {0x1u, 0x9u, 0xDu}) {
      cpu->window_base[segment] = cpu->mem2;
      cpu->window_size[segment] = cpu->mem2_size;
      cpu->window_code[segment] = marks + kCodeMarkMem2Page;
    }
  }
  cpu->window_base[0xE] = cpu->locked_cache;
  cpu->window_size[0xE] = kGcnLockedCacheSize;
  cpu->window_code[0xE] = marks + kCodeMarkLockedPage;
  for (u32 segment = 0; segment < 16; ++segment) {
    const u32 start = segment << 28;
    cpu->window_end[segment] = u64{start} + cpu->window_size[segment];
    cpu->window_bias[segment] = reinterpret_cast<uintptr_t>(cpu->window_base[segment]) - start;
    cpu->window_code_bias[segment] = reinterpret_cast<uintptr_t>(cpu->window_code[segment]) - (start >> kGcnPageShift);
  }
}

}  // namespace

bool cpu_init(CPUState* cpu, u32 mem1_size, u32 mem2_size) {
  std::memset(static_cast<void*>(cpu), 0, sizeof(CPUState));
  if (mem1_size == 0 || mem1_size > kGcnMem1Size || mem2_size > kGcnMem2Size) return false;
  auto memory = std::make_unique<Memory>();
  std::error_code error;
  // One spare page behind each block keeps an unaligned fast access near the end inside the mapping.
  memory->mem1 = platform::PageRegion::allocate(mem1_size + kGcnPageSize, platform::Protection::ReadWrite, error);
  if (mem2_size != 0) {
    memory->mem2 = platform::PageRegion::allocate(mem2_size + kGcnPageSize, platform::Protection::ReadWrite, error);
  }
  memory->locked_cache =
      platform::PageRegion::allocate(kGcnLockedCacheSize + kGcnPageSize, platform::Protection::ReadWrite, error);
  if (!memory->mem1 || (mem2_size != 0 && !memory->mem2) || !memory->locked_cache) return false;
  cpu->mem1 = memory->mem1.data();
  cpu->mem1_size = mem1_size;
  cpu->mem2 = mem2_size != 0 ? memory->mem2.data() : nullptr;
  cpu->mem2_size = mem2_size;
  cpu->locked_cache = memory->locked_cache.data();
  cpu->memory = memory.release();
  cpu->fallback = gcn_interpreter_fallback;
  map_windows(cpu);
  if (!dispatch_create(cpu)) {
    cpu_free(cpu);
    return false;
  }
  cpu_reset(cpu);
  return true;
}

void cpu_reset(CPUState* cpu) {
  std::memset(cpu->gpr, 0, sizeof cpu->gpr);
  std::memset(cpu->fpr, 0, sizeof cpu->fpr);
  std::memset(cpu->sr, 0, sizeof cpu->sr);
  std::memset(cpu->gqr, 0, sizeof cpu->gqr);
  std::memset(cpu->spr, 0, sizeof cpu->spr);
  cpu->pc = 0xFFF00100;
  cpu->lr = cpu->ctr = cpu->cr = cpu->xer = cpu->fpscr = 0;
  cpu->msr = kMsrIp;
  cpu->srr0 = cpu->srr1 = cpu->dar = cpu->dsisr = cpu->ear = cpu->hid2 = 0;
  cpu->spr[287] = 0x00087102;  // PVR of the 750CL
  cpu->time_base_offset = 0;
  cpu->decrementer_value = 0;
  cpu->decrementer_cycle = 0;
  cpu->decrementer_latched = 0;
  cpu->external_interrupt = 0;
  cpu->pending_exceptions = 0;
  reservation_end(cpu);
  cpu->reserve_address = 0;
  cpu->cycles = 0;
  cpu->deadline = 0;
  cpu->halt = 0;
  cpu->yield = 0;
  if (cpu->dispatch != nullptr) dispatch_reset(cpu);
}

void cpu_free(CPUState* cpu) {
  reservation_end(cpu);
  if (cpu->dispatch != nullptr) dispatch_destroy(cpu);
  delete cpu->memory;
  std::memset(static_cast<void*>(cpu), 0, sizeof(CPUState));
}
