/*
 * Checks the interpreter by running short guest programs and comparing registers, cycle counts and
 * the reason a run ended. Most tests use run_program and copy XER or CR into general registers
 * along the way, because later instructions overwrite those flags. Tests about a single step or
 * the end of a run load the code themselves and call gcn_interpreter_step or gcn_run, since
 * run_program clears pending exceptions and resumes. The last test checks the decoder against its
 * own instruction table.
 */
#include "runtime/interpreter.hpp"

#include <fmt/format.h>

#include "guest_fixture.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/fpu.hpp"
#include "runtime/isa/table.hpp"
#include "runtime/memory.hpp"

namespace sablon::testing {
namespace {

using Interpreter = GuestTest;

TEST_F(Interpreter, LoopsBranchesAndCountsOneCycleAnInstruction) {
  run_program(R"(
    li 3, 0
    li 4, 10
    mtctr 4
  1:
    add 3, 3, 4
    addi 4, 4, -1
    bdnz 1b
    mflr 5
    bl 2f
  2:
    mflr 6
  )");
  // The loop adds 10 + 9 + ... + 1 = 55. The bl is the eighth instruction, at 0x8000301C, so LR
  // holds 0x80003020. Three instructions of set-up, ten passes of three and three more give 36
  // cycles; the closing branch is not counted.
  EXPECT_EQ(cpu.gpr[3], 55u);
  EXPECT_EQ(cpu.gpr[6], 0x80003020u);
  EXPECT_EQ(cpu.ctr, 0u);
  EXPECT_EQ(cpu.cycles, 3u + 3 * 10 + 3);
}

TEST_F(Interpreter, CarriesOverflowAndRecordForms) {
  run_program(R"(
    lis 3, 0x7fff
    ori 3, 3, 0xffff
    li 4, 1
    addo. 5, 3, 4
    mfxer 6
    mfcr 7
    li 8, -1
    addc 9, 8, 4
    adde 10, 4, 4
    subfic 11, 4, 0
    srawi 12, 8, 4
    mfxer 13
    li 14, -8
    srawi 15, 14, 2
    mfxer 16
  )");
  EXPECT_EQ(cpu.gpr[5], 0x80000000u);
  EXPECT_EQ(cpu.gpr[6], kXerSo | kXerOv);
  EXPECT_EQ(cpu.gpr[7] >> 28, 0x9u) << "LT and SO";
  EXPECT_EQ(cpu.gpr[9], 0u);
  EXPECT_EQ(cpu.gpr[10], 3u) << "1 + 1 + carry";
  // 0 - 1 borrows, which clears the carry, so the carry read into r13 must come from the srawi
  // after it.
  EXPECT_EQ(cpu.gpr[11], 0xFFFFFFFFu);
  EXPECT_EQ(cpu.gpr[12], 0xFFFFFFFFu);
  EXPECT_EQ(cpu.gpr[13] & kXerCa, kXerCa) << "ones shifted out of a negative value";
  EXPECT_EQ(cpu.gpr[15], 0xFFFFFFFEu);
  EXPECT_EQ(cpu.gpr[16] & kXerCa, 0u) << "only zeros shifted out";
}

// A subtract's carry is the absence of a borrow: set when what is taken away is no more than what it is
// taken from, equal values included.
TEST_F(Interpreter, SubtractsCarryWhenNothingIsBorrowed) {
  struct Case {
    u32 taken, from;
  };
  const Case cases[] = {{5, 5},
                        {6, 5},
                        {5, 6},
                        {0, 0},
                        {1, 0},
                        {0xFFFFFFFF, 0},
                        {0, 0xFFFFFFFF},
                        {0xFFFFFFFF, 0xFFFFFFFF},
                        {0x80000000, 0x7FFFFFFF},
                        {0x7FFFFFFF, 0x80000000}};
  std::string program;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    // ori zero-extends its immediate, so lis and ori build any 32-bit value without the low half
    // disturbing the high one.
    program += fmt::format("lis 3, 0x{:X}\n ori 3, 3, 0x{:X}\n lis 4, 0x{:X}\n ori 4, 4, 0x{:X}\n",
                           cases[k].taken >> 16, cases[k].taken & 0xFFFF, cases[k].from >> 16, cases[k].from & 0xFFFF);
    // Case k leaves its difference in r(5 + 2k) and its XER in r(6 + 2k), so ten cases end at r24.
    // A further case must still fit below r32.
    program += fmt::format("subfc {}, 3, 4\n mfxer {}\n", 5 + 2 * k, 6 + 2 * k);
  }
  run_program(program);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(fmt::format("0x{:08X} from 0x{:08X}", cases[k].taken, cases[k].from));
    EXPECT_EQ(cpu.gpr[5 + 2 * k], cases[k].from - cases[k].taken);
    EXPECT_EQ((cpu.gpr[6 + 2 * k] & kXerCa) != 0, cases[k].taken <= cases[k].from);
  }
}

