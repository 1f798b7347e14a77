#include "runtime/dispatch.hpp"

#include <span>

#include "base/big_endian.hpp"
#include "base/fnv1a.hpp"
#include "guest_fixture.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/page_support.hpp"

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

// Fills the guest page at `address` with nops and makes it row `index` of a module, with one variant, which
// binds it to `function` by those bytes. Returns the page's bytes.
u8* nop_page(CPUState& cpu, u32 address, u32 index, GcnPageFunction function, GcnOverlayPage* rows,
             GcnOverlayVariant* variants) {
  u32 available = 0;
  u8* bytes = gcn_mem_resolve(&cpu, address, &available);
  for (u32 w = 0; w < 1024; ++w) store_be32(bytes + 4 * w, 0x60000000);  // nop
  rows[index] = {address, address + kGcnPageSize, index, 1};
  variants[index] = {fnv1a64(std::span<const u8>(bytes, kGcnPageSize)), function};
  return bytes;
}

class Dispatch : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    g_calls = 0;
    page = nop_page(cpu, kPage, 0, fake_page, rows, variants);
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

// Three bound pages of nops: the caller's, whose first word calls the callee's page as translated code does
// (page_call) and goes on after it where the guest comes back; the callee's, whose entry returns at once, as
// a hook there may, charging nothing of its own; and one more, which the callee calls through a run that it
// makes inside the loop's. What the callee does besides is the case's: a change of bindings, of the caller's
// own page or of another, before or inside that run.
constexpr u32 kCaller = 0x80010000;
constexpr u32 kCallee = 0x80011000;
constexpr u32 kInner = 0x80012000;
struct CallCase {
  const char* name;
  u32 changed_before;  // the page whose binding the callee changes (by flagging it), or 0
  bool inner_run;      // the callee calls kInner inside a run of its own
  u32 changed_inside;  // the page whose binding kInner changes, or 0
  bool goes_on;        // the caller goes on after the call in its own code
};
const CallCase* g_call_case = nullptr;
int g_went_on = 0;
int g_entered_at_return = 0;

void change_binding(CPUState* cpu, u32 page) {
  if (page != 0) gcn_native_page_flags_set(cpu, page, page == kCaller ? kGcnPageFlagGameMods : 0);
}
void caller_page(CPUState* s) {
  if (s->pc == kCaller && g_call_case != nullptr) {
    s->lr = kCaller + 4;
    if (runtime::page_call(s, kCallee, s->cycles + 1, 1, runtime::StateCarry{}, s->cr, kCaller + 4)) {
      ++g_went_on;
      s->pc = kCaller + 8;
      s->cycles += 1;
    }
    return;
  }
  if (s->pc == kCaller + 4) ++g_entered_at_return;
  s->pc += 4;
  s->cycles += 1;
}
void callee_page(CPUState* s) {
  if (s->pc != kCallee || g_call_case == nullptr) {
    s->pc += 4;
    s->cycles += 1;
    return;
  }
  change_binding(s, g_call_case->changed_before);
  if (g_call_case->inner_run) {
    const u32 back = s->lr;
    const u64 deadline = s->deadline;
    s->pc = kInner;
    gcn_set_deadline(s, s->cycles + 1);
    EXPECT_EQ(gcn_run(s, ~0u), GcnRunEnd::kDeadline);
    gcn_set_deadline(s, deadline);
    s->lr = back;
  }
  s->pc = s->lr;
}
void inner_page(CPUState* s) {
  if (g_call_case != nullptr) change_binding(s, g_call_case->changed_inside);
  s->pc += 4;
  s->cycles += 1;
}

class PageCalls : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    const u32 pages[] = {kCaller, kCallee, kInner};
    const GcnPageFunction functions[] = {caller_page, callee_page, inner_page};
    for (u32 i = 0; i < 3; ++i) nop_page(cpu, pages[i], i, functions[i], rows, variants);
    module = {rows, 3, variants, 3};
    ASSERT_TRUE(gcn_overlay_module_bind(&cpu, &module));
    gcn_native_page_hook_set(&cpu, kGcnPageFlagGameMods, decline);
    // Bound on first use, each by a call from the dispatcher, which makes no call out of the page.
    g_call_case = nullptr;
    for (const u32 page : pages) {
      cpu.pc = page;
      ASSERT_TRUE(wii_native_call(&cpu));
    }
  }
  GcnOverlayPage rows[3]{};
  GcnOverlayVariant variants[3]{};
  GcnOverlayModule module{};
};

// A page that called another goes on after it where the guest comes back only while its own page is bound
// as it was: a change of the caller's binding made in the call, also inside a run that the callee makes
// inside its own (which starts the pages afresh), sends the rest of the caller's page to the dispatcher,
// and a change of another page's leaves the caller bound, to be entered again where the guest came back,
// not interpreted there, also where the callee charged nothing.
TEST_F(PageCalls, ACallerGoesOnAfterTheCallOnlyWhileItsPageIsBoundAsItWas) {
  const CallCase cases[] = {
      {"no change", 0, false, 0, true},
      {"the caller's page", kCaller, false, 0, false},
      {"another page", kInner, false, 0, false},
      {"an inner run that changes none", 0, true, 0, true},
      {"the caller's page before an inner run", kCaller, true, 0, false},
      {"the caller's page inside an inner run", 0, true, kCaller, false},
      {"another page inside an inner run", 0, true, kCallee, false},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    gcn_native_page_flags_set(&cpu, kCaller, 0);
    g_call_case = &c;
    g_went_on = g_entered_at_return = 0;
    const u64 interpreted = gcn_dispatch_stats(&cpu).interpreted;
    cpu.pc = kCaller;
    cpu.deadline = cpu.cycles + 4;
    ASSERT_EQ(gcn_run(&cpu, ~0u), GcnRunEnd::kDeadline);
    EXPECT_EQ(g_went_on, c.goes_on ? 1 : 0);
    const bool caller_changed = c.changed_before == kCaller || c.changed_inside == kCaller;
    EXPECT_EQ(g_entered_at_return, c.goes_on || caller_changed ? 0 : 1) << "entered again where the guest came back";
    EXPECT_EQ(gcn_dispatch_stats(&cpu).interpreted > interpreted, caller_changed)
        << "interpreted there (the page flagged, its hook declining)";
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
