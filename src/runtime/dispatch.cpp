#include "runtime/dispatch.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "base/fnv1a.hpp"
#include "platform/pages.hpp"
#include "runtime/execution_frames.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_chain.hpp"
#include "runtime/native_code.hpp"

u64 gcn_native_retired_instructions = 0;

namespace sablon::runtime {

enum class Binding : u8 { kUnknown, kBound, kMiss };

struct Dispatch {
  const GcnOverlayModule* module = nullptr;
  // By guest page number, in every view of the page: the function to call without further tests, or
  // null for pages that are flagged, not bound or not RAM. Zero-filled pages, touched only where code
  // is bound, so that the loop between pages needs one load to find the next.
  platform::PageRegion callable_pages;
  GcnPageFunction* callable = nullptr;
  // Pages in each segment's RAM window (the state's windows are fixed once it has memory).
  std::array<u32, 16> window_pages{};
  // By code-mark index (physical page): 1 + the module's page row, or 0 for pages it does not hold.
  std::vector<u32> rows = std::vector<u32>(kCodeMarkPages, 0);
  std::vector<Binding> binding = std::vector<Binding>(kCodeMarkPages, Binding::kUnknown);
  std::vector<GcnPageFunction> bound = std::vector<GcnPageFunction>(kCodeMarkPages, nullptr);
  std::vector<u8> flags = std::vector<u8>(kCodeMarkPages, 0);
  std::array<GcnPageHook, 8> hooks{};
  GcnDispatchStats stats{};
  bool journal_misses = false;
  CPUState* cpu = nullptr;
  // The changes made to the callable entries, counted, so that a run made inside another can tell whether
  // it changed any (ChainPause).
  u64 changes = 0;
};

namespace {

// The first code mark of each segment's RAM window.
constexpr u32 kSegmentMarkBase[16] = {
    0, kCodeMarkMem2Page, 0, 0, 0, 0, 0, 0, 0, kCodeMarkMem2Page, 0, 0, 0, kCodeMarkMem2Page, kCodeMarkLockedPage, 0};

// The code-mark index of a RAM address, from the state's window table.
u32 mark_of(const CPUState* cpu, u32 address) {
  const u32 segment = address >> 28;
  const u32 offset = address & 0x0FFFFFFF;
  if (offset >= cpu->window_size[segment]) return ~0u;
  return kSegmentMarkBase[segment] + (offset >> kGcnPageShift);
}

// Brings the callable entries of the page at `mark` in line with its binding and flags, in each
// window that shows the page.
void publish(Dispatch& d, u32 mark) {
  GcnPageFunction const function = d.flags[mark] == 0 ? d.bound[mark] : nullptr;
  ++d.changes;
  d.cpu->bindings_changed = 1;
  d.cpu->stop_at = 0;
  for (u32 segment = 0; segment < 16; ++segment) {
    const u32 base = kSegmentMarkBase[segment];
    if (mark >= base && mark - base < d.window_pages[segment]) {
      d.callable[(segment << (28 - kGcnPageShift)) | (mark - base)] = function;
    }
  }
}

void unbind(Dispatch& d, u32 mark) {
  d.binding[mark] = Binding::kUnknown;
  if (d.bound[mark] != nullptr) {
    d.bound[mark] = nullptr;
    publish(d, mark);
  }
}

void pages_changed(void* context, u32 first_mark, u32 last_mark) {
  auto* dispatch = static_cast<Dispatch*>(context);
  for (u32 m = first_mark; m <= last_mark; ++m) unbind(*dispatch, m);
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
  mark_page_bound(mark);
  if (found == nullptr) {
    d.binding[mark] = Binding::kMiss;
    ++d.stats.misses;
    if (d.journal_misses) {
      std::fprintf(stderr, "[native-miss] page=%08x hash=%016llx\n", page, static_cast<unsigned long long>(hash));
    }
    report_untranslated_page(page);
    return nullptr;
  }
  d.binding[mark] = Binding::kBound;
  d.bound[mark] = found;
  publish(d, mark);
  ++d.stats.binds;
  return found;
}

// Offers the instruction at the PC to the page's flagged dispatchers, and runs it on the interpreter
// when none handled it: the hooks must see every instruction of a flagged page.
bool run_flagged(CPUState* cpu, Dispatch& d, u8 flags) {
  for (u32 bit = 0; bit < 8; ++bit) {
    if ((flags & (1u << bit)) && d.hooks[bit] != nullptr && d.hooks[bit](cpu, cpu->pc) != 0) {
      ++d.stats.hook_handled;
      return true;
    }
  }
  gcn_interpreter_step(cpu);
  ++d.stats.interpreted;
  return true;
}

}  // namespace

bool dispatch_create(CPUState* cpu) {
  auto d = std::make_unique<Dispatch>();
  std::error_code error;
  d->callable_pages = platform::PageRegion::allocate(std::size_t{kGuestPages} * sizeof(GcnPageFunction),
                                                     platform::Protection::ReadWrite, error);
  if (!d->callable_pages) return false;
  d->callable = reinterpret_cast<GcnPageFunction*>(d->callable_pages.data());
  for (u32 segment = 0; segment < 16; ++segment) {
    d->window_pages[segment] = (cpu->window_size[segment] + kGcnPageSize - 1) >> kGcnPageShift;
  }
  d->journal_misses = std::getenv("GCN_INTERP_LOG_NATIVE_MISSES") != nullptr;
  d->cpu = cpu;
  cpu->dispatch = d.release();
  add_invalidation_client({pages_changed, cpu->dispatch});
  return true;
}

void dispatch_reset(CPUState* cpu) {
  Dispatch& d = *cpu->dispatch;
  for (u32 m = 0; m < kCodeMarkPages; ++m) unbind(d, m);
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
  if (mark == ~0u) return;
  cpu->dispatch->flags[mark] = flags;
  publish(*cpu->dispatch, mark);
}

u8 gcn_native_page_flags(const CPUState* cpu, u32 address) {
  const u32 mark = mark_of(cpu, address);
  return mark == ~0u ? 0 : cpu->dispatch->flags[mark];
}

namespace {

// Takes the run loop's table of callable pages away for a scope and puts it back as it was when the scope
// ends, so that no page called in it goes on to the next one itself: a run with a stop address, whose loop
// must see the PC after every page, a single page's call, and a run that code run by a page (a hook's)
// makes inside another. The run loop inside clears CPUState::bindings_changed as it starts: the pages
// outside, which may be waiting for calls they made to come back, find it set again after the scope where
// it was set before it or a binding changed in it.
struct ChainPause {
  CPUState* cpu;
  void (*const* pages)(CPUState*);
  std::uintptr_t floor;
  u64 cycles;
  u32 page_return;
  bool bindings_changed;
  u64 changes;
  explicit ChainPause(CPUState* c)
      : cpu(c),
        pages(c->chain_pages),
        floor(c->chain_floor),
        cycles(c->chain_cycles),
        page_return(c->page_return),
        bindings_changed(c->bindings_changed != 0),
        changes(c->dispatch->changes) {
    c->chain_pages = nullptr;
    c->chain_floor = kNoPageChain;
    // A run inside the scope has no caller of its own to return to.
    c->page_return = kNoPageReturn;
  }
  ~ChainPause() {
    cpu->chain_pages = pages;
    // A chain state bound inside the scope has the loop's pages take the chain step from now on.
    cpu->chain_floor = gcn_native_chain_bindings == 0 ? floor : kNoPageChain;
    cpu->chain_cycles = cycles;
    cpu->page_return = page_return;
    cpu->bindings_changed = bindings_changed || cpu->dispatch->changes != changes ? 1 : 0;
    gcn_update_stop_at(cpu);
  }
  ChainPause(const ChainPause&) = delete;
  ChainPause& operator=(const ChainPause&) = delete;
};

}  // namespace

bool wii_native_call(CPUState* cpu) {
  const ChainPause paused{cpu};
  Dispatch& d = *cpu->dispatch;
  if (GcnPageFunction function = d.callable[cpu->pc >> kGcnPageShift]; function != nullptr) {
    ++d.stats.native_calls;
    function(cpu);
    return true;
  }
  const u32 mark = mark_of(cpu, cpu->pc);
  if (mark == ~0u) return false;
  if (const u8 flags = d.flags[mark]; flags != 0) return run_flagged(cpu, d, flags);
  GcnPageFunction function = d.bound[mark];
  if (function == nullptr) {
    if (d.binding[mark] == Binding::kMiss || d.module == nullptr) return false;
    function = bind(cpu, d, mark, cpu->pc & ~(kGcnPageSize - 1));
    // A listener told of a page that matched no translation may have flagged it.
    if (function == nullptr) return d.flags[mark] != 0 && run_flagged(cpu, d, d.flags[mark]);
  }
  ++d.stats.native_calls;
  function(cpu);
  return true;
}

GcnDispatchStats gcn_dispatch_stats(const CPUState* cpu) { return cpu->dispatch->stats; }

u64 gcn_dispatch_changes(const CPUState* cpu) { return cpu->dispatch->changes; }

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
    gcn_update_stop_at(cpu);
    return request.end = GcnRunEnd::kYield, true;
  }
  if (cpu->deadline != 0 && cpu->cycles >= cpu->deadline) return request.end = GcnRunEnd::kDeadline, true;
  if (cpu->pc == request.stop_pc) return request.end = GcnRunEnd::kStopPc, true;
  return false;
}