// SO is sticky, so the program writes zero to XER between cases; otherwise an earlier overflow
// would hide a missing one. The last division runs without that clearing, to show that 9 / 2
// resets OV but not SO.
TEST_F(Interpreter, DivisionsWithoutAQuotientSetOverflowAndAnswerByTheDividendsSign) {
  // The architecture leaves rD undefined for a zero divisor and for 0x80000000 / -1; this processor
  // model answers -1 for a negative dividend and 0 otherwise. OV, SO and CR0 are defined.
  run_program(R"(
    li 3, 7
    li 4, 0
    divwo. 5, 3, 4
    mfxer 6
    mfcr 7
    mtxer 4
    li 3, -7
    divw 8, 3, 4
    mfxer 9
    lis 3, 0x8000
    li 10, -1
    divwo 11, 3, 10
    mfxer 12
    mtxer 4
    divwuo. 13, 3, 4
    mfxer 14
    mfcr 15
    li 16, 9
    li 17, 2
    divwo 18, 16, 17
    mfxer 19
  )");
  // Register and its value: the quotients and XER after each case.
  const std::pair<u32, u32> expected[] = {
      {5, 0},           {6, kXerSo | kXerOv},  {8, 0xFFFFFFFF}, {9, 0},  // 7 / 0, then -7 / 0 without OE
      {11, 0xFFFFFFFF}, {12, kXerSo | kXerOv},                           // 0x80000000 / -1
      {13, 0},          {14, kXerSo | kXerOv},                           // unsigned 0x80000000 / 0
      {18, 4},          {19, kXerSo},                                    // a quotient clears OV and leaves SO
  };
  for (auto [r, value] : expected) EXPECT_EQ(cpu.gpr[r], value) << "r" << r;
  EXPECT_EQ(cpu.gpr[7] >> 28, 0x3u) << "EQ and the SO just set";
  EXPECT_EQ(cpu.gpr[15] >> 28, 0x3u);
}

TEST_F(Interpreter, RotatesMasksAndCompares) {
  run_program(R"(
    lis 3, 0x1234
    ori 3, 3, 0x5678
    rlwinm 4, 3, 8, 24, 31
    rlwinm 5, 3, 0, 28, 3
    li 6, 0
    rlwimi 6, 3, 16, 0, 15
    cntlzw 7, 4
    cmpwi 1, 4, 0x12
    cmplw 2, 3, 4
    mfcr 8
  )");
  EXPECT_EQ(cpu.gpr[4], 0x12u);
  // A mask from bit 28 to bit 3 wraps round to 0xF000000F, keeping the first and last digits of
  // 0x12345678.
  EXPECT_EQ(cpu.gpr[5], 0x10000008u);
  EXPECT_EQ(cpu.gpr[6], 0x56780000u);
  EXPECT_EQ(cpu.gpr[7], 27u);
  // The shift leaves cr1 in the high digit and cr2 in the low one; within a field LT is 8, GT 4,
  // EQ 2 and SO 1.
  EXPECT_EQ((cpu.gpr[8] >> 20) & 0xFF, 0x24u) << "cr1 EQ, cr2 GT";
}

