#include <gtest/gtest.h>

#include <set>
#include <span>
#include <vector>

#include "base/big_endian.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_chain.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"
#include "runtime/overlay_module.hpp"

// The layers' hooks, bound by this test: each records its calls and answers as the test asks.
namespace {
struct HookLog {
  std::vector<std::pair<u32, u64>> calls;  // PC and cycles seen
  u32 answer = 0;
  u64 added_cycles = 0;
  std::vector<u32> crs;       // CR seen
  u32 cr_after = 0;           // CR that the first call leaves, where nonzero
  std::vector<u32> xers;      // XER seen
  bool clears_carry = false;  // whether the first call clears XER's carry
  // The call that asks the run to stop, to yield or to end the slice one cycle on, where nonzero.
  u32 asks_at = 0;
  enum class Ask : u8 { kStop, kYield, kDeadline } ask = Ask::kStop;
};
HookLog g_frame;
}  // namespace

u32 wii_menu_frame_entry(CPUState* cpu, u32 pc) {
  g_frame.calls.emplace_back(cpu->pc == pc ? pc : ~0u, cpu->cycles);
  cpu->cycles += g_frame.added_cycles;
  g_frame.crs.push_back(cpu->cr);
  if (g_frame.cr_after != 0 && g_frame.crs.size() == 1) cpu->cr = g_frame.cr_after;
  g_frame.xers.push_back(cpu->xer);
  if (g_frame.clears_carry && g_frame.xers.size() == 1) cpu->xer &= ~kXerCa;
  if (g_frame.asks_at == g_frame.calls.size()) {
    if (g_frame.ask == HookLog::Ask::kStop) cpu->halt = 1;
    if (g_frame.ask == HookLog::Ask::kYield) cpu->yield = 1;
    if (g_frame.ask == HookLog::Ask::kDeadline) cpu->deadline = cpu->cycles + 1;
  }
  return g_frame.answer;
}
u32 wii_menu_grid_entry(CPUState*, u32) { return 0; }
u32 wii_menu_text_hook_call(CPUState*, u32) { return 0; }
u32 wii_zarn_renderer_hook_call(CPUState*, u32) { return 0; }
void wii_zarn_renderer_frame_marker(CPUState*, u32) {}
u8 wii_zarn_mods_skip_remote_warning(CPUState*) { return 0; }
u8 wii_zarn_mods_stage_frozen(CPUState*) { return 0; }
bool wii_zarn_value_hooks_bound(CPUState*) { return false; }
u32 wii_zarn_renderer_bird_spawn_x(CPUState*, u32, u32) { return 0; }
u32 wii_zarn_renderer_bird_cull_distance(CPUState*, u32, u32) { return 0; }
u32 wii_zarn_renderer_spawn_radius() { return 0; }
u32 wii_zarn_renderer_spawn_lower(CPUState*, u32, u32) { return 0; }
u32 wii_zarn_renderer_spawn_upper(CPUState*, u32, u32) { return 0; }

namespace sablon::testing {
namespace {

constexpr u64 kZeroPageHash = 0xB93A0C83CE3B6325ull;

GcnPageFunction function_for(u32 page) {
  const GcnOverlayModule* m = sablon_overlay_module();
  for (u32 i = 0; i < m->page_count; ++i) {
    if (m->pages[i].page_start == page) return m->variants[m->pages[i].first_variant].function;
  }
  return nullptr;
}

class MenuSites : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::reset_native_code();
    ASSERT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
    g_frame = {};
  }
  void TearDown() override { cpu_free(&cpu); }
  // Runs the page function of `page` entered at `pc` with `cycles`; returns the instructions it retired.
  u64 run_page(u32 page, u32 pc, u64 cycles) {
    const GcnPageFunction function = function_for(page);
    EXPECT_NE(function, nullptr);
    cpu.pc = pc;
    cpu.cycles = cycles;
    const u64 retired = gcn_native_retired_instructions;
    if (function != nullptr) function(&cpu);
    return gcn_native_retired_instructions - retired;
  }
  CPUState cpu{};
};

