#include "runtime/dispatch.hpp"

#include <span>

#include "base/big_endian.hpp"
#include "base/fnv1a.hpp"
#include "guest_fixture.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"

namespace sablon::testing {
namespace {

constexpr u32 kPage = 0x80010000;
int g_calls = 0;

// Stands in for a translation: retires the instruction at the PC as a no-op.
void fake_page(CPUState* cpu) {
  ++g_calls;
  cpu->pc += 4;
  cpu->cycles += 1;
}

class Dispatch : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    g_calls = 0;
    u32 available = 0;
    page = gcn_mem_resolve(&cpu, kPage, &available);
    for (u32 w = 0; w < 1024; ++w) store_be32(page + 4 * w, 0x60000000);  // nop
    rows[0] = {kPage, kPage + kGcnPageSize, 0, 1};
    variants[0] = {fnv1a64(std::span<const u8>(page, kGcnPageSize)), fake_page};
    module = {rows, 1, variants, 1};
    ASSERT_TRUE(gcn_overlay_module_bind(&cpu, &module));
    cpu.pc = kPage;
  }

  // Puts the processor in its power-on state at the page, bound to `function`, with the given deadline.
  void restart(GcnPageFunction function, u64 deadline) {
    cpu_reset(&cpu);
    g_calls = 0;
    variants[0].function = function;
    ASSERT_TRUE(gcn_overlay_module_bind(&cpu, &module));
    cpu.pc = kPage;
    cpu.deadline = deadline;
  }

  u8* page = nullptr;
  GcnOverlayPage rows[1]{};
  GcnOverlayVariant variants[1]{};
  GcnOverlayModule module{};
};

TEST_F(Dispatch, BindsByContentAndUnbindsOnAStoreUntilTheBytesReturn) {
  EXPECT_TRUE(wii_native_call(&cpu));
  EXPECT_EQ(g_calls, 1);
  mem_write32_legacy(&cpu, kPage + 0x800, 0x38600001);  // the guest changes its code
  cpu.pc = kPage;
  EXPECT_FALSE(wii_native_call(&cpu)) << "re-hashed, no variant matches";
  EXPECT_FALSE(wii_native_call(&cpu));
  mem_write32_legacy(&cpu, kPage + 0x800, 0x60000000);
  EXPECT_TRUE(wii_native_call(&cpu)) << "the original bytes bind again";
  EXPECT_EQ(g_calls, 2);
  const GcnDispatchStats stats = gcn_dispatch_stats(&cpu);
  EXPECT_EQ(stats.binds, 2u);
  EXPECT_EQ(stats.misses, 1u);
}

TEST_F(Dispatch, StoresStillUnbindAfterTheCodeStateIsClearedForANewTitle) {
  // Booting a title forgets the watches and marks of the program before it, on a processor that lives
  // on; its dispatcher must go on hearing of stores into code.
  runtime::reset_native_code();
  ASSERT_TRUE(gcn_overlay_module_bind(&cpu, &module));
  EXPECT_TRUE(wii_native_call(&cpu));
  mem_write32_legacy(&cpu, kPage + 0x800, 0x38600001);
  cpu.pc = kPage;
  EXPECT_FALSE(wii_native_call(&cpu)) << "the changed page is no longer bound";
  EXPECT_EQ(g_calls, 1);
}

TEST_F(Dispatch, ReportedDmaUnbindsToo) {
  EXPECT_TRUE(wii_native_call(&cpu));
  page[0x10] = 0xFF;  // behind the runtime's back, then reported
  gcn_native_code_content_dirty(0x00010010, 1);
  EXPECT_FALSE(wii_native_call(&cpu));
}

// Runs gcn_run from the PC for `cycles` more cycles.
void run_for(CPUState& cpu, u64 cycles) {
  cpu.deadline = cpu.cycles + cycles;
  ASSERT_EQ(gcn_run(&cpu, ~0u), GcnRunEnd::kDeadline);
}

