#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "base/fnv1a.hpp"
#include "machine/dol/dol.hpp"
#include "platform/access_faults.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/fpu.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_chain.hpp"
#include "runtime/native_code.hpp"
#include "runtime/overlay_module.hpp"
#include "runtime/spr.hpp"

namespace sablon::testing {
namespace {

std::vector<u8> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

u32 symbol(const std::string& name) {
  std::ifstream in(std::string(SABLON_GUEST_DIR) + "/translator_workload.sym");
  std::string address, label;
  while (in >> address >> label) {
    if (label == name) return static_cast<u32>(std::stoul(address, nullptr, 16));
  }
  ADD_FAILURE() << "no symbol " << name;
  return 0;
}

// A processor with the workload loaded, as the boot code would leave it.
struct Guest {
  CPUState cpu{};
  Guest() {
    EXPECT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
    std::string error;
    const auto file = read_file(std::string(SABLON_GUEST_DIR) + "/translator_workload.dol");
    const auto dol = machine::parse_dol(file, machine::kWiiDolMemory, error);
    EXPECT_TRUE(dol) << error;
    for (const machine::DolSection& s : dol->sections) {
      u32 available = 0;
      u8* p = gcn_mem_resolve(&cpu, s.address, &available);
      std::memcpy(p, file.data() + s.file_offset, s.size);
    }
    cpu.pc = dol->entry;
    cpu.msr = 0;
  }
  ~Guest() { cpu_free(&cpu); }