TEST_F(MenuSites, ZeroPagesChargeToThePageEndAndMoveOn) {
  const GcnPageFunction page = function_for(0x81699000);
  ASSERT_NE(page, nullptr);
  const std::pair<u32, u64> entries[] = {{0x81699000, 1024}, {0x81699FFC, 1}, {0x81699800, 512}};
  const u64 retired = gcn_native_retired_instructions;
  for (auto [pc, charge] : entries) {
    cpu.pc = pc;
    cpu.cycles = 100;
    cpu.deadline = 0;
    page(&cpu);
    EXPECT_EQ(cpu.pc, 0x8169A000u) << std::hex << pc;
    EXPECT_EQ(cpu.cycles, 100 + charge) << std::hex << pc;
  }
  for (u32 pc : {0x81699002u, 0x8169A000u, 0x81698FFCu}) {
    cpu.pc = pc;
    cpu.cycles = 5;
    page(&cpu);
    EXPECT_EQ(cpu.pc, pc);
    EXPECT_EQ(cpu.cycles, 5u);
  }
  cpu.pc = 0x81699000;
  cpu.cycles = 50;
  cpu.deadline = 10;  // already past
  cpu.pending_exceptions = kGcnPendingDecrementer;
  page(&cpu);
  EXPECT_EQ(cpu.cycles, 50u + 1024) << "charged whatever the deadline and pending exceptions";
  EXPECT_EQ(gcn_native_retired_instructions, retired) << "zero words retire no instruction";
}

int g_next_page_calls = 0;

TEST_F(MenuSites, ZeroPagesChainToTheFollowingPageOnlyWithinTheSlice) {
  const GcnPageFunction page = function_for(0x81699000);
  ASSERT_NE(page, nullptr);
  // The following page, 0x8169A000, in the cached view's slot.
  std::vector<GcnPageFunction> slots(3 * kChainSlotsPerView, nullptr);
  slots[0x2E9A] = [](CPUState*) { ++g_next_page_calls; };
  std::vector<u8> flags(kChainSlotsPerView, 0);
  NativeChainState chain{.enabled = 1, .slots = slots.data(), .page_flags = flags.data()};
  qz_native_chain_bind(&cpu, &chain);
  struct Case {
    const char* what;
    u64 deadline;
    u64 pending;
    int chained;
  };
  // Entered at word 0 with 50 cycles: the page leaves 1074.
  const Case cases[] = {{"room left", 1075, 0, 1},
                        {"deadline 0", 0, 0, 0},
                        {"the new count reaches the deadline", 1074, 0, 0},
                        {"already past the deadline", 10, 0, 0},
                        {"an exception pending", 1075, kGcnPendingDecrementer, 0}};
  for (const Case& c : cases) {
    g_next_page_calls = 0;
    cpu.pc = 0x81699000;
    cpu.cycles = 50;
    cpu.deadline = c.deadline;
    cpu.pending_exceptions = c.pending;
    page(&cpu);
    EXPECT_EQ(cpu.pc, 0x8169A000u) << c.what;
    EXPECT_EQ(cpu.cycles, 1074u) << c.what;
    EXPECT_EQ(g_next_page_calls, c.chained) << c.what;
  }
  qz_native_chain_bind(&cpu, nullptr);
}

TEST_F(MenuSites, AZeroPageWrittenToIsInterpretedUntilItIsZeroAgain) {
  ASSERT_TRUE(gcn_overlay_module_bind(&cpu, sablon_overlay_module()));
  cpu.pc = 0x816DD000;
  EXPECT_TRUE(wii_native_call(&cpu));
  mem_write32_legacy(&cpu, 0x816DD800, 0x60000000);
  cpu.pc = 0x816DD000;
  EXPECT_FALSE(wii_native_call(&cpu)) << "other content matches no variant";
  EXPECT_EQ(cpu.pc, 0x816DD000u);
  mem_write32_legacy(&cpu, 0x816DD800, 0);
  EXPECT_TRUE(wii_native_call(&cpu));
  EXPECT_EQ(cpu.pc, 0x816DE000u);
  EXPECT_EQ(gcn_dispatch_stats(&cpu).binds, 2u);
}

