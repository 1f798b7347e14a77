#include "runtime/dispatch.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "base/fnv1a.hpp"
#include "runtime/execution_frames.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"

u64 gcn_native_retired_instructions = 0;

namespace sablon::runtime {

enum class Binding : u8 { kUnknown, kBound, kMiss };

struct Dispatch {
  const GcnOverlayModule* module = nullptr;
  // By code-mark index (physical page): 1 + the module's page row, or 0 for pages it does not hold.
  std::vector<u32> rows = std::vector<u32>(kCodeMarkPages, 0);
  std::vector<Binding> binding = std::vector<Binding>(kCodeMarkPages, Binding::kUnknown);
  std::vector<GcnPageFunction> bound = std::vector<GcnPageFunction>(kCodeMarkPages, nullptr);
  std::vector<u8> flags = std::vector<u8>(kCodeMarkPages, 0);
  std::array<GcnPageHook, 8> hooks{};
  GcnDispatchStats stats{};
  bool journal_misses = false;
};

namespace {

void pages_changed(void* context, u32 first_mark, u32 last_mark) {
  auto* dispatch = static_cast<Dispatch*>(context);
  for (u32 m = first_mark; m <= last_mark; ++m) {
    dispatch->binding[m] = Binding::kUnknown;
    dispatch->bound[m] = nullptr;
  }
}

// Binds the page at `mark` (guest page `page`) by content; returns its function or null.
GcnPageFunction bind(CPUState* cpu, Dispatch& d, u32 mark, u32 page) {
  const u32 row_plus_one = d.rows[mark];
  if (row_plus_one == 0) return nullptr;
  u32 available = 0;
  const u8* bytes = gcn_mem_resolve(cpu, page, &available);
  if (bytes == nullptr || available < kGcnPageSize) return nullptr;
  const u64 hash = fnv1a64(std::span<const u8>(bytes, kGcnPageSize));
  const GcnOverlayPage& row = d.module->pages[row_plus_one - 1];
  GcnPageFunction found = nullptr;
  for (u32 v = 0; v < row.variant_count && found == nullptr; ++v) {
    const GcnOverlayVariant& variant = d.module->variants[row.first_variant + v];
    if (variant.hash == hash) found = variant.function;
  }
  code_marks()[mark] |= kCodeMarkBound;
  if (found == nullptr) {
    d.binding[mark] = Binding::kMiss;
    ++d.stats.misses;
    if (d.journal_misses) {
      std::fprintf(stderr, "[native-miss] page=%08x hash=%016llx\n", page, static_cast<unsigned long long>(hash));
    }
    return nullptr;
  }
  d.binding[mark] = Binding::kBound;
  d.bound[mark] = found;
  ++d.stats.binds;
  return found;
}

// Offers the instruction at the PC to the page's flagged dispatchers; true when one handled it.
bool run_page_hooks(CPUState* cpu, Dispatch& d, u8 flags) {
  for (u32 bit = 0; bit < 8; ++bit) {
    if ((flags & (1u << bit)) && d.hooks[bit] != nullptr && d.hooks[bit](cpu, cpu->pc) != 0) {
      ++d.stats.hook_handled;
      return true;
    }
  }
  return false;
}

// The code-mark index of a RAM address, from the state's window table.
u32 mark_of(const CPUState* cpu, u32 address) {
  static constexpr u32 kBase[16] = {
      0, kCodeMarkMem2Page, 0, 0, 0, 0, 0, 0, 0, kCodeMarkMem2Page, 0, 0, 0, kCodeMarkMem2Page, kCodeMarkLockedPage, 0};
  const u32 segment = address >> 28;
  const u32 offset = address & 0x0FFFFFFF;
  if (offset >= cpu->window_size[segment]) return ~0u;
  return kBase[segment] + (offset >> kGcnPageShift);
}

}  // namespace

void dispatch_create(CPUState* cpu) {
  auto* d = new Dispatch;
  d->journal_misses = std::getenv("GCN_INTERP_LOG_NATIVE_MISSES") != nullptr;
  cpu->dispatch = d;
  add_invalidation_client({pages_changed, d});
}

void dispatch_reset(CPUState* cpu) {
  Dispatch& d = *cpu->dispatch;
  std::fill(d.binding.begin(), d.binding.end(), Binding::kUnknown);
  std::fill(d.bound.begin(), d.bound.end(), nullptr);
  d.stats = {};
}

void dispatch_destroy(CPUState* cpu) {
  remove_invalidation_client(cpu->dispatch);
  delete cpu->dispatch;
  cpu->dispatch = nullptr;
}

}  // namespace sablon::runtime

using namespace sablon::runtime;

bool gcn_overlay_module_bind(CPUState* cpu, const GcnOverlayModule* module) {
  Dispatch& d = *cpu->dispatch;
  std::vector<u32> rows(kCodeMarkPages, 0);
  if (module != nullptr) {
    for (u32 i = 0; i < module->page_count; ++i) {
      const GcnOverlayPage& page = module->pages[i];
      const u32 mark = mark_of(cpu, page.page_start);
      const bool malformed = (page.page_start & (kGcnPageSize - 1)) != 0 ||
                             page.page_end != page.page_start + kGcnPageSize || mark == ~0u ||
                             u64{page.first_variant} + page.variant_count > module->variant_count;
      if (malformed) return false;
      rows[mark] = i + 1;
    }
  }
  d.module = module;
  d.rows = std::move(rows);
  dispatch_reset(cpu);
  return true;
}