TEST_F(Interpreter, LoadsAndStoresInEveryForm) {
  run_program(R"(
    lis 3, 0x8000
    ori 3, 3, 0x8000
    lis 4, 0x8899
    ori 4, 4, 0xaabb
    stw 4, 0(3)
    lhz 5, 2(3)
    lha 6, 0(3)
    lbzu 7, 1(3)
    stwbrx 4, 0, 3
    lwz 8, -1(3)
    li 9, 4
    lwzux 10, 3, 9
    lmw 29, -5(3)
    stmw 29, 0x100(3)
    lwz 11, 0x108(3)
  )");
  EXPECT_EQ(cpu.gpr[5], 0xAABBu);
  EXPECT_EQ(cpu.gpr[6], 0xFFFF8899u);
  EXPECT_EQ(cpu.gpr[7], 0x99u);
  // The byte-reversed store puts BB AA 99 88 at 0x80008001, one byte past the 88 left by the first
  // stw, so the word at 0x80008000 reads 88 BB AA 99.
  EXPECT_EQ(cpu.gpr[8], 0x88BBAA99u);
  EXPECT_EQ(cpu.gpr[3], 0x80008005u);
  EXPECT_EQ(cpu.gpr[29], 0x88BBAA99u);
  // lmw fills r29 to r31, and stmw writes them from 0x100(r3), so r31 lands at 0x108(r3).
  EXPECT_EQ(cpu.gpr[11], cpu.gpr[31]);
}

TEST_F(Interpreter, ReservationsSucceedOnceAndFailAfterAStore) {
  run_program(R"(
    lis 3, 0x8000
    ori 3, 3, 0x9000
    li 4, 5
    lwarx 5, 0, 3
    stwcx. 4, 0, 3
    mfcr 6
    stwcx. 4, 0, 3
    mfcr 7
    lwarx 5, 0, 3
    stw 4, 4(3)
    stwcx. 4, 0, 3
    mfcr 8
    lwarx 5, 0, 3
    stw 4, -2(3)
    stwcx. 4, 0, 3
    mfcr 9
    lwarx 5, 0, 3
    stw 4, 64(3)
    stwcx. 4, 0, 3
    mfcr 10
    oris 11, 3, 0x4000
    lwarx 5, 0, 3
    stb 4, 31(11)
    stwcx. 4, 0, 3
    mfcr 12
  )");
  // stwcx. reports success in the EQ bit of CR0, which is 2 in the top digit; 0 means that nothing
  // was stored. Each case takes a new reservation with lwarx except the second, which shows that a
  // successful stwcx. uses it up.
  EXPECT_EQ(cpu.gpr[6] >> 28, 0x2u);
  EXPECT_EQ(cpu.gpr[7] >> 28, 0x0u);
  EXPECT_EQ(cpu.gpr[8] >> 28, 0x0u) << "a store to the line ended the reservation";
  EXPECT_EQ(cpu.gpr[9] >> 28, 0x0u) << "so did an unaligned store from the line before";
  EXPECT_EQ(cpu.gpr[10] >> 28, 0x2u) << "a store elsewhere on the line's page left it";
  EXPECT_EQ(cpu.gpr[12] >> 28, 0x0u) << "a store to the line through the uncached view ended it";
}

TEST_F(Interpreter, SystemCallAndTrapTakeTheirVectors) {
  run_program("  li 3, 1\n  sc\n  li 3, 2\n");
  EXPECT_EQ(cpu.gpr[3], 1u);
  EXPECT_EQ(cpu.pc, 0xC00u);
  // SRR0 points past the sc at 0x80003004, and r3 is still 1 because the li after it did not run.
  EXPECT_EQ(cpu.srr0, 0x80003008u);
  // Taking the exception changed MSR, so the value from SetUp is restored before the second
  // program.
  cpu.msr = kMsrFp;
  run_program("  li 3, 4\n  twgei 3, 4\n");
  EXPECT_EQ(cpu.pc, 0x700u);
  EXPECT_EQ(cpu.srr1 & 0xFFFF0000u, kGcnProgramTrap);
}