TEST_F(MenuSites, TheRegistryHoldsSeventyDistinctZeroPages) {
  const GcnOverlayModule* m = sablon_overlay_module();
  std::set<GcnPageFunction> functions;
  u32 rows = 0;
  for (u32 i = 0; i < m->page_count; ++i) {
    const GcnOverlayPage& p = m->pages[i];
    if (p.page_start < 0x81699000 || p.page_start > 0x816DE000) continue;
    ++rows;
    EXPECT_EQ(p.page_end, p.page_start + 0x1000);
    EXPECT_EQ(p.variant_count, 1u);
    EXPECT_EQ(m->variants[p.first_variant].hash, kZeroPageHash);
    functions.insert(m->variants[p.first_variant].function);
  }
  EXPECT_EQ(rows, 70u);
  EXPECT_EQ(functions.size(), 70u);
  // Zero bytes bind to it through the dispatcher: the page is all zero in fresh memory.
  ASSERT_TRUE(gcn_overlay_module_bind(&cpu, m));
  cpu.pc = 0x816DE000;
  EXPECT_TRUE(wii_native_call(&cpu));
  EXPECT_EQ(cpu.pc, 0x816DF000u);
}

class FrameSite : public MenuSites {
 protected:
  void SetUp() override {
    MenuSites::SetUp();
    // The program's bytes, as its DOL loads them.
    const u32 words[] = {0x38600001, 0x38800002, 0x38630005, 0x4E800020, 0x38A00007, 0x38C00008, 0x4E800020};
    for (u32 k = 0; k < 7; ++k) mem_write32_legacy(&cpu, 0x81548000 + 4 * k, words[k]);
    const u32 transition[] = {0x20E80001, 0x38E70001, 0x38E70002, 0x7CE70194, 0x4E800020};
    for (u32 k = 0; k < 5; ++k) mem_write32_legacy(&cpu, 0x8133DE70 + 4 * k, transition[k]);
    const u32 branched[] = {0x39200001, 0x48000010, 0x4E800020, 0x4E800020, 0x4E800020, 0x39290002, 0x4E800020};
    for (u32 k = 0; k < 7; ++k) mem_write32_legacy(&cpu, 0x8133DF10 + 4 * k, branched[k]);
    cpu.lr = 0x80004444;
  }
  // The rest of the program's bytes on the pages at 0x8133D000 and 0x8133E000, so that both are bound: the
  // device read, the loop, a caller at 0x8133DFD4 whose call to 0x8133E230 (a site) comes back to a site at
  // 0x8133DFE4, and the routine, which adds 1 to r9 and returns.
  void write_the_call() {
    const u32 rest[] = {0x81430000, 0x394A0001, 0x394A0002, 0x394A0004, 0x394A0008, 0x394A0010, 0x4E800020};
    for (u32 k = 0; k < 7; ++k) mem_write32_legacy(&cpu, 0x8133DF60 + 4 * k, rest[k]);
    const u32 loop_and_caller[] = {0x7C8903A6, 0x39200000, 0x2E890002, 0x39290001, 0x7D400026, 0x7D6B5278,
                                   0x41960008, 0x4200FFEC, 0x4E800020, 0x7D8802A6, 0x39200000, 0x39000000,
                                   0x48000251, 0x39290002, 0x7D8803A6, 0x4E800020};
    for (u32 k = 0; k < 16; ++k) mem_write32_legacy(&cpu, 0x8133DFB0 + 4 * k, loop_and_caller[k]);
    const u32 routine[] = {0x39290001, 0x4E800020, 0x4E800020};
    for (u32 k = 0; k < 3; ++k) mem_write32_legacy(&cpu, 0x8133E230 + 4 * k, routine[k]);
    ASSERT_TRUE(gcn_overlay_module_bind(&cpu, sablon_overlay_module()));
  }
};

TEST_F(FrameSite, EntryOnlySiteLetsTheRoutineRunWhenTheHookDeclines) {
  EXPECT_EQ(run_page(0x81548000, 0x81548010, 10), 3u) << "the hooked instruction counts as retired";
  ASSERT_EQ(g_frame.calls.size(), 1u);
  EXPECT_EQ(g_frame.calls[0], std::make_pair(0x81548010u, u64{10}));
  EXPECT_EQ(cpu.gpr[5], 7u);
  EXPECT_EQ(cpu.gpr[6], 8u);
  EXPECT_EQ(cpu.pc, 0x80004444u);
  EXPECT_EQ(cpu.cycles, 13u);
}