void gcn_native_page_hook_set(CPUState* cpu, u8 flag, GcnPageHook hook) {
  for (u32 bit = 0; bit < 8; ++bit) {
    if (flag & (1u << bit)) cpu->dispatch->hooks[bit] = hook;
  }
}

void gcn_native_page_flags_set(CPUState* cpu, u32 address, u8 flags) {
  const u32 mark = mark_of(cpu, address);
  if (mark != ~0u) cpu->dispatch->flags[mark] = flags;
}

u8 gcn_native_page_flags(const CPUState* cpu, u32 address) {
  const u32 mark = mark_of(cpu, address);
  return mark == ~0u ? 0 : cpu->dispatch->flags[mark];
}

bool wii_native_call(CPUState* cpu) {
  Dispatch& d = *cpu->dispatch;
  const u32 mark = mark_of(cpu, cpu->pc);
  if (mark == ~0u) return false;
  if (const u8 flags = d.flags[mark]; flags != 0) {
    if (run_page_hooks(cpu, d, flags)) return true;
    // The hooks must see every instruction of a flagged page, so it runs one instruction at a time.
    gcn_interpreter_step(cpu);
    ++d.stats.interpreted;
    return true;
  }
  GcnPageFunction function = d.bound[mark];
  if (function == nullptr) {
    if (d.binding[mark] == Binding::kMiss || d.module == nullptr) return false;
    function = bind(cpu, d, mark, cpu->pc & ~(kGcnPageSize - 1));
    if (function == nullptr) return false;
  }
  ++d.stats.native_calls;
  function(cpu);
  return true;
}

GcnDispatchStats gcn_dispatch_stats(const CPUState* cpu) { return cpu->dispatch->stats; }

namespace {

struct RunRequest {
  u32 stop_pc;
  GcnRunEnd end;
};

bool must_stop(CPUState* cpu, RunRequest& request) {
  if (cpu->halt) return request.end = GcnRunEnd::kHalt, true;
  if (cpu->pending_exceptions) return request.end = GcnRunEnd::kException, true;
  if (cpu->yield) {
    cpu->yield = 0;
    return request.end = GcnRunEnd::kYield, true;
  }
  if (cpu->deadline != 0 && cpu->cycles >= cpu->deadline) return request.end = GcnRunEnd::kDeadline, true;
  if (cpu->pc == request.stop_pc) return request.end = GcnRunEnd::kStopPc, true;
  return false;
}

void run_work(CPUState* cpu, void* context) {
  auto& request = *static_cast<RunRequest*>(context);
  Dispatch& d = *cpu->dispatch;
  const u32 stop_page = request.stop_pc & ~(kGcnPageSize - 1);
  const bool has_stop = request.stop_pc != ~0u;
  GcnPageFunction* const bound = d.bound.data();
  const u8* const flags = d.flags.data();
  while (!must_stop(cpu, request)) {
    u32 pc_before = cpu->pc;
    u64 cycles_before = cpu->cycles;
    u64 deadline_before = cpu->deadline;
    // The page holding the stop address runs on the interpreter, which sees every instruction's address;
    // a translation could branch to it and go on without returning.
    if (!has_stop || (pc_before & ~(kGcnPageSize - 1)) != stop_page) {
      // The common case first: a bound page without hooks.
      const u32 mark = mark_of(cpu, pc_before);
      GcnPageFunction function = mark != ~0u && flags[mark] == 0 ? bound[mark] : nullptr;
      bool ran = false;
      if (function != nullptr) {
        // Bound pages without hooks, one after another for as long as each makes progress and nothing
        // asks the loop to stop: the loop's own tests, fewer of them, between page and page.
        bool progressed = false;
        while (true) {
          ++d.stats.native_calls;
          function(cpu);
          progressed = cpu->pc != pc_before || cpu->cycles != cycles_before;
          if (!progressed || has_stop || (cpu->halt | cpu->yield) != 0 || cpu->pending_exceptions != 0) break;
          if (cpu->deadline != 0 && cpu->cycles >= cpu->deadline) break;
          const u32 next = mark_of(cpu, cpu->pc);
          if (next == ~0u || flags[next] != 0 || bound[next] == nullptr) break;
          function = bound[next];
          pc_before = cpu->pc;
          cycles_before = cpu->cycles;
          deadline_before = cpu->deadline;
        }
        if (progressed) continue;
        ran = true;
      } else {
        ran = wii_native_call(cpu);
      }
      // A page that ran nothing is followed by the interpreter, unless a hook ended the slice (a moved
      // deadline): the hooked instruction must then wait for the next entry, not run here.
      if (ran && (cpu->pc != pc_before || cpu->cycles != cycles_before || cpu->pending_exceptions || cpu->halt ||
                  cpu->yield || cpu->deadline != deadline_before)) {
        continue;
      }
    }
    // No translation here (or a page that returned without running anything): interpret the rest of
    // this page.
    const u32 page = cpu->pc & ~(kGcnPageSize - 1);
    d.stats.interpreted += gcn_interpreter_run(cpu, page, page + kGcnPageSize, request.stop_pc);
  }
}

}  // namespace

GcnRunEnd gcn_run(CPUState* cpu, u32 stop_pc) {
  RunRequest request{stop_pc, GcnRunEnd::kDeadline};
  if (!wii_guest_execute(cpu, run_work, &request)) return GcnRunEnd::kFault;
  return request.end;
}
