#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "random_run.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/native_code.hpp"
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
  // raised a data storage exception; returns the instructions retired.
  u64 slice(u64 length, u32 stop_pc, GcnRunEnd& end) {
    cpu.deadline = length == 0 ? 0 : cpu.cycles + length;
    const u64 before = gcn_native_retired_instructions + gcn_interpreter_retired_instructions;
    end = gcn_run(&cpu, stop_pc);
    const u64 retired = gcn_native_retired_instructions + gcn_interpreter_retired_instructions - before;
    stopped = cpu;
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

}  // namespace
}  // namespace sablon::testing