// Whether a page entered with `before` left the loop something to go on with: it ran something, or a
// hook moved the PC or the deadline or raised a stop. A page that ran nothing is followed by the
// interpreter; a hook that ended the slice (a moved deadline) has the hooked instruction wait for the
// next entry instead of running here.
[[gnu::always_inline]] inline bool page_ran(const CPUState* cpu, u32 pc, u64 cycles, u64 deadline) {
  return cpu->pc != pc || cpu->cycles != cycles || cpu->pending_exceptions || cpu->halt || cpu->yield ||
         cpu->deadline != deadline;
}

// Calls `function`, the bound page at the PC, and after it, for as long as each page makes progress and
// nothing asks the loop to stop, the page at the new PC, with the loop's own tests, fewer of them, between
// page and page. A loop with a deadline compares the count with it; one without (0) only looks whether
// one has been set since, and leaves to be run again in the other form. False when the last page ran
// nothing (see page_ran).
template <bool has_deadline>
[[gnu::always_inline]] inline bool run_bound_pages(CPUState* cpu, GcnPageFunction function) {
  GcnPageFunction* const callable = cpu->dispatch->callable;
  u32 pc = cpu->pc;
  u64 cycles = cpu->cycles;
  u64 deadline = has_deadline ? cpu->deadline : 0;
  // Counted in a register, and added when the loop ends, also when a guest data fault unwinds it. While
  // the loop runs, pages that leave call the next one themselves (page_chain), down to a floor some way
  // below the loop's own stack; those calls are the pages', not the loop's. A page so called that charged
  // nothing (it began at the chain's count, past the one at which the loop called) returns to the loop,
  // which treats it as one that it called itself and that ran nothing, at the PC it left: it is not called
  // again, and the interpreter goes on from there, unless the page asked the loop to stop or moved the
  // deadline. (A page that called another and returns where the guest came back counts as one that the
  // loop called, see page_call.)
  struct CallCount {
    CPUState* cpu;
    u64 calls = 0;
    ~CallCount() {
      cpu->chain_pages = nullptr;
      cpu->chain_floor = kNoPageChain;
      cpu->dispatch->stats.native_calls += calls;
    }
  } count{cpu};
  // Every page that the loop and the pages call from here on is the one bound at its page when it is
  // called, and stays so while this is clear.
  cpu->bindings_changed = 0;
  gcn_update_stop_at(cpu);
  cpu->chain_pages = callable;
  // With a chain state bound the pages take the chain step at their exits instead.
  cpu->chain_floor = gcn_native_chain_bindings == 0 ? page_stack_pointer() - kPageChainStack : kNoPageChain;
  cpu->chain_cycles = 0;
  while (true) {
    ++count.calls;
    function(cpu);
    if (cpu->chain_cycles > cycles && cpu->cycles == cpu->chain_cycles) {
      return page_ran(cpu, cpu->pc, cpu->chain_cycles, deadline);
    }
    if (cpu->cycles == cycles) return page_ran(cpu, pc, cycles, deadline);
    cycles = cpu->cycles;
    if (gcn_stop_requested(cpu)) return true;
    if (has_deadline) {
      deadline = cpu->deadline;
      if (cycles >= deadline) return true;
    } else if (cpu->deadline != 0) {
      return true;
    }
    pc = cpu->pc;
    function = callable[pc >> kGcnPageShift];
    if (function == nullptr) return true;
  }
}

