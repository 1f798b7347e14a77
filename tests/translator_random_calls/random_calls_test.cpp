#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "random_run.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/native_code.hpp"
#include "runtime/overlay_module.hpp"
#include "runtime/random_program.hpp"

namespace sablon::testing {
namespace {

// The random program's device, which also stops the run from inside the code that reaches it: every
// fifth access asks for a yield, and every seventh ends the slice there.
struct StoppingDevice {
  RandomDevice device;
  u32 accesses = 0;
  void stop(CPUState* cpu) {
    ++accesses;
    if (accesses % 5 == 0) cpu->yield = 1;
    if (accesses % 7 == 0) cpu->deadline = cpu->cycles;
  }
  static bool read(void* context, CPUState* cpu, u32 address, u32 width, u64* value) {
    auto* self = static_cast<StoppingDevice*>(context);
    RandomDevice::read(&self->device, cpu, address, width, value);
    self->stop(cpu);
    return true;
  }
  static bool write(void* context, CPUState* cpu, u32 address, u32 width, u64 value) {
    auto* self = static_cast<StoppingDevice*>(context);
    RandomDevice::write(&self->device, cpu, address, width, value);
    self->stop(cpu);
    return true;
  }
};

// One run of the program, in slices of a given length (0: none but those the device ends).
struct ProgramRun {
  CPUState cpu{};
  StoppingDevice device;
  std::vector<u8> output;
  bool exited = false;
  u32 faults = 0;
  CPUState stopped{};  // as the last slice left it
  explicit ProgramRun(bool translated) {
    load_random_dol(cpu, SABLON_RANDOM_DOL, translated);
    cpu.device_read = &StoppingDevice::read;
    cpu.device_write = &StoppingDevice::write;
    cpu.device_context = &device;
  }
  ~ProgramRun() { cpu_free(&cpu); }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Runs one slice, serving the system call that ends it, if one does, or going on after the store that
  // raised a data storage exception; returns the instructions retired. With `serves` false the processor
  // is left as the slice left it, whatever ended it.
  u64 slice(u64 length, u32 stop_pc, GcnRunEnd& end, bool serves = true) {
    cpu.deadline = length == 0 ? 0 : cpu.cycles + length;
    const u64 before = gcn_native_retired_instructions + gcn_interpreter_retired_instructions;
    end = gcn_run(&cpu, stop_pc);
    const u64 retired = gcn_native_retired_instructions + gcn_interpreter_retired_instructions - before;
    stopped = cpu;
    if (!serves) return retired;
    if (end == GcnRunEnd::kException && cpu.pc == 0xC00) {
      exited = !serve_linux_call(cpu, output);
    } else if (end == GcnRunEnd::kFault && cpu.pc == 0x300) {
      ++faults;
      cpu.pending_exceptions = 0;
      cpu.msr = cpu.srr1 & 0xFFFF;
      cpu.pc = cpu.srr0 + 4;
    } else if (end != GcnRunEnd::kDeadline && end != GcnRunEnd::kYield) {
      ADD_FAILURE() << "the program stopped at " << std::hex << cpu.pc << " (srr0 " << cpu.srr0 << ")";
      exited = true;
    }
    return retired;
  }
};

constexpr u32 kUnreached = 0xFFFFFFFCu;

// The names of the registers in which two stopped processors differ.
std::string different_stops(const CPUState& a, const CPUState& b) {
  std::string names;
  for (u32 r = 0; r < 32; ++r) {
    if (a.gpr[r] != b.gpr[r]) names += " r" + std::to_string(r);
    if (std::memcmp(&a.fpr[r], &b.fpr[r], sizeof a.fpr[r]) != 0) names += " f" + std::to_string(r);
  }
  const std::pair<const char*, bool> words[] = {{"pc", a.pc != b.pc},
                                                {"cycles", a.cycles != b.cycles},
                                                {"cr", a.cr != b.cr},
                                                {"xer", a.xer != b.xer},
                                                {"lr", a.lr != b.lr},
                                                {"ctr", a.ctr != b.ctr},
                                                {"fpscr", a.fpscr != b.fpscr},
                                                {"msr", a.msr != b.msr},
                                                {"srr0", a.srr0 != b.srr0},
                                                {"srr1", a.srr1 != b.srr1},
                                                {"dar", a.dar != b.dar},
                                                {"dsisr", a.dsisr != b.dsisr},
                                                {"exceptions", a.pending_exceptions != b.pending_exceptions}};
  for (const auto& [name, differs] : words) {
    if (differs) names += std::string(" ") + name;
  }
  return names;
}

// Calls from page to page of every kind the generator makes, nested, recursing past the host stack's floor,
// patching the caller's code after the call, reaching a device that stops the run inside the callee, and
// coming back to the word after the call or elsewhere, under slices that end anywhere in caller or callee:
// the pages that go on to the next page themselves and make their calls as host calls stop after every slice
// where the run loop that calls every page itself stops, with the same registers, cycles, exception and
// count of retired instructions, and all runs write what the interpreter writes and make its accesses.
TEST(RandomTranslatedCalls, CallsStopWhereTheRunLoopStopsAndGiveTheInterpretersState) {
  runtime::reset_native_code();
  ProgramRun interpreted(false);
  u64 interpreted_retired = 0;
  for (int guard = 0; guard < 1'000'000 && !interpreted.exited; ++guard) {
    GcnRunEnd end;
    interpreted_retired += interpreted.slice(0, ~0u, end);
  }
  ASSERT_FALSE(interpreted.output.empty());
  ASSERT_FALSE(interpreted.device.device.log.empty());
  for (const u64 length : {0ull, 1ull, 2ull, 3ull, 7ull, 29ull, 101ull, 1000ull}) {
    SCOPED_TRACE(::testing::Message() << "slices of " << length);
    ProgramRun looped(true);
    ProgramRun chained(true);
    u64 retired = 0;
    for (int guard = 0; guard < 10'000'000 && !looped.exited; ++guard) {
      GcnRunEnd looped_end;
      GcnRunEnd chained_end;
      const u64 looped_retired = looped.slice(length, kUnreached, looped_end);
      const u64 chained_retired = chained.slice(length, ~0u, chained_end);
      retired += chained_retired;
      const std::string differences =
          different_stops(chained.stopped, looped.stopped) + (chained_end != looped_end ? " end" : "") +
          (chained_retired != looped_retired ? " retired" : "") + (chained.output != looped.output ? " output" : "");
      ASSERT_EQ(differences, "") << "where the run loop stopped at " << std::hex << looped.stopped.pc << std::dec
                                 << ", cycle " << looped.stopped.cycles << ", having retired " << looped_retired
                                 << ", the chained pages stopped at " << std::hex << chained.stopped.pc << std::dec
                                 << ", cycle " << chained.stopped.cycles << ", having retired " << chained_retired;
    }
    EXPECT_GT(looped.faults, 0u);
    ASSERT_TRUE(looped.exited);
    EXPECT_EQ(retired, interpreted_retired);
    EXPECT_EQ(chained.cpu.cycles, interpreted.cpu.cycles);
    EXPECT_EQ(chained.output, interpreted.output);
    EXPECT_EQ(chained.device.device.log, interpreted.device.device.log);
    EXPECT_EQ(looped.device.device.log, interpreted.device.device.log);
    EXPECT_EQ(std::memcmp(chained.cpu.mem2, interpreted.cpu.mem2, kGcnMem2Size), 0) << "MEM2";
    EXPECT_GT(gcn_dispatch_stats(&chained.cpu).native_calls, 0u);
  }
}

// Every word of every page of the program, entered with the same registers (pointers into RAM apart from
// the program's, a short depth in r29 for the recursions) and a deadline a few cycles to a few hundred on:
// the pages that make their calls as host calls stop where the run loop that calls every page itself stops,
// with the same state and count of retired instructions, and leave what the interpreter leaves after as
// many instructions. Memory and the devices' logs are the same on all three at the end. (Each word is
// entered under every deadline before the next: a callee's store over its caller's code, which a run that
// stops early does not write back, leaves the caller's page to the interpreter from then on, and pages
// entered in order are entered before the callees after them patch them.)
TEST(RandomTranslatedCalls, EveryWordEnteredUnderADeadlineStopsWhereTheRunLoopAndTheInterpreterStop) {
  const GcnOverlayModule* module = sablon_overlay_module();
  ASSERT_NE(module, nullptr);
  runtime::reset_native_code();
  ProgramRun looped(true);
  ProgramRun chained(true);
  ProgramRun interpreted(false);
  u32 mismatches = 0;
  for (u32 row = 0; row < module->page_count; ++row) {
    const GcnOverlayPage& page = module->pages[row];
    for (u32 pc = page.page_start; pc < page.page_end; pc += 4) {
      for (const u64 room : {1ull, 6ull, 40ull, 300ull}) {
        for (ProgramRun* run : {&looped, &chained, &interpreted}) {
          CPUState& c = run->cpu;
          for (u32 r = 0; r < 32; ++r) c.gpr[r] = 0x90800000 + 0x1000 * r;
          c.gpr[29] = 5;
          c.pc = pc;
          c.lr = 0x90000000;
          c.ctr = 3;
          c.cr = c.xer = c.srr0 = c.srr1 = c.dar = c.dsisr = 0;
          c.msr = kMsrFp | kMsrPr;
          c.pending_exceptions = 0;
          c.yield = 0;  // which a device may have asked for at the end of the last entry's run
        }
        GcnRunEnd ends[3];
        const u64 start = looped.cpu.cycles;
        const u64 looped_retired = looped.slice(room, kUnreached, ends[0], false);
        const u64 chained_retired = chained.slice(room, ~0u, ends[1], false);
        // The interpreter runs as many instructions, one a slice, and on to the exception, where the pages'
        // run ended in one: a page runs its block on past the deadline.
        const bool raised = ends[1] == GcnRunEnd::kException || ends[1] == GcnRunEnd::kFault;
        u64 interpreted_retired = 0;
        do {
          interpreted_retired += interpreted.slice(1, ~0u, ends[2], false);
        } while ((interpreted_retired < chained_retired || (raised && interpreted_retired == chained_retired)) &&
                 (ends[2] == GcnRunEnd::kDeadline || ends[2] == GcnRunEnd::kYield));
        const std::string differences = different_stops(chained.stopped, looped.stopped) +
                                        (ends[1] != ends[0] ? " end" : "") +
                                        (chained_retired != looped_retired ? " retired" : "");
        const std::string interpreted_differences = different_stops(chained.stopped, interpreted.stopped) +
                                                    (chained_retired != interpreted_retired ? " retired" : "");
        if ((!differences.empty() || !interpreted_differences.empty()) && ++mismatches <= 5) {
          ADD_FAILURE() << std::hex << "entered at " << pc << std::dec << " with " << room
                        << " cycles of room, the run loop stopping at cycle " << looped.stopped.cycles - start
                        << ", the chained pages at " << chained.stopped.cycles - start
                        << ": differing from the run loop in" << differences << ", from the interpreter in"
                        << interpreted_differences;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(chained.device.device.log, looped.device.device.log);
  EXPECT_EQ(chained.device.device.log, interpreted.device.device.log);
  EXPECT_EQ(std::memcmp(chained.cpu.mem2, looped.cpu.mem2, kGcnMem2Size), 0) << "MEM2";
  EXPECT_EQ(std::memcmp(chained.cpu.mem2, interpreted.cpu.mem2, kGcnMem2Size), 0) << "MEM2";
}

}  // namespace
}  // namespace sablon::testing