TEST_F(FrameSite, ANonZeroAnswerReturnsAtOnceWithNothingChanged) {
  g_frame.answer = 1;
  EXPECT_EQ(run_page(0x81548000, 0x81548010, 10), 0u) << "the hooked instruction is neither run nor counted";
  EXPECT_EQ(cpu.pc, 0x81548010u);
  EXPECT_EQ(cpu.cycles, 10u);
  EXPECT_EQ(cpu.gpr[5], 0u);
}

TEST_F(FrameSite, OtherEntriesNeverCallTheHook) {
  const GcnPageFunction page = function_for(0x81548000);
  for (u32 pc : {0x8154800Cu, 0x81548014u, 0x81548000u}) {
    cpu.pc = pc;
    page(&cpu);
  }
  EXPECT_TRUE(g_frame.calls.empty());
}

// A site inside a loop that keeps a condition register field (CR5, set by its compare and read by its
// branch): the hook sees the field the compare set, in the state's CR, and the loop goes on with the CR that
// the hook leaves.
TEST_F(FrameSite, ASiteInALoopSeesTheLoopsConditionFieldsAndTheLoopTheHooks) {
  constexpr u32 kCr = 0x9ABCDEF1;
  constexpr u32 kCr5Less = 0x9ABCD8F1;
  constexpr u32 kCr5Equal = 0x9ABCD2F1;
  struct Case {
    u32 cr_after;
    std::vector<u32> seen;
    u32 ctr;
  };
  // Unhooked, CR5 is equal in the third round; a hook that sets it equal in the first ends the loop there.
  const Case cases[] = {{0, {kCr5Less, kCr5Less, kCr5Equal}, 2}, {kCr5Equal, {kCr5Less}, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cr_after);
    g_frame = {};
    g_frame.cr_after = c.cr_after;
    cpu.cr = kCr;
    cpu.xer = 0;
    cpu.gpr[4] = 4;
    cpu.gpr[11] = 0;
    cpu.lr = 0x80001000;
    run_page(0x8133D000, 0x8133DFB0, 0);
    EXPECT_EQ(g_frame.crs, c.seen);
    EXPECT_EQ(cpu.pc, 0x80001000u);
    EXPECT_EQ(cpu.ctr, c.ctr);
    EXPECT_EQ(cpu.gpr[10], kCr5Equal) << "what mfcr read last";
    EXPECT_EQ(cpu.cr, kCr5Equal);
  }
}

// A site inside a loop whose hook, declining, asks the run to stop or to yield, or moves the deadline, in
// the second round: the loop leaves at that round's way back (the loop head, two rounds and two cycles of
// the way in counted), where a run without any would go on to the third round, which ends the loop.
TEST_F(FrameSite, ALoopLeavesAtItsWayBackAfterASiteInItAsksForAStopOrMovesTheDeadline) {
  for (const HookLog::Ask ask : {HookLog::Ask::kStop, HookLog::Ask::kYield, HookLog::Ask::kDeadline}) {
    SCOPED_TRACE(ask == HookLog::Ask::kStop ? "stop request" : ask == HookLog::Ask::kYield ? "yield" : "deadline");
    g_frame = {};
    g_frame.asks_at = 2;
    g_frame.ask = ask;
    cpu.halt = 0;
    cpu.yield = 0;
    cpu.deadline = 0;
    cpu.cr = 0;
    cpu.gpr[4] = 4;
    cpu.lr = 0x80001000;
    EXPECT_EQ(run_page(0x8133D000, 0x8133DFB0, 0), 14u);
    EXPECT_EQ(g_frame.calls.size(), 2u);
    EXPECT_EQ(cpu.pc, 0x8133DFB8u);
    EXPECT_EQ(cpu.cycles, 14u);
    EXPECT_EQ(cpu.ctr, 2u);
    EXPECT_EQ(cpu.gpr[9], 2u);
  }
}

TEST_F(FrameSite, StoredFormSitesSeeTheirAddressAndTheCyclesSoFar) {
  g_frame.added_cycles = 100;  // a hook that declines after charging cycles of its own
  EXPECT_EQ(run_page(0x8133D000, 0x8133DE70, 0), 5u) << "declining hooks retire nothing";
  ASSERT_EQ(g_frame.calls.size(), 2u);
  EXPECT_EQ(g_frame.calls[0], std::make_pair(0x8133DE74u, u64{1}));
  EXPECT_EQ(g_frame.calls[1], std::make_pair(0x8133DE78u, u64{1 + 100 + 1}));
  EXPECT_EQ(cpu.gpr[7], 5u);
  EXPECT_EQ(cpu.cycles, 5u + 200) << "cycles added by declining hooks stay charged";
}

