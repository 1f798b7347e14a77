#include "runtime/cpu_state.hpp"

#include <array>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/access_faults.hpp"
#include "platform/mirrored_memory.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/reservation.hpp"

namespace sablon::runtime {

struct Memory {
  platform::MirroredMemory ram;
  // The range that translated code reaches (CPUState::fault_base).
  platform::MirroredMemory fault_ram;
  std::unique_ptr<u32[]> store_tags;
};

}  // namespace sablon::runtime

namespace {

using namespace sablon;
using namespace sablon::runtime;

// Stands in for the code marks of segments without RAM, whose window size of 0 keeps every access off
// them anyway.
u8 g_no_marks[1] = {0};

// The views of MEM1 (physical, cached, uncached) and of MEM2, by the top four address bits.
constexpr std::array<u32, 3> kMem1Segments = {0x0, 0x8, 0xC};
constexpr std::array<u32, 3> kMem2Segments = {0x1, 0x9, 0xD};

void map_windows(CPUState* cpu) {
  u8* const marks = code_marks();
  for (u32 segment = 0; segment < 16; ++segment) {
    cpu->window_base[segment] = nullptr;
    cpu->window_size[segment] = 0;
    cpu->window_code[segment] = g_no_marks;
  }
  for (u32 segment : kMem1Segments) {
    cpu->window_base[segment] = cpu->mem1;
    cpu->window_size[segment] = cpu->mem1_size;
    cpu->window_code[segment] = marks;
  }
  if (cpu->mem2 != nullptr) {
    for (u32 segment : kMem2Segments) {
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
    for (u32 width = 0; width < 4; ++width) {
      const u32 size = 1u << width;
      cpu->window_limit[width][segment] =
          cpu->window_size[segment] >= size ? cpu->window_end[segment] - (size - 1) : u64{start};
    }
  }
}

// Where each block lies in the one memory object behind all of guest RAM, and the guest segments that
// show it. Every view is the same bytes, so a store through one is seen through the others.
struct Block {
  u32 offset;
  u32 size;
  std::array<u32, 3> segments;
  u32 views;
};

u32 mirror_round(u32 size) {
  const auto granularity = static_cast<u32>(platform::kMirrorGranularity);
  return (size + granularity - 1) / granularity * granularity;
}

// The guest's 4 GiB, and the pages beyond it where translated code's accesses past the top fault
// (runtime::kFaultRangeBeyond).
constexpr std::size_t kGuestSpan = (std::size_t{1} << 32) + kFaultRangeBeyond;
// The range that translated code reaches: the guest's span after a guard where its sums below the guest's
// address 0 fault (runtime::kFaultRangeBefore).
constexpr std::size_t kFaultSpan = kFaultRangeBefore + kGuestSpan;
static_assert(kFaultRangeBefore % platform::kMirrorGranularity == 0);

bool map_ram(Memory& memory, u32 mem1_size, u32 mem2_size) {
  const u32 mem1_span = mirror_round(mem1_size);
  const u32 mem2_span = mirror_round(mem2_size);
  const Block blocks[] = {
      {0, mem1_span, kMem1Segments, 3},
      {mem1_span, mem2_span, kMem2Segments, mem2_size != 0 ? 3u : 0u},
      {mem1_span + mem2_span, mirror_round(kGcnLockedCacheSize), {0xE}, 1},
  };
  std::error_code error;
  memory.ram = platform::MirroredMemory::create(kGuestSpan, mem1_span + mem2_span + blocks[2].size, error);
  if (!memory.ram) return false;
  memory.fault_ram = memory.ram.share(kFaultSpan, error);
  if (!memory.fault_ram) return false;
  for (const Block& block : blocks) {
    for (u32 i = 0; i < block.views; ++i) {
      const std::size_t at = std::size_t{block.segments[i]} << 28;
      if (!memory.ram.map(at, block.offset, block.size, error) ||
          !memory.fault_ram.map(kFaultRangeBefore + at, block.offset, block.size, error)) {
        return false;
      }
    }
  }
  // The fault range shows whole pages of RAM only: the rest of a view's last piece is inaccessible. Set
  // once every view is in, since a range that moves while a view goes in takes its views again whole.
  const u32 sizes[] = {mem1_size, mem2_size, kGcnLockedCacheSize};
  for (u32 b = 0; b < 3; ++b) {
    const Block& block = blocks[b];
    const u32 whole = sizes[b] / kGcnPageSize * kGcnPageSize;
    for (u32 i = 0; i < block.views && whole < block.size; ++i) {
      const std::size_t at = std::size_t{block.segments[i]} << 28;
      if (!memory.fault_ram.protect(kFaultRangeBefore + at + whole, block.size - whole,
                                    platform::MirroredMemory::Access::none, error)) {
        return false;
      }
    }
  }
  return platform::add_access_fault_range(memory.fault_ram.data(), kFaultSpan);
}

}  // namespace

bool cpu_init(CPUState* cpu, u32 mem1_size, u32 mem2_size) {
  std::memset(static_cast<void*>(cpu), 0, sizeof(CPUState));
  cpu->chain_floor = kNoPageChain;
  cpu->page_return = kNoPageReturn;
  if (mem1_size == 0 || mem1_size > kGcnMem1Size || mem2_size > kGcnMem2Size) return false;
  auto memory = std::make_unique<Memory>();
  if (!map_ram(*memory, mem1_size, mem2_size)) return false;
  u8* const base = memory->ram.data();
  cpu->guest_base = base;
  cpu->fault_base = memory->fault_ram.data() + kFaultRangeBefore;
  cpu->mem1 = base + 0x80000000u;
  cpu->mem1_size = mem1_size;
  cpu->mem2 = mem2_size != 0 ? base + 0x90000000u : nullptr;
  cpu->mem2_size = mem2_size;
  cpu->locked_cache = base + kGcnLockedCacheBase;
  memory->store_tags = std::make_unique_for_overwrite<u32[]>(kGuestPages);
  add_store_table({memory->store_tags.get(), mem1_size, mem2_size, &memory->fault_ram});
  cpu->store_tags = memory->store_tags.get();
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
  gcn_update_stop_at(cpu);
}

void cpu_free(CPUState* cpu) {
  reservation_end(cpu);
  if (cpu->dispatch != nullptr) dispatch_destroy(cpu);
  if (cpu->memory != nullptr) {
    remove_store_table(cpu->memory->store_tags.get());
    platform::remove_access_fault_range(cpu->memory->fault_ram.data());
  }
  delete cpu->memory;
  std::memset(static_cast<void*>(cpu), 0, sizeof(CPUState));
}