TEST_F(Interpreter, FloatingPointNeedsTheUnit) {
  cpu.msr = 0;
  std::vector<u8> code = assemble("  lfd 1, 0(3)\n");
  load(0x80003000, code);
  // A single step leaves the pending bit for the test to see; run_program would have cleared it.
  gcn_interpreter_step(&cpu);
  EXPECT_EQ(cpu.pending_exceptions, kGcnPendingFpUnavailable);
  EXPECT_EQ(cpu.pc, 0x800u);
}

// The hook sees one cycle, from the lis, and sets the deadline to 3. The store brings the count to
// 2 and one add brings it to 3, where the run ends.
bool pull_deadline_in(void*, CPUState* s, u32, u32, u64) {
  s->deadline = s->cycles + 2;
  return true;
}
bool stop_the_run(void*, CPUState* s, u32, u32, u64) {
  s->halt = 1;
  return true;
}

TEST_F(Interpreter, WhatAnInstructionDoesToTheRunIsHeardAtOnce) {
  // Two instructions (the run looks at the state after its first one anyway), then only register
  // arithmetic, which could not change what the second did to the run.
  constexpr const char* kDeviceStore = "  lis 9, 0xCC00\n  stw 3, 0x6000(9)\n";
  constexpr const char* kDivision = "  addi 4, 4, 1\n  fdiv 3, 1, 2\n";
  const struct {
    const char* name;
    const char* code;
    void (*set_up)(CPUState&);
    GcnRunEnd end;
    u32 pc;
    u32 adds_run;
  } cases[] = {
      // The store's own cycle is charged after the device has seen the count: it and one add remain.
      {"device pulls the deadline in to two cycles on", kDeviceStore,
       [](CPUState& s) { s.device_write = pull_deadline_in; }, GcnRunEnd::kDeadline, 0x8000300C, 1},
      {"device stops the run", kDeviceStore, [](CPUState& s) { s.device_write = stop_the_run; }, GcnRunEnd::kHalt,
       0x80003008, 0},
      {"enabled zero divide", kDivision,
       [](CPUState& s) {
         s.msr = kMsrFp | kMsrFe0 | kMsrFe1;
         s.fpscr = kFpscrZe;
       },
       GcnRunEnd::kException, 0x700, 0},
      {"floating point unit off", kDivision, [](CPUState& s) { s.msr = 0; }, GcnRunEnd::kException, 0x800, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = c.code;
    for (int k = 0; k < 50; ++k) source += "  addi 3, 3, 1\n";
    // The reset comes first because load then sets the PC, and set_up comes last so that a case
    // can override the MSR or the deadline given here.
    cpu_reset(&cpu);
    load(0x80003000, assemble(source));
    cpu.msr = kMsrFp;
    cpu.fpr[1].ps0 = 1.0;  // over the zero in f2
    cpu.deadline = 1000;
    c.set_up(cpu);
    // The stop address ~0u is not word-aligned, so no instruction sits there and the run has to
    // end for the case's own reason.
    EXPECT_EQ(gcn_run(&cpu, ~0u), c.end);
    EXPECT_EQ(cpu.pc, c.pc);
    EXPECT_EQ(cpu.gpr[3], c.adds_run);
    // The first two instructions are charged even when the second one faults.
    EXPECT_EQ(cpu.cycles, 2u + c.adds_run);
  }
}

TEST_F(Interpreter, EveryTableRowDecodesToItself) {
  for (const isa::Instruction& in : isa::instructions()) {
    // The operand fields stay zero, so the row must be found from its primary and extended opcodes
    // alone.
    const u32 word = (u32{in.primary} << 26) | (u32{in.extended} << 1);
    const isa::Instruction* decoded = isa::decode(word);
    ASSERT_NE(decoded, nullptr) << in.mnemonic;
    // Rows that share a semantics function (the cache hints) decode to the first of them.
    EXPECT_STREQ(decoded->semantics, in.semantics) << in.mnemonic;
  }
  EXPECT_EQ(isa::instructions().size(), 223u) << "every instruction of the 750CL, and the host call";
  EXPECT_EQ(isa::decode(0), nullptr);
  EXPECT_EQ(isa::decode(0x7C000002), nullptr) << "primary 31, extended 1";
}

}  // namespace
}  // namespace sablon::testing