// The hooks of the two sites see the carry that the instruction before them set, the second one as the
// first left it, and the page goes on with the carry that the hooks leave.
TEST_F(FrameSite, StoredFormSitesSeeTheCarryAndThePageGoesOnWithTheirs) {
  for (const bool clears : {false, true}) {
    SCOPED_TRACE(clears ? "the first hook clears the carry" : "the hooks leave the carry");
    g_frame = {};
    g_frame.clears_carry = clears;
    cpu.xer = 0;
    cpu.gpr[7] = 0;
    cpu.gpr[8] = 0;
    EXPECT_EQ(run_page(0x8133D000, 0x8133DE70, 0), 5u);
    const std::vector<u32> seen{kXerCa, clears ? 0u : kXerCa};
    EXPECT_EQ(g_frame.xers, seen);
    EXPECT_EQ(cpu.gpr[7], clears ? 4u : 5u) << "what addze added";
    EXPECT_EQ(cpu.xer, 0u);
  }
}

TEST_F(FrameSite, AStoredFormSiteReachedByABranchSeesTheCyclesOfTheInstructionsBeforeIt) {
  EXPECT_EQ(run_page(0x8133D000, 0x8133DF10, 0), 4u);
  ASSERT_EQ(g_frame.calls.size(), 1u);
  EXPECT_EQ(g_frame.calls[0], std::make_pair(0x8133DF24u, u64{2}));
  EXPECT_EQ(cpu.gpr[9], 3u);
  EXPECT_EQ(cpu.pc, 0x80004444u);
  EXPECT_EQ(cpu.cycles, 4u);
}

// A call from page to page where the callee's first word and the word after the call are sites, run as the
// run loop runs it, the pages making the call as a host call: each hook sees its own address and the
// cycles so far, as it would were the pages called by the loop one after another.
TEST_F(FrameSite, SitesAtACallsTargetAndAtTheWordAfterItSeeTheirAddressAndTheCyclesSoFar) {
  write_the_call();
  // (The first run binds the pages as it meets them, and so leaves the call to the run loop.)
  for (const char* run : {"binding the pages", "with the pages bound"}) {
    SCOPED_TRACE(run);
    g_frame = {};
    cpu.pc = 0x8133DFD4;
    cpu.cycles = 0;
    cpu.deadline = 9;  // reached as the caller returns
    cpu.lr = 0x80004444;
    EXPECT_EQ(gcn_run(&cpu, ~0u), GcnRunEnd::kDeadline);
    const std::vector<std::pair<u32, u64>> seen{{0x8133E230, 4}, {0x8133DFE4, 6}};
    EXPECT_EQ(g_frame.calls, seen);
    EXPECT_EQ(cpu.gpr[9], 3u);
    EXPECT_EQ(cpu.pc, 0x80004444u);
    EXPECT_EQ(cpu.cycles, 9u);
  }
  EXPECT_EQ(gcn_dispatch_stats(&cpu).interpreted, 0u);
}

// The same call, run as the run loop runs it with the pages bound, where the hook at the callee's first word
// declines but asks the run to stop or to yield, or ends the slice one cycle on, writing the state's fields
// itself: the routine runs to its return, and there the caller does not go on (its site after the call is
// not reached, nor its add to r9), and the run ends for that request.
TEST_F(FrameSite, ACallerDoesNotGoOnAfterACallWhoseSiteAskedForAStopOrMovedTheDeadline) {
  write_the_call();
  const struct {
    HookLog::Ask ask;
    GcnRunEnd end;
  } cases[] = {{HookLog::Ask::kStop, GcnRunEnd::kHalt},
               {HookLog::Ask::kYield, GcnRunEnd::kYield},
               {HookLog::Ask::kDeadline, GcnRunEnd::kDeadline}};
  auto run = [&](u64 deadline) {
    cpu.halt = cpu.yield = 0;
    cpu.pc = 0x8133DFD4;
    cpu.cycles = 0;
    cpu.deadline = deadline;
    cpu.lr = 0x80004444;
    return gcn_run(&cpu, ~0u);
  };
  // Binds the pages as it meets them, and ends as the caller returns.
  ASSERT_EQ(run(9), GcnRunEnd::kDeadline);
  ASSERT_EQ(g_frame.calls.size(), 2u);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ask));
    g_frame = {};
    g_frame.asks_at = 1;
    g_frame.ask = c.ask;
    EXPECT_EQ(run(1000), c.end);
    const std::vector<std::pair<u32, u64>> seen{{0x8133E230, 4}};
    EXPECT_EQ(g_frame.calls, seen);
    EXPECT_EQ(cpu.gpr[9], 1u);
    EXPECT_EQ(cpu.pc, 0x8133DFE4u);
    EXPECT_EQ(cpu.cycles, 6u);
  }
}