  // Runs to `stop` in slices of `slice` cycles (0: one slice without a deadline).
  void run(u32 stop, u64 slice) {
    for (int guard = 0; guard < 10'000'000; ++guard) {
      cpu.deadline = slice == 0 ? 0 : cpu.cycles + slice;
      const GcnRunEnd end = gcn_run(&cpu, stop);
      if (end == GcnRunEnd::kStopPc || end == GcnRunEnd::kFault || end == GcnRunEnd::kHalt) return;
      if (end == GcnRunEnd::kException) return;
    }
    ADD_FAILURE() << "the workload did not finish";
  }
};

void expect_same_state(const CPUState& a, const CPUState& b) {
  for (u32 r = 0; r < 32; ++r) EXPECT_EQ(a.gpr[r], b.gpr[r]) << "r" << r;
  for (u32 f = 0; f < 32; ++f) {
    EXPECT_EQ(std::memcmp(&a.fpr[f], &b.fpr[f], sizeof(GcnFpr)), 0) << "f" << f;
  }
  EXPECT_EQ(a.pc, b.pc);
  EXPECT_EQ(a.lr, b.lr);
  EXPECT_EQ(a.ctr, b.ctr);
  EXPECT_EQ(a.cr, b.cr);
  EXPECT_EQ(a.xer, b.xer);
  EXPECT_EQ(a.fpscr, b.fpscr);
  EXPECT_EQ(a.msr, b.msr);
  EXPECT_EQ(a.srr0, b.srr0);
  EXPECT_EQ(a.srr1, b.srr1);
  EXPECT_EQ(a.dar, b.dar);
  EXPECT_EQ(a.dsisr, b.dsisr);
  EXPECT_EQ(a.cycles, b.cycles);
  EXPECT_EQ(a.pending_exceptions, b.pending_exceptions);
  EXPECT_EQ(std::memcmp(a.mem1, b.mem1, kGcnMem1Size), 0) << "MEM1";
}

// Runs a routine from `pc` on the interpreter and on the pages, in slices of `slice` cycles (0: one slice
// without a deadline), up to `stop`, where LR returns; `set_up` sets up each processor first.
template <typename SetUp>
void run_both(Guest& interpreted, Guest& translated, u32 pc, u32 stop, u64 slice, SetUp set_up) {
  ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
  for (Guest* g : {&interpreted, &translated}) {
    g->cpu.pc = pc;
    g->cpu.lr = stop;
    set_up(g->cpu);
    g->run(stop, slice);
  }
}

// A device whose reads give kFirst, then each value times kTimes plus one, and which logs every access with
// the state's PC, cycle count and one register (`kLogged`: CR or XER) as the access found it.
template <u32 CPUState::* kLogged, u32 kFirst, u32 kTimes>
struct LoggingDevice {
  u32 next = kFirst;
  std::vector<u64> log;
  void note(const CPUState& cpu, u32 address, u64 value) {
    log.insert(log.end(), {address, value, cpu.pc, cpu.cycles, cpu.*kLogged});
  }
  static bool read(void* context, CPUState* cpu, u32 address, u32, u64* value) {
    auto* self = static_cast<LoggingDevice*>(context);
    *value = self->next;
    self->next = self->next * kTimes + 1;
    self->note(*cpu, address, *value);
    return true;
  }
  static bool write(void* context, CPUState* cpu, u32 address, u32, u64 value) {
    static_cast<LoggingDevice*>(context)->note(*cpu, address, value);
    return true;
  }
};
// Reads give 5, 6, 7 and so on; each access is logged with the CR.
using CrLoggingDevice = LoggingDevice<&CPUState::cr, 5, 1>;

// run_both with each processor's device accesses going to a logging device of its own.
template <typename SetUp>
void run_both_logging(Guest& interpreted, Guest& translated, CrLoggingDevice (&devices)[2], u32 pc, u32 stop, u64 slice,
                      SetUp set_up) {
  CrLoggingDevice* device = devices;
  run_both(interpreted, translated, pc, stop, slice, [&](CPUState& cpu) {
    cpu.device_read = &CrLoggingDevice::read;
    cpu.device_write = &CrLoggingDevice::write;
    cpu.device_context = device++;
    set_up(cpu);
  });
}

// How a run of both ways with logging devices ends: the pages ran, each device saw the same accesses in the
// same states, and the states agree.
void expect_same_logged_run(Guest& interpreted, Guest& translated, const CrLoggingDevice (&devices)[2]) {
  EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
  EXPECT_EQ(devices[1].log, devices[0].log);
  expect_same_state(interpreted.cpu, translated.cpu);
}

class Translated : public ::testing::Test {
 protected:
  void SetUp() override { runtime::reset_native_code(); }
  void TearDown() override { runtime::reset_native_code(); }
};

TEST_F(Translated, WorkloadAgreesWithTheInterpreterUnderEveryDeadline) {
  ASSERT_NE(sablon_overlay_module(), nullptr);
  EXPECT_EQ(symbol("spanning_loop_head") % kGcnPageSize, 0xFF4u) << "the workload's loop across two pages";
  const u32 stop = symbol("_exit");
  Guest interpreted;
  const u64 retired_before = gcn_interpreter_retired_instructions;
  interpreted.run(stop, 0);
  const u64 retired = gcn_interpreter_retired_instructions - retired_before;
  ASSERT_EQ(interpreted.cpu.pc, stop);
  EXPECT_NE(interpreted.cpu.gpr[3], 0u);
  const u64 total = interpreted.cpu.cycles;
  for (u64 slice : {0ull, 1ull, 7ull, 1000ull, 15360ull}) {
    Guest translated;
    ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
    const u64 native_before = gcn_native_retired_instructions;
    const u64 interpreted_before = gcn_interpreter_retired_instructions;
    translated.run(stop, slice);
    const u64 native = gcn_native_retired_instructions - native_before;
    SCOPED_TRACE(::testing::Message() << "slice " << slice);
    expect_same_state(interpreted.cpu, translated.cpu);
    EXPECT_EQ(native + (gcn_interpreter_retired_instructions - interpreted_before), retired)
        << "every instruction counted once, translated or interpreted";
    // Slices of one cycle leave every page after its first instruction.
    if (slice == 0 || slice >= 1000) {
      EXPECT_GT(native, total * 9 / 10) << "most instructions ran translated";
    }
  }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SABLON_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SABLON_TEST_SANITIZED 1
#endif
#if defined(SABLON_TEST_SANITIZED) || !defined(__OPTIMIZE__)
constexpr bool kPagesGoOnByJumps = false;
#else
constexpr bool kPagesGoOnByJumps = true;
#endif

// Runs two guests on the pages side by side in slices of `slice` cycles until the first parks at _exit: the
// first with a stop address it never reaches, so that the run loop calls every page itself, the second
// without, so that the pages go on to the next page themselves (page_chain) and make their calls to other
// pages as host calls (page_call). The two stop alike after every slice, having retired as many
// instructions.
void run_looped_and_chained(Guest& looped, Guest& chained, u64 slice) {
  constexpr u32 kUnreached = 0xFFFFFFFCu;
  const u32 parked = symbol("_exit");
  for (int guard = 0; guard < 10'000'000 && looped.cpu.pc != parked; ++guard) {
    looped.cpu.deadline = looped.cpu.cycles + slice;
    chained.cpu.deadline = chained.cpu.cycles + slice;
    u64 before = gcn_native_retired_instructions + gcn_interpreter_retired_instructions;
    ASSERT_EQ(gcn_run(&looped.cpu, kUnreached), GcnRunEnd::kDeadline);
    const u64 looped_retired = gcn_native_retired_instructions + gcn_interpreter_retired_instructions - before;
    before = gcn_native_retired_instructions + gcn_interpreter_retired_instructions;
    ASSERT_EQ(gcn_run(&chained.cpu, ~0u), GcnRunEnd::kDeadline) << "at cycle " << looped.cpu.cycles;
    ASSERT_EQ(gcn_native_retired_instructions + gcn_interpreter_retired_instructions - before, looped_retired)
        << "at cycle " << looped.cpu.cycles;
    ASSERT_EQ(chained.cpu.cycles, looped.cpu.cycles);
    ASSERT_EQ(chained.cpu.pc, looped.cpu.pc) << "at cycle " << looped.cpu.cycles;
    ASSERT_EQ(std::memcmp(chained.cpu.gpr, looped.cpu.gpr, sizeof looped.cpu.gpr), 0)
        << "at cycle " << looped.cpu.cycles;
  }
  EXPECT_EQ(looped.cpu.pc, parked);
  expect_same_state(looped.cpu, chained.cpu);
}

// Without a stop address a page that leaves calls the next one itself, making the run loop's tests at its
// exit. It stops where the loop that calls every page itself stops (a run with a stop address the program
// never reaches), under every deadline, with the same state, and the loop calls pages far fewer times:
// the workload changes page hundreds of times, in its walk through the leaf pages above all. Each run goes
// on in slices until the program parks at _exit.
TEST_F(Translated, PagesThatGoOnToTheNextPageThemselvesStopWhereTheRunLoopWould) {
  for (u64 slice : {1ull, 7ull, 100ull, 15360ull}) {
    SCOPED_TRACE(::testing::Message() << "slice " << slice);
    Guest looped;
    Guest chained;
    ASSERT_TRUE(gcn_overlay_module_bind(&looped.cpu, sablon_overlay_module()));
    ASSERT_TRUE(gcn_overlay_module_bind(&chained.cpu, sablon_overlay_module()));
    run_looped_and_chained(looped, chained, slice);
    const u64 looped_calls = gcn_dispatch_stats(&looped.cpu).native_calls;
    EXPECT_GT(looped_calls, 300u);
    // Pages go on by jumps only where the compiler made their calls so: unoptimised, and with a sanitizer's
    // frames, a page's frame can lie below the floor already, and the loop then calls every page itself.
    EXPECT_LE(gcn_dispatch_stats(&chained.cpu).native_calls, looped_calls);
    if (kPagesGoOnByJumps && slice == 15360) {
      EXPECT_LT(gcn_dispatch_stats(&chained.cpu).native_calls * 2, looped_calls);
    }
  }
}

// The instructions offered to a page flag's dispatcher, by processor.
std::vector<std::pair<const CPUState*, u32>> g_offered;
u32 count_offered(CPUState* cpu, u32) {
  for (auto& [offered_cpu, count] : g_offered) count += offered_cpu == cpu;
  return 0;
}
u32 offered_to(const CPUState& cpu) {
  for (const auto& [offered_cpu, count] : g_offered) {
    if (offered_cpu == &cpu) return count;
  }
  return 0;
}

// The workload's module with a second translation of the page at `page`, for its bytes with `word` written at
// `address`: one that runs a single instruction on the interpreter at each call, counted here.
u32 g_variant_calls = 0;
struct ModuleWithVariant {
  std::vector<GcnOverlayPage> pages;
  std::vector<GcnOverlayVariant> variants;
  GcnOverlayModule module{};
  ModuleWithVariant(Guest& g, u32 page, u32 address, u32 word) {
    static constexpr GcnPageFunction kStepOnce = [](CPUState* cpu) {
      ++g_variant_calls;
      gcn_interpreter_step(cpu);
    };
    const GcnOverlayModule& base = *sablon_overlay_module();
    u32 available = 0;
    const u8* bytes = gcn_mem_resolve(&g.cpu, page, &available);
    std::vector<u8> rewritten(bytes, bytes + kGcnPageSize);
    for (u32 k = 0; k < 4; ++k) rewritten[address - page + k] = static_cast<u8>(word >> (24 - 8 * k));
    for (u32 row = 0; row < base.page_count; ++row) {
      GcnOverlayPage p = base.pages[row];
      const u32 first = static_cast<u32>(variants.size());
      for (u32 v = 0; v < p.variant_count; ++v) variants.push_back(base.variants[p.first_variant + v]);
      if (p.page_start == page) variants.push_back({fnv1a64(std::span<const u8>(rewritten)), kStepOnce});
      p.first_variant = first;
      p.variant_count = static_cast<u32>(variants.size()) - first;
      pages.push_back(p);
    }
    module = {pages.data(), static_cast<u32>(pages.size()), variants.data(), static_cast<u32>(variants.size())};
  }
};

// A loop across a page boundary, which the first page runs on into as a copy of the second page's first
// words while the second page is bound to the code the copy was made from, leaves the interpreter's state
// wherever it stops, and stops where a run whose pages do not go on to the next page themselves stops
// (one with a stop address that it never reaches), under every deadline: with the second page's word
// rewritten before or while the copy runs, from either page (and bound again to another translation made
// for the new bytes, where there is one), a fault in the copy, single-precision arithmetic there that
// leaves its common case (in every round, or first in a later one), and the second page flagged for the
// native layer before the run or between its slices, when every instruction of it is offered to the flag's
// dispatcher as interpreted. It returns to a page of zero words, whose illegal instruction ends the run.
TEST_F(Translated, ALoopRunningOnIntoTheNextPageLeavesTheInterpretersStateWhereverItStops) {
  const u32 routine = symbol("rewritten_span");
  const u32 next = (routine & ~(kGcnPageSize - 1)) + kGcnPageSize;
  ASSERT_EQ(symbol("rewritten_span_head") % kGcnPageSize, 0xFECu);
  ASSERT_EQ(symbol("rewritten_span_patched") & ~(kGcnPageSize - 1), next);
  constexpr u32 kAddSixteen = 0x38A50010;  // addi r5,r5,16
  constexpr u32 kFaultsInRoundFive = 0x81800000 - 16;
  constexpr u32 kUnreached = 0xFFFFFFFCu;
  const struct Case {
    const char* what;
    u32 store_first = 0;  // the rounds of the two stores (0: none)
    u32 store_copy = 0;
    u32 stores = 0x81000000;
    u32 fpscr = kFpscrXx | kFpscrFx;  // in which the arithmetic stays in its common case
    bool flag_before = false;
    u32 flag_after_slice = ~0u;
    bool another_translation = false;
    f32 addend = 0.5f;  // f2, added to f1 (0) each round: 4.5e37 overflows in the eighth
  } cases[] = {
      {.what = "nothing rewritten"},
      {.what = "rewritten from the first page in the first round", .store_first = 1},
      {.what = "rewritten from the first page in a later round", .store_first = 6},
      {.what = "rewritten from the copy in a later round", .store_copy = 6},
      {.what = "arithmetic that leaves its common case in every round", .fpscr = 1},
      {.what = "arithmetic in the copy that leaves its common case in the eighth round", .addend = 4.5e37f},
      {.what = "the second page flagged before the run", .flag_before = true},
      {.what = "the second page flagged between slices", .flag_after_slice = 3},
      {.what = "rewritten from the first page, with a translation of the new bytes",
       .store_first = 6,
       .another_translation = true},
      {.what = "rewritten from the copy, with a translation of the new bytes",
       .store_copy = 6,
       .another_translation = true},
      // (Last: a store that has faulted takes its slow way from then on, which leaves the page.)
      {.what = "a fault in the copy", .stores = kFaultsInRoundFive},
  };
  for (const Case& c : cases) {
    // (Slices of every length up to that of a round, so that one ends at each word of the copy.)
    for (const u64 slice : {0ull, 1ull, 2ull, 3ull, 4ull, 5ull, 6ull, 7ull, 8ull, 9ull, 10ull, 11ull, 40ull}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", slice " << slice);
      Guest interpreted;
      Guest looped;
      Guest translated;
      const ModuleWithVariant with_variant(interpreted, next, symbol("rewritten_span_patched"), kAddSixteen);
      const GcnOverlayModule* module = c.another_translation ? &with_variant.module : sablon_overlay_module();
      g_offered = {{&interpreted.cpu, 0}, {&looped.cpu, 0}, {&translated.cpu, 0}};
      g_variant_calls = 0;
      for (Guest* g : {&interpreted, &looped, &translated}) {
        CPUState& cpu = g->cpu;
        if (g != &interpreted) {
          ASSERT_TRUE(gcn_overlay_module_bind(&cpu, module));
        }
        cpu.pc = routine;
        cpu.lr = symbol("zero_page");
        cpu.msr = kMsrFp;
        cpu.fpscr = c.fpscr;
        cpu.fpr[1] = {0.0, 0.0};
        cpu.fpr[2] = {static_cast<f64>(c.addend), static_cast<f64>(c.addend)};
        cpu.gpr[3] = 12;
        cpu.gpr[6] = kAddSixteen;
        cpu.gpr[7] = symbol("rewritten_span_patched");
        cpu.gpr[8] = c.store_first;
        cpu.gpr[10] = c.store_copy;
        cpu.gpr[12] = c.stores;
        gcn_native_page_hook_set(&cpu, kGcnPageFlagGameMods, count_offered);
        if (c.flag_before) gcn_native_page_flags_set(&cpu, next, kGcnPageFlagGameMods);
      }
      const GcnRunEnd expected_end = c.stores == kFaultsInRoundFive ? GcnRunEnd::kFault : GcnRunEnd::kException;
      // The two translated runs side by side, slice by slice.
      u64 flagged_at = ~0ull;
      for (u32 n = 0; n < 100'000; ++n) {
        looped.cpu.deadline = slice == 0 ? 0 : looped.cpu.cycles + slice;
        translated.cpu.deadline = slice == 0 ? 0 : translated.cpu.cycles + slice;
        const GcnRunEnd end = gcn_run(&looped.cpu, kUnreached);
        ASSERT_EQ(gcn_run(&translated.cpu, ~0u), end) << "slice " << n;
        ASSERT_EQ(translated.cpu.cycles, looped.cpu.cycles) << "slice " << n;
        ASSERT_EQ(translated.cpu.pc, looped.cpu.pc) << "slice " << n;
        if (end != GcnRunEnd::kDeadline) {
          EXPECT_EQ(end, expected_end);
          break;
        }
        if (n == c.flag_after_slice) {
          gcn_native_page_flags_set(&looped.cpu, next, kGcnPageFlagGameMods);
          gcn_native_page_flags_set(&translated.cpu, next, kGcnPageFlagGameMods);
          flagged_at = translated.cpu.cycles;
        }
      }
      // The interpreter's run, which flags the page at the same cycle.
      CPUState& cpu = interpreted.cpu;
      if (flagged_at != ~0ull) {
        while (cpu.cycles < flagged_at) gcn_interpreter_step(&cpu);
        gcn_native_page_flags_set(&cpu, next, kGcnPageFlagGameMods);
      }
      cpu.deadline = 0;
      EXPECT_EQ(gcn_run(&cpu, ~0u), expected_end);
      EXPECT_EQ(offered_to(translated.cpu), offered_to(interpreted.cpu)) << "every instruction of the flagged page";
      EXPECT_EQ(offered_to(looped.cpu), offered_to(interpreted.cpu));
      if (c.flag_before) {
        EXPECT_GT(offered_to(interpreted.cpu), 12u * 6);
      }
      EXPECT_EQ(g_variant_calls != 0, c.another_translation);
      EXPECT_EQ(translated.cpu.srr0, c.stores == kFaultsInRoundFive ? next + 0xC : symbol("zero_page"));
      expect_same_state(interpreted.cpu, translated.cpu);
      expect_same_state(looped.cpu, translated.cpu);
    }
  }
}

TEST_F(Translated, EntryInTheMiddleOfABlockChargesTheSame) {
  const u32 stop = symbol("_exit");
  Guest interpreted;
  interpreted.run(stop, 0);
  for (u32 first : {1u, 5u, 37u, 1001u}) {
    Guest translated;
    ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
    for (u32 k = 0; k < first; ++k) gcn_interpreter_step(&translated.cpu);
    translated.run(stop, 0);
    SCOPED_TRACE(::testing::Message() << "interpreted first " << first);
    expect_same_state(interpreted.cpu, translated.cpu);
  }
}

TEST_F(Translated, AnEntryInTheMiddleOfABlockRunsTheRestAsTranslatedCode) {
  Guest guest;
  ASSERT_TRUE(gcn_overlay_module_bind(&guest.cpu, sablon_overlay_module()));
  // Each word of the first stretch of the program, entered once: the page call runs at least that
  // word, counts it as translated and interprets nothing.
  for (u32 step = 0; step < 60; ++step) {
    CPUState before = guest.cpu;
    const u64 native = gcn_native_retired_instructions;
    const u64 interpreted = gcn_interpreter_retired_instructions;
    ASSERT_TRUE(wii_native_call(&guest.cpu));
    SCOPED_TRACE(::testing::Message() << "entered at " << std::hex << before.pc);
    EXPECT_EQ(gcn_interpreter_retired_instructions, interpreted);
    EXPECT_GE(gcn_native_retired_instructions, native + 1);
    EXPECT_EQ(guest.cpu.cycles - before.cycles, gcn_native_retired_instructions - native);
    // The next entry is one instruction further on, as the interpreter would go.
    guest.cpu = before;
    gcn_interpreter_step(&guest.cpu);
  }
}

// Every word of every page, entered once with the same registers, a deadline that the page's loops reach
// or one already reached: the page call leaves what the interpreter leaves after as many instructions as
// the call counted, whether the word has a case of its own, starts a block inside a loop or lies in the
// middle of a block.
TEST_F(Translated, EveryWordEnteredOnceLeavesWhatTheInterpreterLeavesAfterAsManyInstructions) {
  const GcnOverlayModule* module = sablon_overlay_module();
  ASSERT_NE(module, nullptr);
  Guest translated;
  Guest interpreted;
  u32 mismatches = 0;
  for (const u64 room : {100ull, 0ull}) {
    for (u32 row = 0; row < module->page_count; ++row) {
      const GcnOverlayPage& page = module->pages[row];
      const GcnPageFunction function = module->variants[page.first_variant].function;
      for (u32 pc = page.page_start; pc < page.page_end; pc += 4) {
        for (Guest* g : {&translated, &interpreted}) {
          CPUState& c = g->cpu;
          // Pointers into RAM well away from the program, so that stores land alike on both sides.
          for (u32 r = 0; r < 32; ++r) c.gpr[r] = r == 1 ? 0x80400000 : 0x80100000 + 0x100 * r;
          c.pc = pc;
          c.lr = 0x80003000;
          c.ctr = 3;
          c.cr = c.xer = c.msr = 0;
          c.cycles = 1000;
          c.deadline = 1000 + room;
          c.pending_exceptions = 0;
        }
        const u64 before = gcn_native_retired_instructions + gcn_interpreter_retired_instructions;
        function(&translated.cpu);
        const u64 count = gcn_native_retired_instructions + gcn_interpreter_retired_instructions - before;
        for (u64 k = 0; k < count; ++k) gcn_interpreter_step(&interpreted.cpu);
        const CPUState& a = translated.cpu;
        const CPUState& b = interpreted.cpu;
        const bool same = a.pc == b.pc && a.cycles == b.cycles && std::memcmp(a.gpr, b.gpr, sizeof a.gpr) == 0 &&
                          a.cr == b.cr && a.xer == b.xer && a.ctr == b.ctr && a.lr == b.lr &&
                          a.pending_exceptions == b.pending_exceptions;
        if (!same && ++mismatches <= 5) {
          ADD_FAILURE() << std::hex << "entered at " << pc << " with " << std::dec << room << " cycles of room: PC "
                        << std::hex << a.pc << ", interpreted " << b.pc << "; cycles " << std::dec << a.cycles
                        << ", interpreted " << b.cycles << ", after " << count << " instructions";
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(std::memcmp(translated.cpu.mem1, interpreted.cpu.mem1, kGcnMem1Size), 0) << "MEM1";
}

TEST_F(Translated, APageEnteredOutsideItsWordsChangesNothing) {
  const GcnOverlayModule* module = sablon_overlay_module();
  ASSERT_NE(module, nullptr);
  Guest guest;
  for (u32 row = 0; row < module->page_count; ++row) {
    const GcnOverlayPage& page = module->pages[row];
    const GcnPageFunction function = module->variants[page.first_variant].function;
    // Below the page, past its last word, and inside it but not at a word.
    for (u32 pc : {page.page_start - 4, page.page_end, page.page_start + 0x1001, page.page_start + 1,
                   page.page_start + 2, page.page_start + 0xFFE, page.page_start + 0xFFF}) {
      CPUState before = guest.cpu;
      guest.cpu.pc = pc;
      before.pc = pc;
      const u64 native = gcn_native_retired_instructions;
      const u64 interpreted = gcn_interpreter_retired_instructions;
      function(&guest.cpu);
      SCOPED_TRACE(::testing::Message() << "page " << std::hex << page.page_start << " entered at " << pc);
      expect_same_state(before, guest.cpu);
      EXPECT_EQ(gcn_native_retired_instructions, native);
      EXPECT_EQ(gcn_interpreter_retired_instructions, interpreted);
    }
  }
}

TEST_F(Translated, BranchesToAnUndecodableWordRaiseTheIllegalInstructionThere) {
  struct Case {
    const char* routine;
    u32 r3;
    u32 illegal;  // the offset of the word that decodes to nothing
  };
  // A conditional branch not taken runs on into the word; the others jump to it, forward or back, or
  // reach it after a conditional return not taken.
  const Case cases[] = {{"branch_into_illegal", 1, 8},
                        {"jump_to_illegal", 0, 12},
                        {"jump_back_to_illegal", 0, 4},
                        {"return_or_illegal", 0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    const u32 routine = symbol(c.routine);
    Guest interpreted;
    Guest translated;
    ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
    for (Guest* g : {&interpreted, &translated}) {
      g->cpu.pc = routine;
      g->cpu.gpr[3] = c.r3;
      g->cpu.lr = symbol("_exit");
      g->run(symbol("_exit"), 0);
    }
    EXPECT_EQ(translated.cpu.pc, 0x700u);
    EXPECT_EQ(translated.cpu.srr0, routine + c.illegal);
    EXPECT_EQ(translated.cpu.srr1 & kGcnProgramIllegal, kGcnProgramIllegal);
    EXPECT_EQ(translated.cpu.gpr[3], c.r3);
    EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
    expect_same_state(interpreted.cpu, translated.cpu);
  }
}

// A page of zero words has no code of its own to run: wherever it is entered, it raises the illegal
// instruction at that word, with the registers, cycles and counts the interpreter leaves.
TEST_F(Translated, APageOfZeroWordsRaisesTheIllegalInstructionWhereverItIsEntered) {
  const u32 page = symbol("zero_page");
  ASSERT_EQ(page % kGcnPageSize, 0u);
  for (const u32 offset : {0u, 4u, 0x800u, 0xFFCu}) {
    SCOPED_TRACE(offset);
    Guest interpreted;
    Guest translated;
    ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
    u64 retired[2][2];
    Guest* guests[2] = {&interpreted, &translated};
    for (u32 i = 0; i < 2; ++i) {
      Guest* g = guests[i];
      g->cpu.pc = page + offset;
      g->cpu.gpr[3] = 0x1234;
      g->cpu.lr = symbol("_exit");
      const u64 native = gcn_native_retired_instructions;
      const u64 stepped = gcn_interpreter_retired_instructions;
      g->run(symbol("_exit"), 0);
      retired[i][0] = gcn_native_retired_instructions - native;
      retired[i][1] = gcn_interpreter_retired_instructions - stepped;
    }
    EXPECT_EQ(translated.cpu.pc, 0x700u);
    EXPECT_EQ(translated.cpu.srr0, page + offset);
    EXPECT_EQ(translated.cpu.srr1 & kGcnProgramIllegal, kGcnProgramIllegal);
    EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
    EXPECT_EQ(retired[1][0] + retired[1][1], retired[0][0] + retired[0][1]) << "retired instructions";
    EXPECT_EQ(retired[1][0], 0u) << "the page has no instruction of its own to retire";
    expect_same_state(interpreted.cpu, translated.cpu);
  }
}

// A device that ends the slice or the run from inside a store: a loop of the page must not run on past
// it, though no deadline was set when the loop began.
TEST_F(Translated, ALoopLeavesOnceAStoreInItEndsTheSlice) {
  struct Device {
    bool halts;
    u32 stores = 0;
    static bool write(void* context, CPUState* cpu, u32, u32, u64) {
      auto* self = static_cast<Device*>(context);
      if (++self->stores == 2) {
        if (self->halts) {
          cpu->halt = 1;
        } else {
          cpu->deadline = cpu->cycles;
        }
      }
      return true;
    }
  };
  for (bool halts : {false, true}) {
    for (bool translate : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (translate ? "translated" : "interpreted") << (halts ? ", halt" : ""));
      Guest guest;
      if (translate) {
        ASSERT_TRUE(gcn_overlay_module_bind(&guest.cpu, sablon_overlay_module()));
      }
      Device device{halts};
      guest.cpu.device_write = &Device::write;
      guest.cpu.device_context = &device;
      guest.cpu.pc = symbol("store_loop");
      guest.cpu.lr = symbol("_exit");
      guest.cpu.gpr[3] = 0xCC003000;
      guest.cpu.gpr[5] = 10;
      guest.cpu.deadline = 0;
      EXPECT_EQ(gcn_run(&guest.cpu, symbol("_exit")), halts ? GcnRunEnd::kHalt : GcnRunEnd::kDeadline);
      EXPECT_EQ(device.stores, 2u);
      if (translate) {
        EXPECT_GT(gcn_dispatch_stats(&guest.cpu).native_calls, 0u);
      }
    }
  }
}

// A store that takes its slow way at the end of its block, before a loop's own block: the page leaves at
// the loop, which runs under the deadline as any other, translated or interpreted, rather than on the
// interpreter at once, and past its end; a run on to the end leaves the interpreter's state.
TEST_F(Translated, ASlowStoreBeforeALoopLeavesTheLoopToTheDeadline) {
  struct Device {
    u32 stores = 0;
    static bool write(void* context, CPUState*, u32, u32, u64) {
      ++static_cast<Device*>(context)->stores;
      return true;
    }
  };
  // The routine, interpreted and translated, for `rounds` rounds returning to `lr`, run without a stop
  // address up to a deadline `slice` cycles on: each stops at most a round past it, after the one store.
  struct Pair {
    Guest interpreted;
    Guest translated;
    Device devices[2];
    Pair(u32 rounds, u32 lr, u64 slice) {
      EXPECT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
      Guest* guests[2] = {&interpreted, &translated};
      for (int k = 0; k < 2; ++k) {
        CPUState& cpu = guests[k]->cpu;
        cpu.device_write = &Device::write;
        cpu.device_context = &devices[k];
        cpu.pc = symbol("store_then_loop");
        cpu.lr = lr;
        cpu.gpr[3] = 0xCC003000;
        cpu.gpr[5] = rounds;
        cpu.deadline = cpu.cycles + slice;
        EXPECT_EQ(gcn_run(&cpu, ~0u), GcnRunEnd::kDeadline) << k;
        EXPECT_LE(cpu.cycles, cpu.deadline + 2) << k << ": the loop ran on past the deadline";
        EXPECT_EQ(devices[k].stores, 1u) << k;
      }
    }
  };
  {
    // A deadline right after the store stops both where the loop begins. (The loop's return goes to
    // words that decode to nothing: run on past the store, it would raise the illegal instruction.)
    Pair pair(3, symbol("results"), 2);
    EXPECT_EQ(pair.translated.cpu.pc, pair.interpreted.cpu.pc);
    EXPECT_EQ(pair.translated.cpu.cycles, pair.interpreted.cpu.cycles);
    EXPECT_EQ(pair.translated.cpu.gpr[6], pair.interpreted.cpu.gpr[6]);
  }
  // (Where the first part failed, the run below would not end.)
  if (HasFailure()) return;
  Pair pair(100000, symbol("_exit"), 100);
  for (Guest* guest : {&pair.interpreted, &pair.translated}) {
    guest->cpu.deadline = 0;
    EXPECT_EQ(gcn_run(&guest->cpu, symbol("_exit")), GcnRunEnd::kStopPc);
  }
  EXPECT_EQ(pair.translated.cpu.gpr[6], 100000u);
  expect_same_state(pair.interpreted.cpu, pair.translated.cpu);
}

// Device reads and writes in the middle of a loop's block: each sees the PC and cycle count of its own
// instruction, the registers come out as interpreted, and after each access the rest of its block runs on
// the interpreter and the next round in the page again, never the whole loop on the interpreter. In the
// loop of three blocks the page leaves after the read in the first, and is entered again at the second
// or the third, blocks inside the loop that the entry switch has no case for. In the third, XER's carry
// bit is live across each access, and each device sees XER as interpreted. The fourth and fifth loops make
// double-word floating-point accesses, the load first in one and the store first in the other, so that
// each takes the page's slow way of its width. The sixth loads singles, whose widening lies on each of the
// load's ways apart, and doubles them in single precision; the seventh stores a single-precision sum,
// whose effect on the FPSCR the page has left pending where the store's slow way leaves the loop (from an
// FPSCR with XX set, where the sum stays in its common case).
TEST_F(Translated, DeviceAccessesInsideALoopAgreeWithTheInterpreterAndGoOnTranslated) {
  // Per access: address, value, PC, cycle count and XER.
  using Device = LoggingDevice<&CPUState::xer, 0x10203040, 3>;
  constexpr u32 kRounds = 50;
  struct Case {
    const char* loop;
    u64 accesses;    // over all rounds
    u64 page_calls;  // at most
    u32 fpscr = 0;   // at the start
  };
  // The values read alternate between even and odd, so that the middle block of the second loop runs
  // in every other round, its write making three accesses of that round's two.
  const Case cases[] = {{"device_loop", 2 * kRounds, kRounds + 2},
                        {"device_branching_loop", 5 * kRounds / 2, 2 * kRounds + 2},
                        {"device_carry_loop", 2 * kRounds, kRounds + 2},
                        {"device_double_loop", 2 * kRounds, kRounds + 2},
                        {"device_double_store_loop", 2 * kRounds, kRounds + 2},
                        {"device_single_loop", 2 * kRounds, kRounds + 2},
                        {"device_float_store_loop", kRounds, kRounds + 2, kFpscrXx | kFpscrFx}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    Guest interpreted;
    Guest translated;
    ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
    Device devices[2];
    Guest* guests[2] = {&interpreted, &translated};
    u64 retired[2] = {};
    for (int k = 0; k < 2; ++k) {
      CPUState& cpu = guests[k]->cpu;
      cpu.device_read = &Device::read;
      cpu.device_write = &Device::write;
      cpu.device_context = &devices[k];
      cpu.pc = symbol(c.loop);
      cpu.lr = symbol("_exit");
      cpu.gpr[3] = 0xCC003000;
      cpu.gpr[5] = kRounds;
      cpu.gpr[6] = 7;
      cpu.msr = kMsrFp;
      cpu.fpscr = c.fpscr;
      cpu.fpr[1] = {1.5, 1.5};
      const u64 before = gcn_native_retired_instructions + gcn_interpreter_retired_instructions;
      EXPECT_EQ(gcn_run(&cpu, symbol("_exit")), GcnRunEnd::kStopPc);
      retired[k] = gcn_native_retired_instructions + gcn_interpreter_retired_instructions - before;
    }
    EXPECT_EQ(devices[0].log.size(), 5 * c.accesses);
    EXPECT_EQ(devices[1].log, devices[0].log);
    EXPECT_EQ(retired[1], retired[0]);
    expect_same_state(interpreted.cpu, translated.cpu);
    EXPECT_LE(gcn_dispatch_stats(&translated.cpu).native_calls, c.page_calls);
  }
}

// An access adds its register and displacement, or its two registers, in 32 bits: a sum past 4 GiB wraps
// round to low memory, as interpreted, at each access of the block in turn (those before it reaching RAM
// higher up, as translated code does without a test), and at all of them once each has done so.
TEST_F(Translated, AccessesWhoseAddressWrapsPastTheTopReachLowMemoryAsInterpreted) {
  struct Access {
    u32 base;          // register
    u32 displacement;  // or the other register's value
  };
  constexpr Access kAccesses[] = {{10, 0x7ff0}, {11, 0x7ff4}, {12, 0x7ff6}, {14, 0x7ff7}, {15, 0x7fe0}, {16, 0x7fe4},
                                  {17, 0x7fe6}, {18, 0x7fd0}, {19, 0x7fd8}, {20, 0x7fc0}, {21, 0x7fc8}, {22, 0x7f00},
                                  {23, 0x10},   {24, 0x7fff}, {27, 0x7ff0}, {28, 0x7ff0}, {29, 0x7ff0}};
  constexpr u32 kLow = 0x2E00;       // where the wrapping sums land, 16 bytes apart
  constexpr u32 kHigh = 0x80F00E00;  // where the others do
  Guest interpreted;
  Guest translated;
  ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
  for (Guest* g : {&interpreted, &translated}) {
    for (u32 k = 0; k < 0x100; ++k) g->cpu.mem1[kLow + k] = static_cast<u8>(k * 37 + 11);
    for (u32 k = 0; k < 0x100; ++k) g->cpu.mem1[(kHigh & 0x0FFFFFFF) + k] = static_cast<u8>(k * 53 + 7);
  }
  // Round 0: no sum wraps; round r: that of access r - 1; the last round: every one.
  constexpr u32 kRounds = std::size(kAccesses) + 2;
  for (u32 round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    for (Guest* g : {&interpreted, &translated}) {
      g->cpu.pc = symbol("wrapping_accesses");
      g->cpu.lr = symbol("_exit");
      g->cpu.msr = kMsrFp;
      for (u32 k = 0; k < std::size(kAccesses); ++k) {
        const bool wraps = round == k + 1 || round == kRounds - 1;
        g->cpu.gpr[kAccesses[k].base] = (wraps ? kLow : kHigh) + 16 * k - kAccesses[k].displacement;
      }
      EXPECT_EQ(gcn_run(&g->cpu, symbol("_exit")), GcnRunEnd::kStopPc);
    }
    expect_same_state(interpreted.cpu, translated.cpu);
  }
  EXPECT_EQ(translated.cpu.gpr[4], mem_read32_legacy(&translated.cpu, 0x80000000u | kLow) + 1) << "from low memory";
}

// A double word is loaded as two words, each an access site of its own: where the first lies in RAM and the
// second past its end, the second's fault takes the whole load its slow way, as interpreted. (The D-form lfd
// of the routine above, then every access in RAM again.)
TEST_F(Translated, ADoubleWordLoadWhoseSecondWordLiesPastRamLoadsAsInterpreted) {
  constexpr u32 kDisplacement = 0x7fd0;  // lfd 1, 0x7fd0(18)
  constexpr u32 kRamEnd = 0x80000000u + kGcnMem1Size;
  constexpr u32 kHigh = 0x80F00E00;
  Guest interpreted;
  Guest translated;
  ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
  for (Guest* g : {&interpreted, &translated}) {
    for (u32 k = 0; k < 8; ++k) g->cpu.mem1[kGcnMem1Size - 8 + k] = static_cast<u8>(0xA1 + k);
  }
  for (const u32 address : {kRamEnd - 4, kRamEnd - 8}) {
    SCOPED_TRACE(::testing::Message() << std::hex << "lfd at " << address);
    for (Guest* g : {&interpreted, &translated}) {
      g->cpu.pc = symbol("wrapping_accesses");
      g->cpu.lr = symbol("_exit");
      g->cpu.msr = kMsrFp;
      for (u32 r : {10u, 11u, 12u, 14u, 15u, 16u, 17u, 19u, 20u, 21u, 22u, 23u, 24u, 27u, 28u, 29u}) {
        g->cpu.gpr[r] = kHigh + 16 * r - 0x7f00;
      }
      g->cpu.gpr[18] = address - kDisplacement;
      EXPECT_EQ(gcn_run(&g->cpu, symbol("_exit")), GcnRunEnd::kStopPc);
    }
    expect_same_state(interpreted.cpu, translated.cpu);
  }
  EXPECT_EQ(std::bit_cast<u64>(translated.cpu.fpr[1].ps0), 0xA1A2A3A4A5A6A7A8u) << "the last double word of RAM";
}

// An access with a negative displacement adds it in 32 bits as well: from a base near 0 the sum wraps round
// to the top of the address space (the ROM window here), as interpreted, at each access in turn (those
// before it reaching RAM, as translated code does without a test) and at all of them at once; and from the
// start of memory, or from bases near the top, it reaches those without wrapping.
TEST_F(Translated, AccessesWithNegativeDisplacementsReachWhatTheInterpreterReaches) {
  constexpr struct {
    u32 base;          // register
    u32 displacement;  // its size, negated
  } kAccesses[] = {{10, 0x8000}, {11, 0x7ff4}, {12, 0x7ff2}, {14, 0x7801}, {15, 0x7800},
                   {16, 0x7700}, {17, 0x7600}, {18, 0x7500}, {19, 4}};
  constexpr u32 kCount = std::size(kAccesses);
  // Where access k's sum lands, by placement: the top of RAM, the start of memory, the top of the address
  // space from below (not wrapping) and from a base near 0 (wrapping round).
  enum Place : u8 { kRam, kStart, kTop, kWrapped };
  const auto target = [](Place place, u32 k) -> u32 {
    switch (place) {
      case kRam: return 0x80F00E00 + 16 * k;
      case kStart: return 16 * k;
      case kTop: return 0xFFFF0000 + 16 * k;
      case kWrapped: return k + 1 == kCount ? 0xFFFFFFFC : 0xFFFF9000 + 16 * k;
    }
    return 0;
  };
  std::vector<u8> rom(1u << 20);
  for (u32 k = 0; k < rom.size(); ++k) rom[k] = static_cast<u8>(k * 29 + k / 251);
  Guest interpreted;
  Guest translated;
  ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
  for (Guest* g : {&interpreted, &translated}) {
    gcn_mem_set_rom(&g->cpu, rom.data(), static_cast<u32>(rom.size()));
    for (u32 k = 0; k < 0x100; ++k) g->cpu.mem1[k] = static_cast<u8>(k * 37 + 11);
    for (u32 k = 0; k < 0x100; ++k) g->cpu.mem1[0xF00E00 + k] = static_cast<u8>(k * 53 + 7);
  }
  // Rounds: all in RAM; access r - 1 alone wrapping; every one wrapping; every one at the start of memory,
  // then at the top; all in RAM again.
  std::vector<std::vector<Place>> rounds{std::vector<Place>(kCount, kRam)};
  for (u32 k = 0; k < kCount; ++k) {
    rounds.emplace_back(kCount, kRam);
    rounds.back()[k] = kWrapped;
  }
  for (const Place place : {kWrapped, kStart, kTop, kRam}) rounds.emplace_back(kCount, place);
  for (u32 round = 0; round < rounds.size(); ++round) {
    SCOPED_TRACE(round);
    for (Guest* g : {&interpreted, &translated}) {
      g->cpu.pc = symbol("accesses_below");
      g->cpu.lr = symbol("_exit");
      g->cpu.msr = kMsrFp;
      for (u32 k = 0; k < kCount; ++k) {
        g->cpu.gpr[kAccesses[k].base] = target(rounds[round][k], k) + kAccesses[k].displacement;
      }
      EXPECT_EQ(gcn_run(&g->cpu, symbol("_exit")), GcnRunEnd::kStopPc);
    }
    expect_same_state(interpreted.cpu, translated.cpu);
    if (round == kCount + 1) {
      const u32 last_word = u32{rom[0xFFFFC]} << 24 | u32{rom[0xFFFFD]} << 16 | u32{rom[0xFFFFE]} << 8 | rom[0xFFFFF];
      EXPECT_EQ(translated.cpu.gpr[3], last_word) << "the last word of the address space, wrapped round from 0";
    }
  }
}

// A store whose base register lies at the start of memory and whose negative displacement takes it below
// 0 is a data fault at the address wrapped round to the top, with the state as interpreted; from bases a
// little further on it reaches the first words of memory.
TEST_F(Translated, AStoreBelowTheStartOfMemoryFaultsAtTheWrappedAddress) {
  const u32 routine = symbol("store_below");
  const struct {
    u32 base;
    GcnRunEnd end;
  } cases[] = {
      {0, GcnRunEnd::kFault}, {4, GcnRunEnd::kFault}, {8, GcnRunEnd::kStopPc}, {0x80000008, GcnRunEnd::kStopPc}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "base " << std::hex << c.base);
    Guest interpreted;
    Guest translated;
    ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
    for (Guest* g : {&interpreted, &translated}) {
      g->cpu.pc = routine;
      g->cpu.lr = symbol("_exit");
      g->cpu.gpr[4] = c.base;
      g->cpu.gpr[5] = 0x5A5A0000;
      EXPECT_EQ(gcn_run(&g->cpu, symbol("_exit")), c.end);
    }
    expect_same_state(interpreted.cpu, translated.cpu);
    if (c.end == GcnRunEnd::kFault) {
      EXPECT_EQ(translated.cpu.srr0, routine + 4);
      EXPECT_EQ(translated.cpu.dar, c.base - 8);
      EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
    } else {
      EXPECT_EQ(mem_read32_legacy(&translated.cpu, c.base - 8), 0x5A5A0001u);
    }
  }
}

// A compare that the next word's branch tests for less or greater sets its field as interpreted, for
// signed and unsigned operands alike, equal, on either side, at the extremes, and with XER[SO] set or not.
TEST_F(Translated, ComparesBeforeABranchOnLessOrGreaterSetTheirFieldsAsInterpreted) {
  const u32 values[] = {0u, 1u, 7u, 8u, 0xFFFFFFFBu, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u};
  Guest interpreted;
  Guest translated;
  ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
  for (const u32 so : {0u, kXerSo}) {
    for (const u32 a : values) {
      for (const u32 b : values) {
        SCOPED_TRACE(fmt::format("{:08X} {:08X} SO {}", a, b, so != 0));
        for (Guest* g : {&interpreted, &translated}) {
          g->cpu.pc = symbol("compare_branches");
          g->cpu.lr = symbol("_exit");
          g->cpu.gpr[3] = a;
          g->cpu.gpr[4] = b;
          g->cpu.xer = so;
          EXPECT_EQ(gcn_run(&g->cpu, symbol("_exit")), GcnRunEnd::kStopPc);
        }
        expect_same_state(interpreted.cpu, translated.cpu);
      }
    }
  }
}

// A translated access reaches RAM with no test of its own: one that meets a device faults, once, and its
// site takes the tested way from then on, in agreement with the interpreter on devices and on RAM alike.
TEST_F(Translated, AnAccessSiteThatMeetsADeviceFaultsOnceAndStaysExactOnRam) {
  struct Device {
    u32 next = 0x10203040;
    std::vector<u64> log;  // per access: address, value, PC and cycle count
    static bool read(void* context, CPUState* cpu, u32 address, u32, u64* value) {
      auto* self = static_cast<Device*>(context);
      *value = self->next++;
      self->log.insert(self->log.end(), {address, *value, cpu->pc, cpu->cycles});
      return true;
    }
    static bool write(void* context, CPUState* cpu, u32 address, u32, u64 value) {
      auto* self = static_cast<Device*>(context);
      self->log.insert(self->log.end(), {address, value, cpu->pc, cpu->cycles});
      return true;
    }
  };
  Guest interpreted;
  Guest translated;
  ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
  Device devices[2];
  Guest* guests[2] = {&interpreted, &translated};
  // The loop's load and store sites meet RAM, then the device, then RAM and the device again.
  const u32 bases[] = {0x80F00000, 0xCC003000, 0x80F00100, 0xCC003000};
  for (u32 round = 0; round < std::size(bases); ++round) {
    SCOPED_TRACE(round);
    const u64 faults = platform::access_faults_taken();
    for (int k = 0; k < 2; ++k) {
      CPUState& cpu = guests[k]->cpu;
      cpu.device_read = &Device::read;
      cpu.device_write = &Device::write;
      cpu.device_context = &devices[k];
      cpu.pc = symbol("device_fault_loop");
      cpu.lr = symbol("_exit");
      cpu.gpr[3] = bases[round];
      cpu.gpr[5] = 20;
      EXPECT_EQ(gcn_run(&cpu, symbol("_exit")), GcnRunEnd::kStopPc);
    }
    EXPECT_EQ(devices[1].log, devices[0].log);
    expect_same_state(interpreted.cpu, translated.cpu);
    // The load faults the first time the process meets the device there, and never after (the store after
    // it in the block then runs on the interpreter, as every access after a slow one does).
    static bool site_rewritten = false;
    EXPECT_EQ(platform::access_faults_taken() - faults, round == 1 && !site_rewritten ? 1u : 0u);
    site_rewritten |= round == 1;
  }
  EXPECT_EQ(devices[0].log.size(), 2u * 20 * 4 * 2);  // two rounds on the device, 20 reads and 20 writes each
}

// An entry in the middle of a block that ends with an instruction after which the processor must look
// at its state again runs the block's rest on the interpreter, and the page then leaves as its own code
// does there, rather than go on in its translated code: after isync the word that a store in the block
// patched runs in its new form, and after a doze request the run stops at once, both as interpreted.
TEST_F(Translated, AnEntryInTheMiddleOfABlockLeavesWhereTheBlockEndsTheWayOn) {
  constexpr u32 kLiR3Two = 0x38600002;  // li 3, 2 in place of li 3, 1
  struct Case {
    const char* entry;
    GcnRunEnd end;
  };
  const Case cases[] = {{"patch_and_sync_store", GcnRunEnd::kStopPc}, {"doze_and_go_on_request", GcnRunEnd::kYield}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Guest interpreted;
    Guest translated;
    ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
    for (Guest* g : {&interpreted, &translated}) {
      CPUState& cpu = g->cpu;
      cpu.pc = symbol(c.entry);
      cpu.lr = symbol("_exit");
      cpu.gpr[5] = kLiR3Two;
      cpu.gpr[6] = symbol("patch_and_sync_target");
      cpu.gpr[9] = kMsrPow;
      EXPECT_EQ(gcn_run(&cpu, symbol("_exit")), c.end);
    }
    expect_same_state(interpreted.cpu, translated.cpu);
    EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
  }
}

// A block that the page hands to the interpreter at an instruction (single-precision arithmetic under a
// rounding mode other than to nearest) and whose store writes over a later word of the page, in the loop
// after it or past the loop: the page no longer has that code, and leaves where the block ends rather than
// go on in its own, so that the word runs in its new form, as interpreted.
TEST_F(Translated, ABlockRunOnTheInterpreterThatWritesOverItsPageLeavesThePage) {
  struct Case {
    const char* word;
    u32 replacement;
    u32 r3;
    u32 r7;
  };
  const Case cases[] = {{"bail_then_patch_loop", 0x38E70002, 1, 6},    // addi 7, 7, 2
                        {"bail_then_patch_after", 0x38600002, 2, 3}};  // li 3, 2
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Guest interpreted;
    Guest translated;
    run_both(interpreted, translated, symbol("bail_then_patch"), symbol("_exit"), 0, [&](CPUState& cpu) {
      cpu.msr = kMsrFp;
      cpu.gpr[4] = 3;
      cpu.gpr[5] = c.replacement;
      cpu.gpr[6] = symbol(c.word);
      cpu.gpr[7] = 0;
    });
    EXPECT_EQ(interpreted.cpu.gpr[3], c.r3);
    EXPECT_EQ(interpreted.cpu.gpr[7], c.r7);
    EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
    expect_same_state(interpreted.cpu, translated.cpu);
  }
}

// A host call whose handler stores over a word that a page runs after the call: the word after it in the
// call's own page, or, where the call's page was called from another page, the word that the guest comes
// back to there. The host call ends its block and the page leaves, and the caller's page goes on only where
// no binding changed, so the word runs in its new form, as interpreted: in a run with a stop address, whose
// loop calls every page, and in one without, whose pages go on to one another and call one another. A first
// run, whose handler stores nothing, binds the pages, so that the second's are the loop's to call.
bool g_handler_patches = false;
TEST_F(Translated, AHostCallThatWritesOverThePagesCodeRunsTheNewWord) {
  struct Case {
    const char* routine;
    const char* word;
  };
  const Case cases[] = {{"host_call_patch", "host_call_patch_after"},
                        {"host_call_patch_caller", "host_call_patch_back"}};
  for (const Case& c : cases) {
    for (const bool stop_address : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.word << (stop_address ? ", stop address" : ", no stop address"));
      Guest guests[2];
      for (const bool translate : {false, true}) {
        CPUState& cpu = guests[translate].cpu;
        if (translate) {
          ASSERT_TRUE(gcn_overlay_module_bind(&cpu, sablon_overlay_module()));
        }
        cpu.host_call = [](CPUState* state, u32) {
          if (g_handler_patches) mem_write32_legacy(state, state->gpr[6], state->gpr[5]);
          return true;
        };
        for (const bool patches : {false, true}) {
          g_handler_patches = patches;
          cpu.pc = symbol(c.routine);
          cpu.lr = symbol("zero_page");
          cpu.gpr[5] = 0x38600002;  // li 3, 2
          cpu.gpr[6] = symbol(c.word);
          cpu.deadline = 0;
          EXPECT_EQ(gcn_run(&cpu, stop_address ? symbol("zero_page") : ~0u),
                    stop_address ? GcnRunEnd::kStopPc : GcnRunEnd::kException);
          cpu.pending_exceptions = 0;
        }
        g_handler_patches = false;
      }
      EXPECT_EQ(guests[0].cpu.gpr[3], 2u);
      EXPECT_GT(gcn_dispatch_stats(&guests[1].cpu).native_calls, 0u);
      expect_same_state(guests[0].cpu, guests[1].cpu);
    }
  }
}

TEST_F(Translated, AStoreIntoATranslatedPageUnbindsIt) {
  Guest guest;
  ASSERT_TRUE(gcn_overlay_module_bind(&guest.cpu, sablon_overlay_module()));
  const u32 main_address = symbol("leaf_a");  // alone on its page
  guest.run(symbol("_exit"), 0);
  const u64 binds = gcn_dispatch_stats(&guest.cpu).binds;
  const u64 misses = gcn_dispatch_stats(&guest.cpu).misses;
  // The guest rewrites a word of main's page and then restores it: the page is hashed again each time.
  const u32 word = mem_read32_legacy(&guest.cpu, main_address);
  mem_write32_legacy(&guest.cpu, main_address, 0x60000000);
  guest.cpu.pc = main_address;
  guest.cpu.deadline = guest.cpu.cycles + 1;
  gcn_run(&guest.cpu, ~0u);
  EXPECT_EQ(gcn_dispatch_stats(&guest.cpu).misses, misses + 1);
  mem_write32_legacy(&guest.cpu, main_address, word);
  guest.cpu.pc = main_address;
  guest.cpu.deadline = guest.cpu.cycles + 1;
  gcn_run(&guest.cpu, ~0u);
  EXPECT_EQ(gcn_dispatch_stats(&guest.cpu).binds, binds + 1);
}

}  // namespace
}  // namespace sablon::testing

namespace sablon::testing {
namespace {

TEST_F(Translated, AGuestDataFaultInsideAPageLeavesTheSameStateAsInterpreted) {
  const u32 main_address = symbol("main");
  // Stack pointers that make main's first store fault (nothing backs them), or its third, two words past
  // the end of MEM1, after three instructions of the page have run.
  const struct {
    u32 stack;
    u32 faulting;
  } cases[] = {{0x30000010, main_address}, {0x817FFFFC, main_address + 0x18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stack " << std::hex << c.stack);
    Guest interpreted;
    Guest translated;
    ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
    for (Guest* g : {&interpreted, &translated}) {
      while (g->cpu.pc != main_address) gcn_interpreter_step(&g->cpu);
      g->cpu.gpr[1] = c.stack;
      g->cpu.deadline = g->cpu.cycles + 5000;
    }
    // The interpreter's run: no translations bound, so every instruction is interpreted.
    const u64 interpreted_before = gcn_interpreter_retired_instructions;
    EXPECT_EQ(gcn_run(&interpreted.cpu, ~0u), GcnRunEnd::kFault);
    const u64 retired = gcn_interpreter_retired_instructions - interpreted_before;
    const u64 native_before = gcn_native_retired_instructions;
    const u64 translated_before = gcn_interpreter_retired_instructions;
    EXPECT_EQ(gcn_run(&translated.cpu, ~0u), GcnRunEnd::kFault);
    EXPECT_EQ(
        gcn_native_retired_instructions - native_before + (gcn_interpreter_retired_instructions - translated_before),
        retired)
        << "what the page retired before the fault is counted";
    EXPECT_EQ(translated.cpu.pc, 0x300u);
    EXPECT_EQ(translated.cpu.srr0, c.faulting);
    EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
    expect_same_state(interpreted.cpu, translated.cpu);
  }
}

// A loop whose values from round to round the page keeps in host registers (CTR among them) leaves the
// state as interpreted when one of its stores faults in a later round, and wherever a deadline stops its
// rounds inside the page. (Each case has code of its own: a site that has faulted once takes the slow
// way, and its rounds then leave the page.) The second loop carries from one word of a sum into the next,
// the carry held apart from the rest of the page while it runs, so that XER comes out as interpreted too.
TEST_F(Translated, ALoopKeepingItsRegistersInTheHostLeavesThemAsInterpretedAtAFaultAndEveryDeadline) {
  constexpr u32 kRounds = 10;
  constexpr u32 kWordsBeforeTheEnd = 6;  // of MEM1, for the stores of the loop that faults
  constexpr u32 kScratch = 0x80F00000;   // RAM that the workload does not use, for the other's
  // From where the boot code has set up memory translation, as the data fault test starts.
  const u32 main_address = symbol("main");
  const u32 stop_pc = symbol("_exit");
  const auto start = [&](Guest& g, u32 loop, u32 stores) {
    while (g.cpu.pc != main_address) gcn_interpreter_step(&g.cpu);
    g.cpu.pc = loop;
    g.cpu.lr = stop_pc;
    g.cpu.gpr[3] = stores;
    g.cpu.gpr[4] = main_address;
    g.cpu.gpr[5] = kRounds;
    g.cpu.gpr[6] = 0xFFFF1234;  // so that the sum of the second loop carries
    g.cpu.gpr[10] = 0x55AA;
    g.cpu.gpr[11] = 0x9E3779B1;  // with r10, the pair that the pair loops multiply by
  };
  struct Case {
    const char* fault_loop;
    const char* loop;
    u32 stores;  // a round
  };
  for (const Case& c : {Case{"fault_loop", "carry_loop", 1}, Case{"wide_fault_loop", "wide_sum_loop", 2},
                        Case{"wide_again_fault_loop", "wide_again_loop", 2}, Case{"pair_fault_loop", "pair_loop", 2}}) {
    SCOPED_TRACE(c.loop);
    {
      SCOPED_TRACE("a store that faults");
      const u32 loop = symbol(c.fault_loop);
      const u32 stores = 0x80000000 + kGcnMem1Size - 4 * kWordsBeforeTheEnd;
      Guest interpreted;
      start(interpreted, loop, stores);
      EXPECT_EQ(gcn_run(&interpreted.cpu, stop_pc), GcnRunEnd::kFault);
      EXPECT_EQ(interpreted.cpu.pc, 0x300u);
      EXPECT_EQ(interpreted.cpu.dar, 0x80000000 + kGcnMem1Size);
      EXPECT_EQ(interpreted.cpu.ctr, kRounds - kWordsBeforeTheEnd / c.stores);
      Guest translated;
      ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
      start(translated, loop, stores);
      EXPECT_EQ(gcn_run(&translated.cpu, stop_pc), GcnRunEnd::kFault);
      expect_same_state(interpreted.cpu, translated.cpu);
      EXPECT_EQ(gcn_dispatch_stats(&translated.cpu).native_calls, 1u) << "the rounds before the fault ran in the page";
    }
    {
      // The store that faulted takes its slow way from then on, on RAM too: there the page hands the rest
      // of the round to the interpreter, which finds the registers that the page held in locals.
      SCOPED_TRACE("the faulted store's slow way");
      const u32 loop = symbol(c.fault_loop);
      Guest interpreted;
      start(interpreted, loop, kScratch);
      EXPECT_EQ(gcn_run(&interpreted.cpu, stop_pc), GcnRunEnd::kStopPc);
      Guest translated;
      ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
      start(translated, loop, kScratch);
      EXPECT_EQ(gcn_run(&translated.cpu, stop_pc), GcnRunEnd::kStopPc);
      expect_same_state(interpreted.cpu, translated.cpu);
    }
    const u32 loop = symbol(c.loop);
    Guest interpreted;
    start(interpreted, loop, kScratch);
    const u64 begin = interpreted.cpu.cycles;
    EXPECT_EQ(gcn_run(&interpreted.cpu, stop_pc), GcnRunEnd::kStopPc);
    const u64 total = interpreted.cpu.cycles - begin;
    // Stopped by every deadline (the interpreter brought to the same count), and run on to the end.
    for (u64 stop = 1; stop <= total; ++stop) {
      SCOPED_TRACE(::testing::Message() << "deadline " << stop);
      Guest translated;
      ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
      start(translated, loop, kScratch);
      translated.cpu.deadline = begin + stop;
      gcn_run(&translated.cpu, stop_pc);
      Guest partial;
      start(partial, loop, kScratch);
      while (partial.cpu.cycles < translated.cpu.cycles) gcn_interpreter_step(&partial.cpu);
      expect_same_state(partial.cpu, translated.cpu);
      translated.cpu.deadline = 0;
      EXPECT_EQ(gcn_run(&translated.cpu, stop_pc), GcnRunEnd::kStopPc);
      expect_same_state(interpreted.cpu, translated.cpu);
      EXPECT_LE(gcn_dispatch_stats(&translated.cpu).native_calls, 2u) << "the rounds ran in the page";
    }
  }
}

// The rounds that a page runs whole with their 32-bit pairs as 64-bit values leave the interpreter's state
// for every count of rounds, and where the loads of a later round leave RAM (and go their slow way): the
// rounds before leave every register and the carry as the block's own words do.
TEST_F(Translated, PairRoundsLeaveTheInterpretersStateForEveryCountAndWhereTheirLoadsLeaveRam) {
  constexpr u32 kScratch = 0x80F00000;
  const u32 main_address = symbol("main");
  const u32 stop_pc = symbol("_exit");
  const auto start = [&](Guest& g, u32 loads, u32 rounds) {
    while (g.cpu.pc != main_address) gcn_interpreter_step(&g.cpu);
    g.cpu.pc = symbol("pair_loop");
    g.cpu.lr = stop_pc;
    g.cpu.gpr[3] = kScratch;
    g.cpu.gpr[4] = loads;
    g.cpu.gpr[5] = rounds;
    g.cpu.gpr[6] = 0x89ABCDEF;
    g.cpu.gpr[7] = 0xFFFFFFF0;  // so that the first sum carries
    g.cpu.gpr[10] = 0x85EBCA77;
    g.cpu.gpr[11] = 0xC2B2AE3D;
  };
  struct Case {
    u32 loads;
    u32 rounds;
  };
  const u32 end_of_ram = 0x80000000 + kGcnMem1Size;
  for (const Case& c :
       {Case{main_address, 1}, Case{main_address, 2}, Case{main_address, 3}, Case{main_address, 4},
        Case{main_address, 9}, Case{end_of_ram - 8 * 5, 9}, Case{end_of_ram - 8 * 2, 9}, Case{end_of_ram - 4, 9}}) {
    SCOPED_TRACE(::testing::Message() << c.rounds << " rounds loading from 0x" << std::hex << c.loads);
    Guest interpreted;
    start(interpreted, c.loads, c.rounds);
    EXPECT_EQ(gcn_run(&interpreted.cpu, stop_pc), GcnRunEnd::kStopPc);
    Guest translated;
    ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
    start(translated, c.loads, c.rounds);
    EXPECT_EQ(gcn_run(&translated.cpu, stop_pc), GcnRunEnd::kStopPc);
    expect_same_state(interpreted.cpu, translated.cpu);
    for (u32 k = 0; k < 16; ++k) {
      EXPECT_EQ(mem_read32_legacy(&translated.cpu, kScratch + 4 * k),
                mem_read32_legacy(&interpreted.cpu, kScratch + 4 * k));
    }
  }
}

// A store between two loads of one double word in a round of pairs, reaching into both of its words: the
// second load takes what the store left, not what the first loaded.
TEST_F(Translated, PairRoundsLoadAgainWhatAStoreOverlaps) {
  constexpr u32 kScratch = 0x80F00000;
  constexpr u32 kRounds = 5;
  const u32 main_address = symbol("main");
  const u32 stop_pc = symbol("_exit");
  const auto start = [&](Guest& g) {
    while (g.cpu.pc != main_address) gcn_interpreter_step(&g.cpu);
    for (u32 k = 0; k < 2 * kRounds + 1; ++k) mem_write32_legacy(&g.cpu, kScratch + 4 * k, 0x01020304u * (k + 1));
    g.cpu.pc = symbol("pair_overlap_loop");
    g.cpu.lr = stop_pc;
    g.cpu.gpr[3] = kScratch;
    g.cpu.gpr[5] = kRounds;
    g.cpu.gpr[6] = 0xA1B2C3D4;
    g.cpu.gpr[7] = 0xFFFFFFF0;
  };
  Guest interpreted;
  start(interpreted);
  EXPECT_EQ(gcn_run(&interpreted.cpu, stop_pc), GcnRunEnd::kStopPc);
  Guest translated;
  ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
  start(translated);
  EXPECT_EQ(gcn_run(&translated.cpu, stop_pc), GcnRunEnd::kStopPc);
  expect_same_state(interpreted.cpu, translated.cpu);
  EXPECT_LE(gcn_dispatch_stats(&translated.cpu).native_calls, 2u) << "the rounds ran in the page";
  for (u32 k = 0; k < 2 * kRounds + 1; ++k) {
    EXPECT_EQ(mem_read32_legacy(&translated.cpu, kScratch + 4 * k),
              mem_read32_legacy(&interpreted.cpu, kScratch + 4 * k));
  }
}

// A floating-point or paired-single compare that sets its condition register field and then raises an
// enabled exception leaves the field as the interpreter does, whether the page holds the field in a local
// of its own (CR0 and CR1, set by the integer compares before it) or not; so does a record form that
// raises, which leaves CR1 as it was.
TEST_F(Translated, AFloatCompareOrRecordFormThatRaisesLeavesItsFieldAsInterpreted) {
  const struct {
    const char* routine;
    u32 field;  // the one the instruction sets
    u32 value;  // there, after it
  } cases[] = {{"raise_after_ps_cmpo0", 0, 0x1}, {"raise_after_fcmpo", 1, 0x1}, {"raise_after_fadd_rc", 1, 0x4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    Guest interpreted;
    Guest translated;
    ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
    for (Guest* g : {&interpreted, &translated}) {
      CPUState& cpu = g->cpu;
      cpu.pc = symbol(c.routine);
      cpu.lr = symbol("_exit");
      cpu.msr = kMsrFp | kMsrFe0 | kMsrFe1;
      cpu.hid2 = kHid2Pse;
      cpu.fpscr = kFpscrVe;
      cpu.gpr[3] = 5;
      cpu.fpr[1].ps0 = std::bit_cast<f64>(u64{0x7FF4000000000000});  // a signalling NaN
      cpu.fpr[2].ps0 = 1.0;
      cpu.deadline = 0;
      EXPECT_EQ(gcn_run(&cpu, symbol("_exit")), GcnRunEnd::kException);
      EXPECT_EQ(cpu.pc, 0x700u) << "the program exception";
      EXPECT_EQ((cpu.cr >> (28 - 4 * c.field)) & 0xF, c.value);
      if (c.field != 0) {
        EXPECT_EQ(cpu.cr >> 28, 0x4u) << "CR0 as the integer compare left it";
      }
    }
    EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
    expect_same_state(interpreted.cpu, translated.cpu);
  }
}

// Loops of floating-point arithmetic, compares and conversions with a load or a store among them: under
// any deadline, entered at any word of the loop and with its access faulting, the state is the
// interpreter's, the FPSCR (class, FI, FR, FPCC and the sticky bits) included: from an FPSCR with XX set,
// from a clear one (the first inexact result sets XX on the way), and rounding toward zero, where the
// arithmetic leaves its common case. The first loop's arithmetic leaves its common case in its later rounds
// too (a double-precision product is an operand there); the second's stays in it, and reads back the FPSCR
// that a double-precision sum and a conversion left after single-precision work. The third turns integers
// into doubles as compilers do, by differences that are exact in every mode of the FPSCR, and doubles into
// integers, and runs in more modes, one of which takes an enabled exception. The fourth has three blocks and
// no access, and from a zero f1 and a double f2 a product that is inexact in the first block and a
// difference that is exact in the second: the FPSCR that the page keeps throughout its loops crosses from
// block to block, XX that the first set with it. The next five write single-precision results again in
// their blocks, so that the page owes the state their second halves until the last write (see
// page_pay_halves), and leave their blocks in between: through a load's slow way and a quotient that leaves
// the common case (the loop), a store that faults (then a load and a quotient withheld), an exception raised
// by a move to the FPSCR, and on the interpreter after the common case; each is held to the interpreter's
// state wherever it ends (the ends are not pinned), and some leave the common case in every round. The last
// three run one loop of fused products whose double sums drop nothing in the rounding to single, reading
// the FPSCR back after each: exact, or with the addend or the product lost in the first double sum (FI
// set, and the common case left).
TEST_F(Translated, FloatingPointRunsLeaveTheInterpretersFpscrWhereverTheyStop) {
  const u32 stop = symbol("_exit");
  constexpr u32 kRam = 0x80200000;
  constexpr u32 kNothing = 0x30000000;
  struct Start {
    u32 pc;
    u32 address;
    u64 slice;
  };
  struct Mode {
    u32 fpscr;
    u32 msr;  // beside MSR[FP]
  };
  struct Loop {
    const char* name;
    u32 words;  // up to its branch back
    std::vector<Mode> modes;
    bool accesses = true;                        // whether it loads and stores through r3
    std::vector<std::pair<u32, f64>> fprs = {};  // its own inputs, beside the common ones
    bool leaves_common_case = false;             // whether its arithmetic leaves the common case in every round
    bool ends_as_the_loops_do = true;            // at a data fault through nothing, a program exception or LR
    u32 counter = static_cast<u32>(-2);          // r6, which the conversions count up from
  };
  // Beside those, a rounding toward minus infinity (whose difference of zero is negative), the non-IEEE mode
  // and an enabled inexact exception, not taken and taken (at the first inexact result, past exact ones).
  const std::vector<Mode> common = {{kFpscrXx | kFpscrFx, 0}, {0, 0}, {1, 0}};
  const std::vector<Mode> every = {{kFpscrXx | kFpscrFx, 0},     {0, 0}, {1, 0}, {3, 0}, {kFpscrNi, 0}, {kFpscrXe, 0},
                                   {kFpscrXe, kMsrFe0 | kMsrFe1}};
  std::vector<Mode> common_and_zero_divide = common;
  common_and_zero_divide.push_back({kFpscrZe | kFpscrXx | kFpscrFx, 0});
  std::vector<Mode> common_and_taken = common;
  common_and_taken.push_back({kFpscrXe, kMsrFe0 | kMsrFe1});
  const std::vector<Mode> inexact_taken_or_not = {{kFpscrXx | kFpscrFx, 0}, {kFpscrXx | kFpscrFx, kMsrFe0 | kMsrFe1}};
  // The registers whose second halves the later routines owe, each with halves that differ (a second
  // half paid where nothing was owed, or a first half that a payment did not read, shows).
  const std::vector<std::pair<u32, f64>> kOwedOnes = {{4, 2.5}, {5, 3.5}, {8, 7.0}, {9, -1.25}};
  for (const Loop& routine :
       {Loop{"float_run_loop", 18, common}, Loop{"float_sums_loop", 12, common}, Loop{"float_converts_loop", 25, every},
        // (Integers of 31 bits, whose doubles have bits that a single drops, but which are exact.)
        Loop{"float_converts_loop", 25, every, true, {}, false, true, 0x7FFFFF01},
        Loop{"fp_block_then_loop", 9, common, false, {{1, 0.0}, {2, 0.1}}},
        Loop{"owed_halves_loop", 13, common_and_zero_divide, true, kOwedOnes, true, false},
        Loop{"owed_half_store", 4, common_and_taken, true, kOwedOnes, false, false},
        Loop{"owed_half_raise", 6, inexact_taken_or_not, true, kOwedOnes, false, false},
        Loop{"owed_half_bail", 5, inexact_taken_or_not, false, kOwedOnes, true, false},
        Loop{"owed_half_withheld", 7, common_and_zero_divide, true, kOwedOnes, true, false},
        Loop{"fused_sums_exact", 8, common, false, {{1, 1.5}, {2, 2.0}, {3, 0.25}, {7, 0x1p-7}}},
        Loop{"fused_sums_lost_addend", 8, common, false, {{1, 1.0}, {2, 1.0}, {3, 0x1p-60}, {7, 0x1p-60}}, true},
        Loop{"fused_sums_lost_product", 8, common, false, {{1, 0x1p-60}, {2, 1.0}, {3, 1.0}, {7, 1.0}}, true},
        // Differences exact, inexact as singles only, and whose doubles lose the subtrahend; a product of zero
        // with an addend that is no single (a denormal double).
        Loop{"single_differences", 14, common, false, {{1, 1.5}, {2, 2.0}, {3, 0.25}, {7, 0x1p-7}}},
        Loop{"single_differences", 14, common, false, {{1, 1.0}, {2, -3.0}, {3, 0x1p-40}, {7, 0x1p-40}}},
        Loop{"single_differences", 14, common, false, {{1, 1.0}, {2, 1.0}, {3, 0x1p-60}, {7, 0x1p-60}}, true},
        Loop{"single_differences", 14, common, false, {{1, 0.0}, {2, 1.0}, {3, -0x1p-90}, {7, 0x1p-1074}}, true}}) {
    const u32 loop = symbol(routine.name);
    std::vector<Start> starts;
    for (const u64 slice : {0ull, 1ull, 2ull, 5ull, 11ull, 40ull}) starts.push_back({loop, kRam, slice});
    for (u32 word = 1; word < routine.words; ++word) starts.push_back({loop + 4 * word, kRam, 0});
    if (routine.accesses) starts.push_back({loop, kNothing, 0});
    for (const Mode& mode : routine.modes) {
      for (const Start& start : starts) {
        SCOPED_TRACE(::testing::Message() << routine.name << std::hex << ", r6 " << routine.counter << ", FPSCR "
                                          << mode.fpscr << ", MSR " << mode.msr << ", entered at " << start.pc
                                          << ", r3 " << start.address << std::dec << ", slice " << start.slice);
        const auto prepare = [&](CPUState& cpu) {
          cpu.pc = start.pc;
          cpu.lr = stop;
          cpu.msr = kMsrFp | mode.msr;
          cpu.hid2 = kHid2Pse;
          cpu.fpscr = mode.fpscr;
          cpu.gpr[3] = start.address;
          cpu.gpr[4] = 6;
          cpu.ctr = 6;
          cpu.fpr[1] = {1.5, 1.5};
          cpu.fpr[2] = {static_cast<f64>(0.1f), 0.0};
          cpu.fpr[3] = {3.25, 0.0};
          constexpr u64 kConversionBias = 0x4330000080000000;  // 2^52 + 2^31
          cpu.fpr[9] = {std::bit_cast<f64>(kConversionBias), 0.0};
          cpu.fpr[12] = {-std::bit_cast<f64>(kConversionBias), 0.0};
          cpu.fpr[18] = {1.75, 0.0};
          cpu.fpr[21] = {std::numeric_limits<f64>::infinity(), 0.0};
          cpu.fpr[23] = {0.75, 0.0};
          cpu.gpr[6] = routine.counter;
          for (const auto& [f, value] : routine.fprs) cpu.fpr[f] = {value, 0.0};
          mem_write32_legacy(&cpu, kRam, std::bit_cast<u32>(2.7f));
        };
        Guest interpreted;
        Guest translated;
        ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
        for (Guest* g : {&interpreted, &translated}) prepare(g->cpu);
        interpreted.run(stop, 0);
        const u64 interpreted_before = gcn_interpreter_retired_instructions;
        if (start.slice == 0) {
          translated.run(stop, 0);
        } else {
          // Wherever a slice ends, the state is already the interpreter's there (the FPSCR that a loop keeps
          // in the page's local settled), not only once the run is over: the interpreter is brought to each
          // count at which a slice stops the translated run.
          Guest partial;
          prepare(partial.cpu);
          GcnRunEnd end = GcnRunEnd::kDeadline;
          for (int guard = 0; guard < 100'000 && (end == GcnRunEnd::kDeadline || end == GcnRunEnd::kYield); ++guard) {
            translated.cpu.deadline = translated.cpu.cycles + start.slice;
            end = gcn_run(&translated.cpu, stop);
            if (end != GcnRunEnd::kDeadline) continue;
            while (partial.cpu.cycles < translated.cpu.cycles) gcn_interpreter_step(&partial.cpu);
            SCOPED_TRACE(::testing::Message() << "stopped at cycle " << translated.cpu.cycles);
            expect_same_state(partial.cpu, translated.cpu);
          }
          EXPECT_NE(end, GcnRunEnd::kDeadline) << "the run did not finish";
        }
        const u64 interpreted_by_the_loop = gcn_interpreter_retired_instructions - interpreted_before;
        if (routine.ends_as_the_loops_do) {
          EXPECT_EQ(translated.cpu.pc, start.address == kNothing ? 0x300u : (mode.msr != 0 ? 0x700u : stop));
        }
        EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
        expect_same_state(interpreted.cpu, translated.cpu);
        // Where the arithmetic leaves its common case (at the loop head too, rounding toward zero), the
        // interpreter runs it and the rest of its block as the page's own.
        if (start.pc == loop && start.slice == 0 && start.address == kRam && !routine.leaves_common_case) {
          EXPECT_EQ(interpreted_by_the_loop, 0u);
        }
      }
    }
  }
}

// A loop without end whose head leaves its common case to the interpreter (before the first inexact
// result, and rounding toward zero in every round) stops at the first way back past the deadline, as the
// page's own loops do, with the interpreter's state there; so does the same loop in its common case.
TEST_F(Translated, ALoopWhoseHeadLeavesItsCommonCaseStopsAtTheDeadline) {
  constexpr u32 kLoopWords = 2;
  for (const u32 fpscr : {0u, 1u, kFpscrXx | kFpscrFx}) {
    for (const u64 deadline : {1ull, 2ull, 101ull}) {
      SCOPED_TRACE(::testing::Message() << "FPSCR " << fpscr << ", deadline " << deadline);
      const auto prepare = [&](CPUState& cpu) {
        cpu.pc = symbol("float_spin");
        cpu.msr = kMsrFp;
        cpu.fpscr = fpscr;
        cpu.fpr[1] = {1.0, 1.0};
        cpu.fpr[2] = {static_cast<f64>(0.1f), 0.0};
      };
      Guest translated;
      ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
      CPUState& cpu = translated.cpu;
      prepare(cpu);
      cpu.deadline = deadline;
      EXPECT_EQ(gcn_run(&cpu, symbol("_exit")), GcnRunEnd::kDeadline);
      EXPECT_GE(cpu.cycles, deadline);
      EXPECT_LT(cpu.cycles, deadline + kLoopWords);
      EXPECT_EQ(cpu.pc, symbol("float_spin"));
      EXPECT_GT(gcn_dispatch_stats(&cpu).native_calls, 0u);
      // With XX already set, the arithmetic stays in its common case, whose effect on the FPSCR the loop
      // keeps pending across its rounds: settled where the loop stops, it is the interpreter's there.
      Guest interpreted;
      prepare(interpreted.cpu);
      while (interpreted.cpu.cycles < cpu.cycles) gcn_interpreter_step(&interpreted.cpu);
      expect_same_state(interpreted.cpu, cpu);
    }
  }
}

// A page tests MSR[FP] once a block, at the block's first instruction that needs it: with the bit clear,
// an entry at any word raises the floating-point unavailable exception at the first such instruction it
// meets, whether it came in at the routine's head, at a loop head or a block start inside the loop that
// follow floating-point work in the page's code, or in the middle of a block, and leaves the interpreter's
// state. With r4 zero the loop's compare takes the branch to the block start inside it. The same in a page
// of one long routine of floating-point work, whose page tests the bit itself before the instruction.
TEST_F(Translated, FloatingPointInstructionsRaiseTheUnavailableExceptionWhereTheInterpreterDoes) {
  const u32 stop = symbol("_exit");
  constexpr u32 kFpUnavailableVector = 0x800;
  struct Routine {
    const char* name;
    u32 words;  // up to the blr, which needs nothing
  };
  for (const Routine& r : {Routine{"fp_block_then_loop", 10}, Routine{"fp_routine_page", 44}}) {
    const u32 routine = symbol(r.name);
    ASSERT_EQ(routine / kGcnPageSize, (routine + 4 * r.words) / kGcnPageSize) << r.name << " spans two pages";
    for (u32 word = 0; word < r.words; ++word) {
      for (const u32 r4 : {0u, 2u}) {
        SCOPED_TRACE(::testing::Message() << r.name << " entered at word " << word << ", r4 " << r4);
        Guest interpreted;
        Guest translated;
        run_both(interpreted, translated, routine + 4 * word, stop, 0, [&](CPUState& cpu) {
          cpu.msr = 0;
          cpu.gpr[4] = r4;
          cpu.ctr = 2;
          cpu.fpr[1] = {1.5, 1.5};
          cpu.fpr[2] = {0.25, 0.0};
        });
        EXPECT_EQ(translated.cpu.pc, word + 1 == r.words ? stop : kFpUnavailableVector);
        EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
        expect_same_state(interpreted.cpu, translated.cpu);
      }
    }
  }
}

// A loop's compares keep their condition register fields apart from the page's word: wherever the loop
// stops (any deadline, a data fault at its store, its way out at the end or from its middle, an entry at any
// of its words), the state's CR is the interpreter's, and so is what mfcr read inside the loop; from CRs
// whose kept fields differ from the fields the loop sets, and with XER's SO set and clear.
TEST_F(Translated, ALoopsKeptConditionFieldsLeaveTheInterpretersCrWhereverItStops) {
  const u32 loop = symbol("cr_field_loop");
  const u32 stop = symbol("_exit");
  constexpr u32 kRam = 0x80200000;
  constexpr u32 kNothing = 0x30000000;
  constexpr u32 kWords = 19;
  // A loaded value that makes the record form zero in the fifth round (the way out from the middle), and one
  // that runs the loop to its end.
  constexpr u32 kLeavesInTheMiddle = static_cast<u32>(-4);
  constexpr u32 kRunsToTheEnd = 100;
  struct Start {
    u32 pc;
    u64 slice;
    u32 store_to;
    u32 loaded;
    u32 xer;
  };
  std::vector<Start> starts;
  for (const u64 slice : {0ull, 1ull, 3ull, 7ull, 40ull}) {
    for (const u32 store_to : {kRam + 4, kNothing}) {
      for (const u32 loaded : {kLeavesInTheMiddle, kRunsToTheEnd}) {
        for (const u32 xer : {0u, kXerSo}) starts.push_back({loop, slice, store_to, loaded, xer});
      }
    }
  }
  for (u32 word = 1; word < kWords; ++word) {
    for (const u32 loaded : {kLeavesInTheMiddle, kRunsToTheEnd})
      starts.push_back({loop + 4 * word, 0, kRam + 4, loaded, 0});
  }
  for (const Start& start : starts) {
    SCOPED_TRACE(::testing::Message() << std::hex << "r7 " << start.store_to << ", loaded " << start.loaded << ", XER "
                                      << start.xer << ", entered at " << start.pc << std::dec << ", slice "
                                      << start.slice);
    Guest interpreted;
    Guest translated;
    run_both(interpreted, translated, start.pc, stop, start.slice, [&](CPUState& cpu) {
      cpu.cr = 0x9ABCDEF1;
      cpu.xer = start.xer;
      cpu.gpr[3] = kRam;
      cpu.gpr[4] = 8;
      cpu.gpr[5] = 90;
      cpu.gpr[7] = start.store_to;
      cpu.ctr = 8;
      mem_write32_legacy(&cpu, kRam, start.loaded);
    });
    if (start.pc == loop) {
      EXPECT_EQ(translated.cpu.pc, start.store_to == kNothing ? 0x300u : stop);
    }
    EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
    expect_same_state(interpreted.cpu, translated.cpu);
  }
}

// Every other way to a kept field, in two loops of one page (see cr_route_loop): a store conditional,
// mcrxr after mtxer, mcrf each way, crxor into a kept field, a branch on a field that is not kept, the way
// from one loop into the other, and accesses that go to RAM, to a device (the rest of the block then runs on
// the interpreter) or to nothing, from every deadline and entry word: the state's CR is the interpreter's,
// and so is every CR that mfcr read, which the loops store.
TEST_F(Translated, EveryWayToAKeptConditionFieldLeavesTheInterpretersCr) {
  const u32 loop = symbol("cr_route_loop");
  const u32 stop = symbol("_exit");
  constexpr u32 kRam = 0x80200000;
  constexpr u32 kDevice = 0xCC003000;
  constexpr u32 kNothing = 0x30000000;
  constexpr u32 kWords = 30;
  struct Start {
    u32 pc;
    u64 slice;
    u32 r3;
    u32 r5;
    u32 xer;
  };
  std::vector<Start> starts;
  for (const u64 slice : {0ull, 1ull, 2ull, 5ull, 13ull, 40ull}) {
    for (const u32 r3 : {kRam, kDevice}) {
      for (const u32 r5 : {kRam + 0x40, kDevice, kNothing}) {
        for (const u32 xer : {0u, kXerSo | kXerCa, 0x40000000u}) starts.push_back({loop, slice, r3, r5, xer});
      }
    }
  }
  for (u32 word = 1; word < kWords; ++word) {
    for (const u32 r3 : {kRam, kDevice}) starts.push_back({loop + 4 * word, 0, r3, kDevice, kXerSo});
  }
  for (const Start& start : starts) {
    SCOPED_TRACE(::testing::Message() << std::hex << "r3 " << start.r3 << ", r5 " << start.r5 << ", XER " << start.xer
                                      << ", entered at " << start.pc << std::dec << ", slice " << start.slice);
    Guest interpreted;
    Guest translated;
    CrLoggingDevice devices[2];
    run_both_logging(interpreted, translated, devices, start.pc, stop, start.slice, [&](CPUState& cpu) {
      cpu.cr = 0x9ABCDEF1;
      cpu.xer = 0;
      cpu.gpr[3] = start.r3;
      cpu.gpr[4] = 7;
      cpu.gpr[5] = start.r5;
      cpu.gpr[6] = start.xer;
      cpu.gpr[11] = 4;
      cpu.ctr = 7;
      mem_write32_legacy(&cpu, kRam, 2);
    });
    expect_same_logged_run(interpreted, translated, devices);
  }
}

// A loop that holds its condition register fields as compares' differences (see cr_difference_loop), over
// words at the ends of the signed and unsigned ranges, from CRs whose fields no compare sets (a way out before
// the first compare finds them so), with XER's SO clear and set, from every deadline and entry word, and with
// loads from a device, which sees the CR as it stands at each of them, the first before any compare: the state's
// CR is the interpreter's, and so are the counts of the branches and what the device saw.
TEST_F(Translated, ALoopHoldingItsFieldsAsDifferencesLeavesTheInterpretersCrWhereverItStops) {
  const u32 loop = symbol("cr_difference_loop");
  const u32 stop = symbol("_exit");
  constexpr u32 kRam = 0x80200000;
  constexpr u32 kDevice = 0xCC003000;
  constexpr u32 kWords = 13;
  constexpr u32 kValues[] = {0x80000000u, 0x7FFFFFFFu, 0u, 0xFFFFFFFFu, 1u, 0x80000001u, 0x7FFFFFFEu, 0x40u};
  struct Start {
    u32 pc;
    u64 slice;
    u32 r3;
    u32 r8;
    u32 cr;
    u32 xer;
  };
  std::vector<Start> starts;
  for (const u64 slice : {0ull, 1ull, 2ull, 3ull, 5ull, 8ull, 13ull, 40ull}) {
    for (const u32 r8 : {0x80000000u, 0x7FFFFFFFu, 0u, 0xFFFFFFFFu}) {
      for (const u32 cr : {0x9ABCDEF1u, 0x00000000u, 0x2000000Fu}) {
        for (const u32 xer : {0u, kXerSo}) starts.push_back({loop, slice, kRam - 4, r8, cr, xer});
      }
    }
    for (const u32 xer : {0u, kXerSo}) starts.push_back({loop, slice, kDevice - 4, 6, 0x9ABCDEF1u, xer});
  }
  for (u32 word = 1; word < kWords; ++word) {
    for (const u32 xer : {0u, kXerSo}) starts.push_back({loop + 4 * word, 0, kRam - 4, 0x7FFFFFFFu, 0x9ABCDEF1u, xer});
  }
  for (const Start& start : starts) {
    SCOPED_TRACE(::testing::Message() << std::hex << "r3 " << start.r3 << ", r8 " << start.r8 << ", CR " << start.cr
                                      << ", XER " << start.xer << ", entered at " << start.pc << std::dec << ", slice "
                                      << start.slice);
    Guest interpreted;
    Guest translated;
    CrLoggingDevice devices[2];
    run_both_logging(interpreted, translated, devices, start.pc, stop, start.slice, [&](CPUState& cpu) {
      cpu.cr = start.cr;
      cpu.xer = start.xer;
      cpu.gpr[3] = start.r3;
      cpu.gpr[4] = 8;
      cpu.gpr[6] = 0x80000040;
      cpu.gpr[8] = start.r8;
      cpu.gpr[9] = 0x11;
      cpu.gpr[11] = 0;
      cpu.gpr[12] = 0;
      cpu.ctr = 8;
      for (u32 i = 0; i < 8; ++i) mem_write32_legacy(&cpu, kRam + 4 * i, kValues[i]);
    });
    EXPECT_EQ(translated.cpu.pc, stop);
    expect_same_logged_run(interpreted, translated, devices);
  }
}

// Where an o-form inside a loop may set XER[SO] (see cr_difference_so_loop), a field that a compare set before
// it keeps the SO that the compare found: over two rounds (the second overflows, and its compare's field is
// the one left) and six, from every deadline, with SO clear and set at the start, the state's CR is the
// interpreter's.
TEST_F(Translated, AFieldSetBeforeAnOFormInsideALoopKeepsItsSummaryOverflow) {
  const u32 loop = symbol("cr_difference_so_loop");
  const u32 stop = symbol("_exit");
  for (const u32 rounds : {2u, 6u}) {
    for (const u64 slice : {0ull, 1ull, 2ull, 4ull, 9ull, 40ull}) {
      for (const u32 xer : {0u, kXerSo}) {
        SCOPED_TRACE(::testing::Message() << rounds << " rounds, slice " << slice << ", XER " << std::hex << xer);
        Guest interpreted;
        Guest translated;
        run_both(interpreted, translated, loop, stop, slice, [&](CPUState& cpu) {
          cpu.cr = 0x12345678;
          cpu.xer = xer;
          cpu.gpr[3] = 0x7FFFFFE0;
          cpu.gpr[4] = rounds;
          cpu.gpr[5] = 0x7FFFFFF0;
          cpu.gpr[6] = 0x10;
          cpu.gpr[11] = 0;
        });
        EXPECT_EQ(translated.cpu.pc, stop);
        EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
        expect_same_state(interpreted.cpu, translated.cpu);
      }
    }
  }
}

// Single-precision arithmetic leaves its effects on the FPSCR pending in a page (once XX is set), to be
// settled where something reads the FPSCR: an access after it that goes its slow way (to a device, where the
// rest of the block runs on the interpreter, or to nothing, a data fault) finds the FPSCR as the arithmetic
// left it, and so does mffs after it, on every value that rounds a different way.
TEST_F(Translated, AccessesAfterSinglePrecisionArithmeticFindItsFpscr) {
  struct Device {
    static bool read(void*, CPUState*, u32, u32, u64* value) {
      *value = 0x01020304;
      return true;
    }
    static bool write(void*, CPUState*, u32, u32, u64) { return true; }
  };
  const u32 routine = symbol("float_then_access");
  const u32 stop = symbol("_exit");
  // Results exact, rounded up and rounded down in magnitude, and a negative one; then product sums whose
  // double lands halfway between two singles while the exact sum lies just past it or just short of it
  // ((1 + 2^-12)^2 = 1 + 2^-11 + 2^-24, plus or minus 2^-60), which the page's own code leaves to the
  // interpreter (to the common case out of line where pages are unoptimised).
  constexpr f64 kHalfwaySquare = 1.0 + 0x1p-12;
  const f64 operands[][3] = {{1.5, 0.5, 3.25},
                             {1.5, static_cast<f64>(0.1f), 3.25},
                             {static_cast<f64>(2.7f), static_cast<f64>(1.3f), 0.0},
                             {-1.5, static_cast<f64>(0.1f), -3.0},
                             {kHalfwaySquare, kHalfwaySquare, 0x1p-60},
                             {kHalfwaySquare, kHalfwaySquare, -0x1p-60}};
  for (const u32 address : {0x80200000u, 0xCC003000u, 0x30000000u}) {
    for (const u32 fpscr : {kFpscrXx | kFpscrFx, kFpscrXx | kFpscrFx | kFpscrFi | kFpscrFr | (0x1Fu << 12), 0u}) {
      for (const auto& values : operands) {
        SCOPED_TRACE(::testing::Message() << std::hex << "r3 " << address << ", FPSCR " << fpscr << std::dec << ", frA "
                                          << values[0] << ", frC " << values[1]);
        Guest interpreted;
        Guest translated;
        ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
        for (Guest* g : {&interpreted, &translated}) {
          CPUState& cpu = g->cpu;
          cpu.device_read = &Device::read;
          cpu.device_write = &Device::write;
          cpu.pc = routine;
          cpu.lr = stop;
          cpu.msr = kMsrFp;
          cpu.fpscr = fpscr;
          cpu.gpr[3] = address;
          cpu.fpr[1] = {values[0], values[0]};
          cpu.fpr[2] = {values[1], values[1]};
          cpu.fpr[3] = {values[2], values[2]};
          g->run(stop, 0);
        }
        EXPECT_EQ(translated.cpu.pc, address == 0x30000000u ? 0x300u : stop);
        EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
        expect_same_state(interpreted.cpu, translated.cpu);
      }
    }
  }
}

// Rounding to single, compares, moves and conversions keep the FPSCR in the page's local with the arithmetic,
// and a rounding in the common case leaves its effects pending: from operands that round exactly, down, up
// and from ties either way, zeros of either sign, and past the common case (tiny, huge, a NaN, a single's
// denormal), in the common case's mode and outside it, every effect on the FPSCR and CR is the
// interpreter's.
TEST_F(Translated, RoundingComparesAndConversionsInARunLeaveTheInterpretersFpscr) {
  const u32 stop = symbol("_exit");
  constexpr u32 kRam = 0x80200000;
  const f64 operands[] = {1.0,        0.1,        2.0 / 3.0,      -2.0 / 3.0,
                          0.0,        -0.0,       1e-40,          0x1p-140,
                          1e39,       -1e300,     0x1p-126 * 0.5, std::numeric_limits<f64>::quiet_NaN(),
                          16777217.0, 16777219.0, 1.0 + 0x1p-30};
  // (The second reads the FPSCR right after the compare, where the first converts first, which sets FI
  // and FR again.)
  for (const char* name : {"round_compare_convert", "round_then_compare"}) {
    const u32 routine = symbol(name);
    for (const u32 fpscr : {kFpscrXx | kFpscrFx, 0u, kFpscrXx | kFpscrFx | 1u, kFpscrXx | kFpscrFx | kFpscrNi}) {
      for (const f64 operand : operands) {
        SCOPED_TRACE(::testing::Message()
                     << name << std::hex << ", FPSCR " << fpscr << std::dec << ", frB " << operand);
        Guest interpreted;
        Guest translated;
        run_both(interpreted, translated, routine, stop, 0, [&](CPUState& cpu) {
          cpu.msr = kMsrFp;
          cpu.fpscr = fpscr;
          cpu.gpr[3] = kRam;
          cpu.fpr[1] = {operand, operand};
          cpu.fpr[3] = {0.5, 0.5};
        });
        EXPECT_EQ(translated.cpu.pc, stop);
        EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
        expect_same_state(interpreted.cpu, translated.cpu);
      }
    }
  }
}

// An enabled invalid or zero-divide exception that the MSR does not take leaves the target as it was, a
// double with more bits than a single here; once a move to the FPSCR has disabled the exception, arithmetic
// on that register in the same block rounds it once, as the interpreter does: 1 + 2^-23 + 2^-52 plus 1 lies
// just above the point halfway between two singles, and rounds up.
TEST_F(Translated, ArithmeticOnATargetThatAnEnabledExceptionKeptRoundsItOnce) {
  const u32 routine = symbol("float_after_kept_target");
  const u32 stop = symbol("_exit");
  const f64 kept = 1.0 + 0x1p-23 + 0x1p-52;
  struct Case {
    u32 enable;
    f64 dividend;
    f64 divisor;
  };
  const Case cases[] = {{kFpscrVe, std::bit_cast<f64>(0x7FF0000000000001ull), 1.0}, {kFpscrZe, 1.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "enabled " << c.enable);
    Guest interpreted;
    Guest translated;
    ASSERT_TRUE(gcn_overlay_module_bind(&translated.cpu, sablon_overlay_module()));
    for (Guest* g : {&interpreted, &translated}) {
      CPUState& cpu = g->cpu;
      cpu.pc = routine;
      cpu.lr = stop;
      cpu.msr = kMsrFp;
      cpu.fpscr = kFpscrXx | kFpscrFx | c.enable;
      cpu.fpr[1] = {kept, kept};
      cpu.fpr[3] = {1.0, 1.0};
      cpu.fpr[6] = {c.dividend, c.dividend};
      cpu.fpr[7] = {c.divisor, c.divisor};
      g->run(stop, 0);
    }
    EXPECT_EQ(translated.cpu.pc, stop);
    EXPECT_EQ(interpreted.cpu.fpr[5].ps0, 2.0 + 0x1p-22);
    EXPECT_GT(gcn_dispatch_stats(&translated.cpu).native_calls, 0u);
    expect_same_state(interpreted.cpu, translated.cpu);
  }
}

// A block of a loop that only the page's own code reaches knows which registers the blocks before it left
// holding singles; one that the way back from a call reaches as well knows nothing, for the callee may have
// written any double there: after the call, 1 + 2^-23 + 2^-52 plus 1 rounds once, up. With r3 = 1 the call
// is skipped, with 2 a sum between.
// Runs the program from `at` translated (looped and chained, see run_looped_and_chained) and interpreted, each
// from the state that `set` makes of the floating-point defaults, and expects the floating-point registers and
// the FPSCR as interpreted: those it returns. (Parked at _exit, the pages run on to the deadline: what they did
// before it is compared.)
template <typename Set>
std::vector<GcnFpr> floats_as_interpreted(const char* at, Set set) {
  const u32 parked = symbol("_exit");
  Guest interpreted;
  Guest looped;
  Guest chained;
  for (Guest* g : {&looped, &chained, &interpreted}) {
    if (g != &interpreted) {
      EXPECT_TRUE(gcn_overlay_module_bind(&g->cpu, sablon_overlay_module()));
    }
    CPUState& cpu = g->cpu;
    cpu.pc = symbol(at);
    cpu.lr = parked;
    cpu.msr = kMsrFp;
    cpu.fpscr = kFpscrXx | kFpscrFx;
    set(cpu);
  }
  run_looped_and_chained(looped, chained, 1'000'000);
  interpreted.run(parked, 0);
  for (u32 f = 0; f < 32; ++f) {
    EXPECT_EQ(std::memcmp(&interpreted.cpu.fpr[f], &chained.cpu.fpr[f], sizeof(GcnFpr)), 0) << "f" << f;
  }
  EXPECT_EQ(interpreted.cpu.fpscr, chained.cpu.fpscr);
  return {interpreted.cpu.fpr, interpreted.cpu.fpr + 32};
}

TEST_F(Translated, ABlockKnowsTheSinglesOfTheBlocksBeforeItButNotPastACall) {
  const f64 wide = 1.0 + 0x1p-23 + 0x1p-52;
  for (const u32 path : {0u, 1u, 2u}) {
    SCOPED_TRACE(::testing::Message() << "r3 " << path);
    // (Chained, the page makes its call as a host call and goes on after it in its own code.)
    const std::vector<GcnFpr> fpr = floats_as_interpreted("singles_across_blocks", [&](CPUState& cpu) {
      cpu.gpr[3] = path;
      cpu.gpr[5] = 4;
      cpu.fpr[1] = {0.1, 0.1};
      cpu.fpr[3] = {1.0, 1.0};
      cpu.fpr[4] = {wide, wide};
    });
    EXPECT_EQ(fpr[7].ps0, path == 1 ? static_cast<f64>(0.1f + 1.0f) : 2.0 + 0x1p-22);
  }
}

// A loop's constants that its arithmetic takes as singles without a test are tested where the loop is entered:
// on the way back from a call that left a double with more bits than a single in one, and at an entry at the
// loop's head with one, the loop runs as interpreted, whose product rounds frC first (1 + 2^-23 times
// 1 + 2^-25 + 2^-40 rounded up to 1 + 2^-24 rounds up to 1 + 2^-22; unrounded, it would round down).
TEST_F(Translated, ALoopsConstantsKnownAsSinglesAreTestedWhereTheLoopIsEntered) {
  const f64 wide = 1.0 + 0x1p-25 + 0x1p-40;
  struct Entry {
    const char* what;
    const char* at;
    u32 widens;
    f64 f20;
  };
  for (const Entry& entry : {Entry{"singles throughout", "singles_guarded", 0, 0.75},
                             Entry{"a double back from the call", "singles_guarded", 1, 0.75},
                             Entry{"a double at the loop's head", "singles_guarded_head", 0, wide}}) {
    SCOPED_TRACE(entry.what);
    const std::vector<GcnFpr> fpr = floats_as_interpreted(entry.at, [&](CPUState& cpu) {
      cpu.gpr[9] = symbol("_exit");
      cpu.gpr[4] = entry.widens;
      cpu.gpr[5] = 3;
      cpu.gpr[6] = 2;
      cpu.ctr = 3;
      cpu.fpr[3] = {0.0, 0.0};
      cpu.fpr[4] = {wide, wide};
      cpu.fpr[20] = {entry.f20, entry.f20};
      cpu.fpr[21] = {1.0 + 0x1p-23, 1.0 + 0x1p-23};
    });
    if (entry.widens != 0 || entry.f20 == wide) {
      EXPECT_EQ(fpr[2].ps0, 1.0 + 0x1p-22);
    }
  }
}

// A host call's handler after single-precision arithmetic in its block finds the FPSCR as the arithmetic
// left it, and the page goes on with the FPSCR and the registers that the handler left: a sticky bit it
// set, and in frA of the arithmetic after it a double with more bits than a single, which that arithmetic
// rounds once (1 + 2^-23 + 2^-52 plus 1 lies just above a point halfway between two singles).
u32 g_fpscr_seen = 0;
TEST_F(Translated, AHostCallAfterArithmeticSeesItsFpscrAndLeavesItsOwn) {
  const u32 stop = symbol("_exit");
  // The first sum inexact with operands near in exponent, and with a tiny one, far below the other in
  // exponent, whose sum's double is the other operand while the exact sum lies just past it or just short
  // of it: the page's own code leaves these to the interpreter (to the common case out of line where pages
  // are unoptimised), where they are placed.
  const f64 operands[][2] = {{1.5, static_cast<f64>(0.1f)}, {1.0, 0x1p-60}, {1.0, -0x1p-60}};
  for (const auto& values : operands) {
    SCOPED_TRACE(::testing::Message() << "frA " << values[0] << ", frB " << values[1]);
    u32 seen[2] = {};
    Guest guests[2];
    for (bool translate : {false, true}) {
      CPUState& cpu = guests[translate].cpu;
      if (translate) {
        ASSERT_TRUE(gcn_overlay_module_bind(&cpu, sablon_overlay_module()));
      }
      cpu.host_call = [](CPUState* state, u32) {
        g_fpscr_seen = state->fpscr;
        state->fpscr |= kFpscrOx;
        const f64 wide = 1.0 + 0x1p-23 + 0x1p-52;
        state->fpr[4] = {wide, wide};
        return true;
      };
      cpu.pc = symbol("float_around_host_call");
      cpu.lr = stop;
      cpu.msr = kMsrFp;
      cpu.fpscr = kFpscrXx | kFpscrFx;
      cpu.fpr[1] = {values[0], values[0]};
      cpu.fpr[2] = {values[1], values[1]};
      cpu.fpr[3] = {1.0, 1.0};
      guests[translate].run(stop, 0);
      seen[translate] = g_fpscr_seen;
      EXPECT_EQ(cpu.pc, stop);
    }
    EXPECT_GT(gcn_dispatch_stats(&guests[1].cpu).native_calls, 0u);
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_NE(seen[0] & kFpscrFprf, 0u) << "the first sum's class";
    EXPECT_NE(guests[0].cpu.fpscr & kFpscrOx, 0u) << "the handler's sticky bit";
    EXPECT_EQ(guests[0].cpu.fpr[5].ps0, 2.0 + 0x1p-22);
    expect_same_state(guests[0].cpu, guests[1].cpu);
  }
}

// A host call's handler that asks the run to stop (a yield, a stop request): the page leaves after the
// call, which ends its block, goes on to no page, and the run ends where the run loop that calls every
// page itself ends it (with the page gone on, the run would go on to the deadline). A first run, which
// asks for nothing, binds the pages, so that the page is the loop's to call, not the binding's.
u8 g_stop_asked = 0;  // 1: a stop request, 2: a yield
TEST_F(Translated, AStopAskedForInsideAPageEndsTheRunAtItsExit) {
  constexpr u32 kUnreached = 0xFFFFFFFCu;
  for (const u8 asked : {u8{1}, u8{2}}) {
    SCOPED_TRACE(asked == 1 ? "stop request" : "yield");
    Guest looped;
    Guest chained;
    Guest* guests[2] = {&looped, &chained};
    for (Guest* guest : guests) {
      ASSERT_TRUE(gcn_overlay_module_bind(&guest->cpu, sablon_overlay_module()));
      guest->cpu.host_call = [](CPUState* cpu, u32) {
        if (g_stop_asked == 1) cpu->halt = 1;
        if (g_stop_asked == 2) cpu->yield = 1;
        return true;
      };
      g_stop_asked = 0;
      for (int round = 0; round < 2; ++round) {
        guest->cpu.pc = symbol("host_call_flags");
        guest->cpu.lr = symbol("leaf_a");
        guest->cpu.gpr[3] = 5;
        guest->cpu.deadline = guest->cpu.cycles + 100000;
        const GcnRunEnd end = gcn_run(&guest->cpu, guest == &looped ? kUnreached : ~0u);
        EXPECT_EQ(end, round == 0 ? GcnRunEnd::kDeadline : asked == 1 ? GcnRunEnd::kHalt : GcnRunEnd::kYield);
        g_stop_asked = asked;
      }
      guest->cpu.halt = 0;
    }
    EXPECT_EQ(chained.cpu.pc, symbol("host_call_flags") + 12) << "the host call ends its block, and the run";
    EXPECT_EQ(chained.cpu.pc, looped.cpu.pc);
    EXPECT_EQ(chained.cpu.cycles, looped.cpu.cycles);
  }
  g_stop_asked = 0;
}

// A chain state whose predicate counts the steps asked of it (g_chain_steps) and declines each, so that no
// slot is ever called.
u32 g_chain_steps = 0;
struct DecliningChain {
  std::vector<GcnPageFunction> slots =
      std::vector<GcnPageFunction>(3 * kChainSlotsPerView, [](CPUState*) { ADD_FAILURE() << "declined"; });
  NativeChainState state{.enabled = 1,
                         .predicate =
                             [](CPUState*, u32) {
                               ++g_chain_steps;
                               return false;
                             },
                         .slots = slots.data()};
};

// A bound chain state's step takes no step either once the run is asked to stop or to yield: the page that
// the host call's handler asked it of leaves to the run loop, which ends the run there, and the chain's
// predicate is never asked.
TEST_F(Translated, AChainStateTakesNoStepOnceAStopOrAYieldIsAsked) {
  DecliningChain chain;
  for (const u8 asked : {u8{1}, u8{2}}) {
    SCOPED_TRACE(asked == 1 ? "stop request" : "yield");
    Guest guest;
    ASSERT_TRUE(gcn_overlay_module_bind(&guest.cpu, sablon_overlay_module()));
    guest.cpu.host_call = [](CPUState* cpu, u32) {
      if (g_stop_asked == 1) cpu->halt = 1;
      if (g_stop_asked == 2) cpu->yield = 1;
      return true;
    };
    qz_native_chain_bind(&guest.cpu, &chain.state);
    g_stop_asked = asked;
    g_chain_steps = 0;
    guest.cpu.pc = symbol("host_call_flags");
    guest.cpu.lr = symbol("leaf_a");
    guest.cpu.gpr[3] = 5;
    guest.cpu.deadline = guest.cpu.cycles + 100000;
    EXPECT_EQ(gcn_run(&guest.cpu, ~0u), asked == 1 ? GcnRunEnd::kHalt : GcnRunEnd::kYield);
    EXPECT_EQ(guest.cpu.pc, symbol("host_call_flags") + 12);
    EXPECT_EQ(g_chain_steps, 0u);
    qz_native_chain_bind(&guest.cpu, nullptr);
    guest.cpu.halt = 0;
  }
  g_stop_asked = 0;
}

// A chain state bound to the processor, before a run or by native code inside it (a host call's handler,
// also one called in a run that another handler makes), has every page exit take the chain step rather
// than go on to the next page itself: the step's predicate sees the exits, declines them, and the loop
// calls every page, as the loop that calls every page itself does, and stops where it stops.
enum class ChainBinding { kBeforeTheRun, kByAHandler, kInANestedRun };
NativeChainState* g_chain_to_bind = nullptr;
ChainBinding g_chain_binding = ChainBinding::kBeforeTheRun;
bool g_nests = false;
u32 g_handler_depth = 0;
TEST_F(Translated, AChainStateBoundBeforeOrDuringARunTakesEveryPageExit) {
  constexpr u32 kUnreached = 0xFFFFFFFCu;
  DecliningChain declining;
  NativeChainState& chain = declining.state;
  for (const ChainBinding binding :
       {ChainBinding::kBeforeTheRun, ChainBinding::kByAHandler, ChainBinding::kInANestedRun}) {
    SCOPED_TRACE(binding == ChainBinding::kBeforeTheRun ? "bound before the run"
                 : binding == ChainBinding::kByAHandler ? "bound by a host call's handler"
                                                        : "bound by a handler in a run of another handler");
    g_chain_binding = binding;
    Guest looped;
    Guest chained;
    u64 calls[2] = {};
    for (Guest* guest : {&looped, &chained}) {
      ASSERT_TRUE(gcn_overlay_module_bind(&guest->cpu, sablon_overlay_module()));
      // Nesting, the first handler runs the host call once more in a run of its own, up to the word after
      // it, and the handler that this run calls binds the state.
      guest->cpu.host_call = [](CPUState* cpu, u32) {
        ++g_handler_depth;
        if (g_nests && g_handler_depth == 1) {
          g_nests = false;
          const u32 host_call = symbol("host_call_flags") + 8;
          cpu->pc = host_call;
          EXPECT_EQ(gcn_run(cpu, host_call + 4), GcnRunEnd::kStopPc);
        } else if (g_chain_to_bind != nullptr) {
          qz_native_chain_bind(cpu, g_chain_to_bind);
        }
        --g_handler_depth;
        return true;
      };
      // The first run binds the pages, so that the second's are the loop's to call.
      for (int round = 0; round < 2; ++round) {
        guest->cpu.pc = symbol("host_call_flags");
        guest->cpu.lr = symbol("leaf_a");
        guest->cpu.gpr[3] = 5;
        guest->cpu.deadline = guest->cpu.cycles + 20000;
        const bool binds = round == 1 && guest == &chained;
        if (binds && binding == ChainBinding::kBeforeTheRun) qz_native_chain_bind(&guest->cpu, &chain);
        g_chain_to_bind = binds && binding != ChainBinding::kBeforeTheRun ? &chain : nullptr;
        g_nests = round == 1 && binding == ChainBinding::kInANestedRun;
        g_chain_steps = 0;
        const u64 before = gcn_dispatch_stats(&guest->cpu).native_calls;
        EXPECT_EQ(gcn_run(&guest->cpu, guest == &looped ? kUnreached : ~0u), GcnRunEnd::kDeadline);
        calls[guest == &chained] = gcn_dispatch_stats(&guest->cpu).native_calls - before;
        g_chain_to_bind = nullptr;
      }
      if (guest == &chained) {
        EXPECT_GT(g_chain_steps, 100u) << "the pages' exits took the chain step";
        qz_native_chain_bind(&guest->cpu, nullptr);
      }
    }
    EXPECT_EQ(calls[1], calls[0]);
    expect_same_state(looped.cpu, chained.cpu);
  }
}

// Runs a routine from `pc`, with LR returning to _exit, on the pages twice side by side until it parks
// there (run_looped_and_chained), and on the interpreter to _exit, which leaves the registers and memory
// that the pages do. `set_up` sets up each processor first.
template <typename SetUp>
void run_called_and_looped(Guest& interpreted, u32 pc, u64 slice, SetUp set_up,
                           const GcnOverlayModule* module = sablon_overlay_module()) {
  const u32 parked = symbol("_exit");
  Guest looped;
  Guest chained;
  for (Guest* g : {&looped, &chained, &interpreted}) {
    if (g != &interpreted) {
      ASSERT_TRUE(gcn_overlay_module_bind(&g->cpu, module));
    }
    g->cpu.pc = pc;
    g->cpu.lr = parked;
    set_up(g->cpu);
  }
  run_looped_and_chained(looped, chained, slice);
  interpreted.run(parked, 0);
  EXPECT_EQ(std::memcmp(interpreted.cpu.gpr, chained.cpu.gpr, sizeof chained.cpu.gpr), 0);
  EXPECT_EQ(std::memcmp(interpreted.cpu.mem1, chained.cpu.mem1, kGcnMem1Size), 0) << "MEM1";
}

// A call to another page runs as a host call, and the caller goes on in its own code where the guest comes
// back. Calls down to a depth of 200,000 (two pages calling each other, bound by a shallow call first) go
// as deep as the host stack lets them, and on from there by the pages' jumps: under every deadline the
// pages stop where the run loop that calls every page itself stops them, and the host stack does not run
// out.
TEST_F(Translated, CallsToOtherPagesComeBackAsInterpretedAtEveryDepthAndDeadline) {
  for (const u64 slice : {1ull, 29ull, 1000ull, 10'000'000ull}) {
    for (const u32 depth : {1u, 2u, 64u, 200'000u}) {
      if (depth == 200'000 && slice < 1000) continue;  // (millions of slices)
      SCOPED_TRACE(::testing::Message() << "depth " << depth << ", slice " << slice);
      Guest interpreted;
      run_called_and_looped(interpreted, symbol("ping_entry"), slice, [&](CPUState& cpu) {
        cpu.gpr[1] = 0x81700000;  // room for 16 bytes a call
        cpu.gpr[3] = 7;
        cpu.gpr[4] = depth;
      });
      EXPECT_NE(interpreted.cpu.gpr[3], 7u);
    }
  }
}

// A stop asked for inside a callee, just before it returns (a device's write asks for a yield): the run
// ends where the run loop that calls every page itself ends it, and not further on in the caller's code.
TEST_F(Translated, AStopAskedForInsideACalleeEndsTheRunWhereItReturns) {
  constexpr u32 kUnreached = 0xFFFFFFFCu;
  Guest looped;
  Guest chained;
  for (Guest* g : {&looped, &chained}) {
    ASSERT_TRUE(gcn_overlay_module_bind(&g->cpu, sablon_overlay_module()));
    g->cpu.device_write = [](void*, CPUState* cpu, u32, u32, u64) {
      cpu->yield = 1;
      return true;
    };
    g->cpu.pc = symbol("yield_entry");
    g->cpu.lr = symbol("_exit");
    g->cpu.gpr[3] = 5;
    g->cpu.gpr[4] = 0xCC003000;
    g->cpu.gpr[7] = symbol("results");  // RAM, for the first call
    g->cpu.deadline = g->cpu.cycles + 10'000'000;
  }
  EXPECT_EQ(gcn_run(&looped.cpu, kUnreached), GcnRunEnd::kYield);
  EXPECT_EQ(gcn_run(&chained.cpu, ~0u), GcnRunEnd::kYield);
  EXPECT_EQ(looped.cpu.pc, symbol("yield_caller") + 8) << "where the callee returns";
  expect_same_state(looped.cpu, chained.cpu);
}

// A callee that changes the caller's code after the call: once the guest comes back, the caller's page no
// longer matches its translation, and what runs there is the new word, as interpreted, not the page's code
// for the old one. (The routine calls twice, writing to data the first time, so that both pages are bound
// and the second call runs as a host call.)
TEST_F(Translated, ACallerWhoseCodeTheCalleeChangedDoesNotGoOnInItsOldCode) {
  for (const u64 slice : {7ull, 10'000'000ull}) {
    SCOPED_TRACE(slice);
    Guest interpreted;
    run_called_and_looped(interpreted, symbol("patch_entry"), slice, [](CPUState& cpu) {
      cpu.msr = kMsrFp;
      cpu.fpr[1] = {std::numeric_limits<f64>::quiet_NaN(), 0.0};
      cpu.gpr[3] = 0;
      cpu.gpr[5] = 0x38600002;  // li 3, 2 in place of li 3, 1
      cpu.gpr[6] = symbol("patched_caller_return");
      cpu.gpr[7] = symbol("results");  // data, for the first call
    });
    EXPECT_EQ(interpreted.cpu.gpr[3], 2u);
  }
}

// A call to a small function of another page calls the function that enters that page there, but only
// while the page is bound to the translation it belongs to: once the callee's code has changed, the call runs
// the new word, as interpreted where no translation matches the new bytes, and in the translation that does
// where one does, never the old page's code.
TEST_F(Translated, ACalleeWhoseCodeChangedRunsItsNewCodeAtTheNextCall) {
  constexpr u32 kLiThree2 = 0x38600002;  // li 3, 2 in place of li 3, 1
  for (const bool another_translation : {false, true}) {
    for (const u64 slice : {5ull, 10'000'000ull}) {
      SCOPED_TRACE(::testing::Message() << (another_translation ? "a translation of the new bytes" : "none")
                                        << ", slice " << slice);
      Guest interpreted;
      const u32 callee = symbol("patched_callee");
      const ModuleWithVariant with_variant(interpreted, callee & ~(kGcnPageSize - 1), callee, kLiThree2);
      g_variant_calls = 0;
      run_called_and_looped(
          interpreted, symbol("callee_patch_entry"), slice,
          [&](CPUState& cpu) {
            cpu.gpr[5] = kLiThree2;
            cpu.gpr[6] = callee;
          },
          another_translation ? &with_variant.module : sablon_overlay_module());
      EXPECT_EQ(interpreted.cpu.gpr[3], 3u) << "the first call returns 1, the second 2";
      EXPECT_EQ(g_variant_calls > 0, another_translation);
    }
  }
}

// A callee that returns elsewhere than to the word after the call (it moves LR on a word): the caller does
// not go on after the call, and the guest goes on where the callee returned, as interpreted, under every
// deadline.
TEST_F(Translated, ACalleeThatReturnsPastTheWordAfterTheCallGoesOnThereAsInterpreted) {
  for (const u64 slice : {1ull, 3ull, 7ull, 10'000'000ull}) {
    SCOPED_TRACE(slice);
    Guest interpreted;
    run_called_and_looped(interpreted, symbol("skip_entry"), slice, [](CPUState&) {});
    EXPECT_EQ(interpreted.cpu.gpr[3], 6u);
  }
}

// The host call's handler is native code that may change any register and charge cycles of its own: the
// carry, the summary overflow, the condition register and the cycle count it leaves are what the guest
// goes on with, translated as interpreted.
TEST_F(Translated, AHostCallLeavesTheCarryConditionsAndCyclesItsHandlerSet) {
  u64 cycles[2] = {};
  u64 retired[2] = {};
  for (bool translate : {false, true}) {
    SCOPED_TRACE(translate ? "translated" : "interpreted");
    Guest guest;
    if (translate) {
      ASSERT_TRUE(gcn_overlay_module_bind(&guest.cpu, sablon_overlay_module()));
    }
    guest.cpu.host_call = [](CPUState* cpu, u32) {
      cpu->cr = 0x20000000;  // CR0 equal, where the compare found greater
      cpu->xer |= kXerCa | kXerSo;
      cpu->cycles += 1000;
      return true;
    };
    guest.cpu.pc = symbol("host_call_flags");
    guest.cpu.lr = symbol("_exit");
    guest.cpu.gpr[3] = 5;
    guest.cpu.deadline = 0;
    const u64 retired_before = gcn_native_retired_instructions + gcn_interpreter_retired_instructions;
    EXPECT_EQ(gcn_run(&guest.cpu, symbol("_exit")), GcnRunEnd::kStopPc);
    cycles[translate] = guest.cpu.cycles;
    retired[translate] = gcn_native_retired_instructions + gcn_interpreter_retired_instructions - retired_before;
    EXPECT_EQ(guest.cpu.gpr[4], 1u) << "the handler's carry";
    EXPECT_EQ(guest.cpu.gpr[5], 0u) << "the branch on the handler's CR0";
    EXPECT_EQ(guest.cpu.cr, 0x20000003u) << "CR7 equal, with the handler's summary overflow";
    if (translate) {
      EXPECT_GT(gcn_dispatch_stats(&guest.cpu).native_calls, 0u);
    }
  }
  EXPECT_EQ(cycles[1], cycles[0]) << "the handler's cycles are kept";
  EXPECT_GT(cycles[0], 1000u);
  EXPECT_EQ(retired[1], retired[0]) << "and charged, not retired";
}

}  // namespace
}  // namespace sablon::testing
