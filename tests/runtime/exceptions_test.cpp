/*
 * Checks program exceptions, SPR access, the decrementer and the time base by setting processor
 * fields directly and reading back what the runtime changed. Time is nothing but cpu.cycles,
 * twelve to a timer tick, so a test moves the clock by assigning to it. Pending exceptions
 * accumulate in one 64-bit word, with a program exception's reason in the upper half.
 */
#include "runtime/exceptions.hpp"

#include "guest_fixture.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/memory.hpp"
#include "runtime/spr.hpp"

namespace sablon::testing {
namespace {

using Exceptions = GuestTest;

TEST_F(Exceptions, ZeroWordIsAnIllegalInstructionCostingOneCycle) {
  cpu.pc = 0x80003000;
  cpu.msr = kMsrIp | kMsrEe | kMsrPr;
  gcn_interpreter_step(&cpu);
  EXPECT_EQ(cpu.pending_exceptions, kGcnPendingProgram | (u64{0x80000} << 32));
  EXPECT_EQ(cpu.cycles, 1u);
  EXPECT_EQ(cpu.srr0, 0x80003000u);
  EXPECT_EQ(cpu.srr1, kMsrIp | kMsrEe | kMsrPr | 0x80000u);
  EXPECT_EQ(cpu.pc, 0xFFF00700u) << "MSR[IP] puts the vectors high";
  // Entry drops EE and PR but keeps IP; SRR1 above holds the old MSR plus the reason bit.
  EXPECT_EQ(cpu.msr, kMsrIp);
}

TEST_F(Exceptions, SprPermissions) {
  cpu.msr = kMsrPr;
  ppc_mfspr(&cpu, kSprSrr0, 0x80001000);
  EXPECT_EQ(cpu.pending_exceptions >> 32, kGcnProgramPrivileged);
  // Cleared by hand, or the privileged reason would still be there when the next case reads the
  // upper half.
  cpu.pending_exceptions = 0;
  cpu.msr = 0;
  ppc_mtspr(&cpu, 5, 1, 0x80001000);  // no such register
  EXPECT_EQ(cpu.pending_exceptions >> 32, kGcnProgramIllegal);
  cpu.pending_exceptions = 0;
  ppc_mtspr(&cpu, kSprPvr, 1, 0x80001000);
  EXPECT_EQ(cpu.pending_exceptions >> 32, kGcnProgramIllegal) << "PVR is read-only";
  cpu.pending_exceptions = 0;
  ppc_mtspr(&cpu, kSprGqr0 + 3, 0x00070007, 0x80001000);
  EXPECT_EQ(cpu.gqr[3], 0x00070007u);
  EXPECT_EQ(ppc_mfspr(&cpu, kSprPvr, 0), 0x00087102u);
  EXPECT_EQ(cpu.pending_exceptions, 0u);
}

TEST_F(Exceptions, DecrementerFiresWhenPassingZeroAndWaitsForEe) {
  cpu.cycles = 1200;  // tick 100
  gcn_set_decrementer(&cpu, 9);
  // Tick 109 still reads 0; the count passes zero one tick later, so 100 + 9 + 1 = 110.
  EXPECT_EQ(gcn_decrementer_deadline(&cpu), 110u * 12);
  cpu.cycles = 110 * 12 - 1;
  EXPECT_EQ(gcn_decrementer(&cpu), 0u);
  gcn_decrementer_update(&cpu);
  EXPECT_EQ(cpu.decrementer_latched, 0);
  cpu.cycles = 110 * 12;
  EXPECT_EQ(gcn_decrementer(&cpu), 0xFFFFFFFFu);
  cpu.pc = 0x80002000;
  gcn_decrementer_update(&cpu);
  EXPECT_EQ(cpu.decrementer_latched, 1) << "EE is off: the exception waits";
  EXPECT_EQ(cpu.pending_exceptions, 0u);
  cpu.msr |= kMsrEe;
  EXPECT_TRUE(gcn_check_interrupts(&cpu));
  EXPECT_EQ(cpu.pc, 0x900u);
  EXPECT_EQ(cpu.srr0, 0x80002000u);
  EXPECT_EQ(cpu.pending_exceptions, kGcnPendingDecrementer);
}

TEST_F(Exceptions, WritingTheDecrementerEndsTheSliceWhenItPassesZeroSooner) {
  struct Case {
    u64 deadline;
    u32 value;
    u64 expected;
  };
  // At cycle 1200 (tick 100), a count of 9 passes zero at tick 110, cycle 1320.
  for (const Case c : {Case{1200 + 15360, 9, 110 * 12}, Case{1300, 9, 1300}, Case{0, 9, 0},
                       Case{1200 + 15360, 0x7FFFFFFF, 1200 + 15360}}) {
    cpu.cycles = 1200;
    cpu.deadline = c.deadline;
    // The write only brings a deadline forward: 16560 becomes 1320, 1300 is already sooner, and 0,
    // meaning none, stays 0.
    ppc_mtspr(&cpu, kSprDec, c.value, 0x80001000);
    EXPECT_EQ(cpu.deadline, c.expected) << "deadline " << c.deadline << ", count " << c.value;
  }
}

TEST_F(Exceptions, TimeBaseStepsEveryTwelveCycles) {
  cpu.cycles = 0;
  gcn_set_time_base(&cpu, 0x00000001FFFFFFFFull);
  // 47 cycles make three whole ticks, the other 11 not counting: 0x1FFFFFFFF + 3 = 0x200000002,
  // which carries into the upper half.
  cpu.cycles = 12 * 3 + 11;
  EXPECT_EQ(ppc_mftb(&cpu, kTbrLower, 0), 2u);
  EXPECT_EQ(ppc_mftb(&cpu, kTbrUpper, 0), 2u);
}

}  // namespace
}  // namespace sablon::testing