TEST_F(Dispatch, AStoreThroughAnotherMirrorUnbindsThePageForTheRunLoop) {
  run_for(cpu, 3);
  EXPECT_EQ(g_calls, 3) << "bound on first use, then called page after page";
  mem_write32_legacy(&cpu, 0xC0010800, 0x38600001);  // the uncached view of the same page
  cpu.pc = kPage;
  run_for(cpu, 3);
  EXPECT_EQ(g_calls, 3) << "the changed bytes match no variant: interpreted";
  EXPECT_EQ(gcn_dispatch_stats(&cpu).interpreted, 3u);
}

u32 decline(CPUState*, u32) { return 0; }

TEST_F(Dispatch, FlaggingABoundPageSendsItToItsHooksUntilTheFlagIsCleared) {
  run_for(cpu, 2);
  ASSERT_EQ(g_calls, 2);
  gcn_native_page_hook_set(&cpu, kGcnPageFlagGameMods, decline);
  gcn_native_page_flags_set(&cpu, 0x00010000, kGcnPageFlagGameMods);  // any view names the page
  run_for(cpu, 2);
  EXPECT_EQ(g_calls, 2) << "a flagged page runs on the interpreter, in every view";
  EXPECT_EQ(gcn_dispatch_stats(&cpu).interpreted, 2u);
  gcn_native_page_flags_set(&cpu, kPage, 0);
  run_for(cpu, 2);
  EXPECT_EQ(g_calls, 4) << "the binding stayed";
  EXPECT_EQ(gcn_dispatch_stats(&cpu).binds, 1u);
}

TEST_F(Dispatch, MalformedModulesAreRefused) {
  GcnOverlayPage bad[] = {{kPage + 4, kPage + 4 + kGcnPageSize, 0, 1}};
  GcnOverlayModule misaligned{bad, 1, variants, 1};
  EXPECT_FALSE(gcn_overlay_module_bind(&cpu, &misaligned));
  GcnOverlayPage beyond[] = {{kPage, kPage + kGcnPageSize, 1, 1}};
  GcnOverlayModule past_variants{beyond, 1, variants, 1};
  EXPECT_FALSE(gcn_overlay_module_bind(&cpu, &past_variants));
  EXPECT_TRUE(wii_native_call(&cpu)) << "the installed module stays";
}

// What the pages see of a change of bindings: the flag as each of the first three calls finds it, and as
// the first finds it after a run it makes inside its own (as a hook's code may), where it makes one.
struct BindingsCase {
  const char* name;
  bool change_before;  // the first call changes a binding (before its inner run, if it makes one)
  bool inner_run;      // the first call runs the page once more inside its own run
  bool change_inside;  // that inner call changes a binding
};
const BindingsCase* g_bindings_case = nullptr;
u8 g_bindings_seen[3];
u8 g_bindings_after_inner;

void change_a_binding(CPUState* cpu) { gcn_native_page_flags_set(cpu, kPage + kGcnPageSize, 0); }

void page_that_watches_bindings(CPUState* cpu) {
  fake_page(cpu);
  const int call = g_calls;
  if (call <= 3) g_bindings_seen[call - 1] = cpu->bindings_changed;
  const BindingsCase& c = *g_bindings_case;
  if (call == 2 && c.inner_run && c.change_inside) change_a_binding(cpu);
  if (call != 1) return;
  if (c.change_before) change_a_binding(cpu);
  if (c.inner_run) {
    const u64 outer = cpu->deadline;
    cpu->deadline = cpu->cycles + 1;
    EXPECT_EQ(gcn_run(cpu, ~0u), GcnRunEnd::kDeadline);
    cpu->deadline = outer;
    g_bindings_after_inner = cpu->bindings_changed;
  }
}