// A site entered after the block before it ran on the interpreter, out of line or after a device read
// sent it the slow way: the hook still sees its own address and every cycle before it, and the page takes
// the chain step where it leaves (the chain declines here, so that the run goes on in this test).
TEST_F(FrameSite, ASiteAfterInterpretedWordsSeesTheirCyclesAndThePageChainsWhereItLeaves) {
  const u32 words[] = {0x81430000, 0x394A0001, 0x394A0002, 0x394A0004, 0x394A0008, 0x394A0010, 0x4E800020};
  for (u32 k = 0; k < 7; ++k) mem_write32_legacy(&cpu, 0x8133DF60 + 4 * k, words[k]);
  static std::vector<std::pair<u32, u64>> s_chained;  // PC and cycles at each chain step
  static std::vector<std::pair<u32, u64>> s_reads;
  std::vector<GcnPageFunction> slots(3 * kChainSlotsPerView, [](CPUState*) { ADD_FAILURE() << "chained"; });
  std::vector<u8> flags(kChainSlotsPerView, 0);
  NativeChainState chain{.enabled = 1,
                         .predicate =
                             [](CPUState* c, u32 pc) {
                               s_chained.emplace_back(pc, c->cycles);
                               return false;
                             },
                         .slots = slots.data(),
                         .page_flags = flags.data()};
  qz_native_chain_bind(&cpu, &chain);
  cpu.device_read = [](void*, CPUState* c, u32, u32, u64* value) {
    s_reads.emplace_back(c->pc, c->cycles);
    *value = 0x10;
    return true;
  };
  cpu.gpr[3] = 0xCC003000;
  cpu.deadline = 1000;
  struct Case {
    const char* what;
    u32 entry;
    u64 hook_cycles;  // the instructions before the site
    std::vector<std::pair<u32, u64>> chained;
    u32 r10;
    std::vector<std::pair<u32, u64>> reads;  // the device read sees its own PC and cycles
  };
  const Case cases[] = {
      // The read leaves the page at the site with the rest of the block run, and the next entry is there.
      {"after the device read", 0x8133DF60, 5, {{0x8133DF74, 5}, {0x80004444, 7}}, 0x10 + 31, {{0x8133DF60, 0}}},
      // A word with no case: the page runs on into the site inside the call.
      {"entered in the middle of the block", 0x8133DF68, 3, {{0x80004444, 5}}, 2 + 4 + 8 + 16, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_frame = {};
    s_chained.clear();
    s_reads.clear();
    cpu.gpr[10] = 0;
    u64 retired = run_page(0x8133D000, c.entry, 0);
    if (cpu.pc == 0x8133DF74) retired += run_page(0x8133D000, cpu.pc, cpu.cycles);
    ASSERT_EQ(g_frame.calls.size(), 1u);
    EXPECT_EQ(g_frame.calls[0], std::make_pair(0x8133DF74u, c.hook_cycles));
    EXPECT_EQ(s_chained, c.chained);
    EXPECT_EQ(cpu.pc, 0x80004444u);
    EXPECT_EQ(cpu.cycles, c.hook_cycles + 2);
    EXPECT_EQ(retired, c.hook_cycles + 2);
    EXPECT_EQ(cpu.gpr[10], c.r10);
    EXPECT_EQ(s_reads, c.reads);
  }
  qz_native_chain_bind(&cpu, nullptr);
}

}  // namespace
}  // namespace sablon::testing