// Whether the loop would hand the page at `pc` to the interpreter: no translation is bound to it or
// could be (the module has no row for it, or its bytes matched none), and no dispatcher is flagged on it.
bool interpreted_only(const CPUState* cpu, u32 pc) {
  const Dispatch& d = *cpu->dispatch;
  if (d.callable[pc >> kGcnPageShift] != nullptr) return false;
  const u32 mark = mark_of(cpu, pc);
  if (mark == ~0u) return true;
  // With no flag, a bound page would be callable.
  return d.flags[mark] == 0 && (d.rows[mark] == 0 || d.binding[mark] == Binding::kMiss);
}

// The run loop, in a form for runs with a stop address and one for runs without, which needs no
// register for it between pages.
template <bool has_stop>
void run_pages(CPUState* cpu, RunRequest& request) {
  const u32 stop_pc = has_stop ? request.stop_pc : ~0u;
  while (!must_stop(cpu, request)) {
    const u32 pc = cpu->pc;
    // The page holding the stop address runs on the interpreter, which sees every instruction's address;
    // a translation could branch to it and go on without returning. With a stop address the loop looks
    // at the PC after every page.
    if (!has_stop || ((pc ^ stop_pc) & ~(kGcnPageSize - 1)) != 0) {
      if (GcnPageFunction function = cpu->dispatch->callable[pc >> kGcnPageShift]; function != nullptr) {
        if (has_stop) {
          const u64 cycles = cpu->cycles;
          const u64 deadline = cpu->deadline;
          ++cpu->dispatch->stats.native_calls;
          function(cpu);
          if (page_ran(cpu, pc, cycles, deadline)) continue;
        } else if (cpu->deadline != 0 ? run_bound_pages<true>(cpu, function) : run_bound_pages<false>(cpu, function)) {
          continue;
        }
      } else {
        const u64 cycles = cpu->cycles;
        const u64 deadline = cpu->deadline;
        if (wii_native_call(cpu) && page_ran(cpu, pc, cycles, deadline)) continue;
      }
    }
    // No translation here (or a page that returned without running anything): interpret the rest of
    // this page, and the pages after it that nothing else would run.
    cpu->dispatch->stats.interpreted += gcn_interpreter_run_pages(cpu, stop_pc, interpreted_only);
  }
}

void run_work(CPUState* cpu, void* context) {
  auto& request = *static_cast<RunRequest*>(context);
  if (request.stop_pc != ~0u) {
    run_pages<true>(cpu, request);
  } else {
    run_pages<false>(cpu, request);
  }
}

}  // namespace

GcnRunEnd gcn_run(CPUState* cpu, u32 stop_pc) {
  const ChainPause paused{cpu};
  RunRequest request{stop_pc, GcnRunEnd::kDeadline};
  if (!wii_guest_execute(cpu, run_work, &request)) return GcnRunEnd::kFault;
  return request.end;
}