// A change of any page's binding raises the flag that sends pages calling one another back to the run
// loop (a page that called another reads it, in place of looking up its own binding again, before it goes
// on), and the loop clears it as it starts them again. A run made inside the loop's, which clears it too,
// leaves it raised where it was before or a binding changed in it, for the pages outside.
TEST_F(Dispatch, AChangeOfBindingsIsSeenByThePagesUntilTheLoopStartsThemAgain) {
  const BindingsCase cases[] = {
      {"none", false, false, false},
      {"by the page", true, false, false},
      {"an inner run with none", false, true, false},
      {"before an inner run", true, true, false},
      {"inside an inner run", false, true, true},
  };
  for (const BindingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Bound by a first run (whose call, the page's first, the dispatcher makes after binding it).
    g_bindings_case = &cases[0];
    restart(page_that_watches_bindings, 0);
    run_for(cpu, 1);
    g_calls = 0;
    g_bindings_case = &c;
    g_bindings_after_inner = 0xFF;
    run_for(cpu, 10);
    EXPECT_EQ(cpu.cycles, 11u);
    EXPECT_EQ(g_bindings_seen[0], 0) << "the binding of the page itself, before the run, is cleared";
    EXPECT_EQ(g_bindings_seen[1], 0) << "cleared by the run that calls the page next";
    EXPECT_EQ(g_bindings_seen[2], 0);
    if (c.inner_run) {
      EXPECT_EQ(g_bindings_after_inner, c.change_before || c.change_inside ? 1 : 0);
    }
  }
}

// A page whose gate hook ends the slice (deadline = now) and answers non-zero, changing nothing else.
void page_that_ends_the_slice(CPUState* cpu) {
  ++g_calls;
  cpu->deadline = cpu->cycles;
}

TEST_F(Dispatch, AHookThatEndsTheSliceLeavesItsInstructionForTheNextEntry) {
  variants[0].function = page_that_ends_the_slice;
  ASSERT_TRUE(gcn_overlay_module_bind(&cpu, &module));
  cpu.cycles = 100;
  cpu.deadline = 1000;
  EXPECT_EQ(gcn_run(&cpu, ~0u), GcnRunEnd::kDeadline);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(cpu.pc, kPage) << "the hooked word was not interpreted";
  EXPECT_EQ(cpu.cycles, 100u);
  EXPECT_EQ(gcn_dispatch_stats(&cpu).interpreted, 0u);
}

// A page that, like a device, sets a deadline three cycles ahead on its fifth call.
void page_that_sets_a_deadline(CPUState* cpu) {
  fake_page(cpu);
  if (g_calls == 5) cpu->deadline = cpu->cycles + 3;
}

TEST_F(Dispatch, PagesRunOneAfterAnotherUntilTheDeadlineAlsoWhenOneIsSetOnTheWay) {
  for (const u64 deadline : {u64{0}, u64{100}}) {
    g_calls = 0;
    variants[0].function = page_that_sets_a_deadline;
    ASSERT_TRUE(gcn_overlay_module_bind(&cpu, &module));
    cpu.pc = kPage;
    cpu.cycles = 0;
    cpu.deadline = deadline;
    EXPECT_EQ(gcn_run(&cpu, ~0u), GcnRunEnd::kDeadline) << deadline;
    EXPECT_EQ(g_calls, 8) << deadline;
    EXPECT_EQ(cpu.cycles, 8u) << deadline;
    EXPECT_EQ(cpu.pc, kPage + 32) << deadline;
    EXPECT_EQ(gcn_dispatch_stats(&cpu).native_calls, 8u) << deadline;
    EXPECT_EQ(gcn_dispatch_stats(&cpu).interpreted, 0u) << deadline;
  }
}

// A page whose third call makes a request that must end the run of pages right after it.
void (*g_request)(CPUState*) = nullptr;
void page_that_requests_a_stop(CPUState* cpu) {
  fake_page(cpu);
  if (g_calls == 3) g_request(cpu);
}

TEST_F(Dispatch, EachStopRequestEndsTheRunOfPagesAfterThePageThatMadeIt) {
  const struct {
    const char* name;
    void (*request)(CPUState*);
    GcnRunEnd end;
  } cases[] = {
      {"halt", [](CPUState* c) { c->halt = 1; }, GcnRunEnd::kHalt},
      {"yield", [](CPUState* c) { c->yield = 1; }, GcnRunEnd::kYield},
      {"data storage", [](CPUState* c) { c->pending_exceptions = kGcnPendingDsi; }, GcnRunEnd::kException},
      {"external", [](CPUState* c) { c->pending_exceptions = kGcnPendingExternal; }, GcnRunEnd::kException},
      {"program with its reason",
       [](CPUState* c) { c->pending_exceptions = kGcnPendingProgram | (u64{0x80000} << 32); }, GcnRunEnd::kException},
  };
  for (const auto& c : cases) {
    for (const u64 deadline : {u64{0}, u64{100}}) {
      g_request = c.request;
      restart(page_that_requests_a_stop, deadline);
      EXPECT_EQ(gcn_run(&cpu, ~0u), c.end) << c.name << " " << deadline;
      EXPECT_EQ(g_calls, 3) << c.name << " " << deadline;
      EXPECT_EQ(cpu.pc, kPage + 12) << c.name << " " << deadline;
    }
  }
}

// A page that on its third call goes on in the next page, which the module does not hold.
void page_that_leaves_for_an_unbound_page(CPUState* cpu) {
  fake_page(cpu);
  if (g_calls == 3) cpu->pc = kPage + kGcnPageSize;
}

TEST_F(Dispatch, ARunOfPagesHandsAPageWithoutAFunctionToTheDispatcherAndDoesNotCountIt) {
  // Five nops and then a word that decodes to nothing, which ends the run.
  constexpr u32 kNext = kPage + kGcnPageSize;
  for (u32 offset = 0; offset < 20; offset += 4) mem_write32_legacy(&cpu, kNext + offset, 0x60000000);
  mem_write32_legacy(&cpu, kNext + 20, 0);
  for (const u64 deadline : {u64{0}, u64{100}}) {
    restart(page_that_leaves_for_an_unbound_page, deadline);
    const GcnDispatchStats before = gcn_dispatch_stats(&cpu);
    EXPECT_EQ(gcn_run(&cpu, ~0u), GcnRunEnd::kException) << deadline;
    EXPECT_EQ(g_calls, 3) << deadline;
    EXPECT_EQ(cpu.srr0, kNext + 20) << deadline;
    EXPECT_EQ(cpu.cycles, 3u + 5u + 1u) << deadline;
    EXPECT_EQ(gcn_dispatch_stats(&cpu).native_calls - before.native_calls, 3u) << deadline;
    EXPECT_EQ(gcn_dispatch_stats(&cpu).interpreted - before.interpreted, 6u) << deadline;
  }
}

// A page whose fourth call stores to an address nothing backs, as a guest store would, and so faults.
void page_that_faults(CPUState* cpu) {
  fake_page(cpu);
  if (g_calls == 4) mem_write32_cia(cpu, 0x20000000, 1, cpu->pc - 4);
}

// A guest data fault unwinds the run from inside a run of pages, with and without a deadline: the pages
// that ran are still counted, and the fault is the processor's DSI.
TEST_F(Dispatch, AFaultingPageUnwindsTheRunAndKeepsTheCallCount) {
  for (const u64 deadline : {u64{0}, u64{100}}) {
    restart(page_that_faults, deadline);
    const u64 before = gcn_dispatch_stats(&cpu).native_calls;
    EXPECT_EQ(gcn_run(&cpu, ~0u), GcnRunEnd::kFault) << deadline;
    EXPECT_EQ(g_calls, 4) << deadline;
    EXPECT_EQ(gcn_dispatch_stats(&cpu).native_calls - before, 4u) << deadline;
    EXPECT_EQ(cpu.pending_exceptions & kGcnPendingDsi, kGcnPendingDsi) << deadline;
    EXPECT_EQ(cpu.dar, 0x20000000u) << deadline;
  }
}

u32 g_hook_pcs[4];
int g_hook_count = 0;
u32 hook(CPUState* cpu, u32 pc) {
  if (g_hook_count < 4) g_hook_pcs[g_hook_count] = pc;
  ++g_hook_count;
  if (pc == kPage + 8) {
    cpu->pc = pc + 8;  // takes over two instructions
    return 1;
  }
  return 0;
}

TEST_F(Dispatch, FlaggedPagesOfferEveryInstructionToTheirHooks) {
  g_hook_count = 0;
  gcn_native_page_hook_set(&cpu, kGcnPageFlagMenuPicture, hook);
  gcn_native_page_flags_set(&cpu, kPage, kGcnPageFlagMenuPicture);
  EXPECT_EQ(gcn_native_page_flags(&cpu, 0x00010000), kGcnPageFlagMenuPicture);
  for (int step = 0; step < 3; ++step) ASSERT_TRUE(wii_native_call(&cpu));
  EXPECT_EQ(g_calls, 0) << "the page function is not used on a flagged page";
  ASSERT_EQ(g_hook_count, 3);
  EXPECT_EQ(g_hook_pcs[0], kPage);
  EXPECT_EQ(g_hook_pcs[1], kPage + 4);
  EXPECT_EQ(g_hook_pcs[2], kPage + 8);
  EXPECT_EQ(cpu.pc, kPage + 16);
  EXPECT_EQ(cpu.cycles, 2u) << "two interpreted nops; the hook charged nothing";
}

// A listener that flags the page it hears of, as a native layer does for a page of its sites.
CPUState* g_flagging_cpu = nullptr;
u32 g_heard = 0;
void flag_heard_page(u32 address, u32 length) {
  g_heard = address;
  EXPECT_EQ(length, kGcnPageSize);
  gcn_native_page_flags_set(g_flagging_cpu, address, kGcnPageFlagMenuPicture);
}

TEST_F(Dispatch, APageMatchingNoTranslationIsToldToTheListenersOfItsWatchedCode) {
  g_hook_count = 0;
  g_heard = 0;
  g_flagging_cpu = &cpu;
  gcn_native_page_hook_set(&cpu, kGcnPageFlagMenuPicture, hook);
  gcn_native_code_add_listener(flag_heard_page);
  gcn_native_code_watch(kPage + 0x100, 4);
  page[0x800] ^= 1;  // differs from the translation before the page first runs, unseen by any store
  EXPECT_TRUE(wii_native_call(&cpu)) << "the listener flagged the page: its hook has the first instruction";
  EXPECT_EQ(g_heard, kPage);
  ASSERT_EQ(g_hook_count, 1);
  EXPECT_EQ(g_hook_pcs[0], kPage);
  EXPECT_EQ(g_calls, 0);
  // Told once: the watch has ended, and an unwatched page that matches nothing is left to the caller.
  gcn_native_page_flags_set(&cpu, kPage, 0);
  gcn_native_code_remove_listener(flag_heard_page);
  EXPECT_FALSE(wii_native_call(&cpu));
}

u32 g_first_hooked_pc = 0;
u32 note_first(CPUState*, u32 pc) {
  if (g_first_hooked_pc == 0) g_first_hooked_pc = pc;
  return 0;
}

TEST_F(Dispatch, InterpretedCodeGoesOnAcrossPagesUntilAPageWithATranslationOrAHook) {
  // Two pages the module does not hold, nops throughout, in front of the bound page.
  constexpr u32 kFirst = kPage - 2 * kGcnPageSize;
  for (u32 offset = 0; offset < 2 * kGcnPageSize; offset += 4) mem_write32_legacy(&cpu, kFirst + offset, 0x60000000);
  constexpr u32 kStart = kPage - kGcnPageSize - 8;
  cpu.pc = kStart;
  run_for(cpu, 2 + 1024 + 1);
  EXPECT_EQ(gcn_dispatch_stats(&cpu).interpreted, 2u + 1024u);
  EXPECT_EQ(g_calls, 1) << "the bound page runs its translation";
  EXPECT_EQ(cpu.pc, kPage + 4);

  g_first_hooked_pc = 0;
  gcn_native_page_hook_set(&cpu, kGcnPageFlagGameMods, note_first);
  gcn_native_page_flags_set(&cpu, kPage - kGcnPageSize, kGcnPageFlagGameMods);
  cpu.pc = kStart;
  run_for(cpu, 3);
  EXPECT_EQ(g_first_hooked_pc, kPage - kGcnPageSize) << "the flagged page offers its first instruction";
  EXPECT_EQ(cpu.pc, kPage - kGcnPageSize + 4);
}

}  // namespace
}  // namespace sablon::testing
