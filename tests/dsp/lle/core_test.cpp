/*
 * Runs the DSP core's interpreter and checks registers, flags, memory and step counts against
 * values worked out apart from it. Arithmetic tests set registers and execute one opcode word
 * directly; program tests assemble text, copy it into instruction memory and then step or run it.
 * Memory transfers start from writes to the hardware registers, with the Console harness supplying
 * main memory and counting reported bytes and interrupts. The page allocator and the accepted
 * digests live outside the core, so the tests that change them put them back.
 */
#include "dsp/lle/core.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dsp/hash.hpp"
#include "dsp/lle/interpreter.hpp"
#include "dsp/lle/lle_state.hpp"
#include "dsp/lle/rom_digests.hpp"
#include "dsp/memory_pages.hpp"
#include "support/dsp_lle_harness.hpp"

namespace {

using dsp_lle_test::Console;

constexpr s64 kTop40 = s64{1} << 39;
constexpr u64 kMask40 = (u64{1} << 40) - 1;

// Drops the bits above 39 and copies bit 39 upwards: 0x8000000000 becomes -0x8000000000. The left
// shift is done unsigned so that it cannot overflow a signed value.
s64 wrap40(s64 v) { return static_cast<s64>(static_cast<u64>(v) << 24) >> 24; }

// A core with our ROM, code placed straight into IRAM and run from 0.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<u16> rom{0x0021};
    ASSERT_TRUE(console.start(rom));
    ferrant_dsp_adapter_write_control(console.adapter, 0);
  }
  DSP::DSPCore& core() { return console.adapter->lle->core; }
  DSP::SDSP& dsp() { return core().dsp; }
  DSP::Interpreter::Interpreter& interpreter() { return core().GetInterpreter(); }
  // The copy has to sit between the unprotect and protect calls, and the analyzer runs after it to
  // see the new words. Registers and data memory keep their contents, so a second load in one test
  // starts with what the first program left. A failed assembly returns only from here, not from
  // the test.
  void load(const std::string& text) {
    const std::vector<u16> code = dsp_lle_test::assemble(text);
    ASSERT_FALSE(code.empty()) << text;
    dsp().UnprotectInstructionMemory();
    std::copy(code.begin(), code.end(), dsp().iram);
    dsp().ProtectInstructionMemory();
    dsp().analyzer.Analyze(dsp());
    dsp().pc = 0;
    dsp().control &= static_cast<u16>(~DSP::CONTROL_HALT);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) interpreter().Step();
  }
  Console console;
};

struct Flags {
  bool carry, overflow, zero, sign, above, top_equal;
};
Flags flags_of(u16 sr) {
  // The order must follow the members of Flags, because the values are matched by position.
  return {(sr & DSP::SR_CARRY) != 0, (sr & DSP::SR_OVERFLOW) != 0,  (sr & DSP::SR_ZERO) != 0,
          (sr & DSP::SR_SIGN) != 0,  (sr & DSP::SR_ABOVE_S32) != 0, (sr & DSP::SR_TOP_BITS_EQUAL) != 0};
}
// The expected flags of a 40-bit result, from plain wide arithmetic.
Flags model_flags(s64 result, bool carry, bool overflow) {
  // Carry and overflow come from the caller, since the wrapped result no longer shows them. The
  // last two say that the result does not fit 32 signed bits and that bits 31 and 30 agree:
  // 0x40000000 fits, but its bits 31 and 30 are 0 and 1, so both are false.
  return {carry,
          overflow,
          result == 0,
          result < 0,
          result != static_cast<s32>(result),
          ((result >> 31) & 1) == ((result >> 30) & 1)};
}
void expect_flags(const Flags& got, const Flags& want, const std::string& what) {
  EXPECT_EQ(got.carry, want.carry) << what;
  EXPECT_EQ(got.overflow, want.overflow) << what;
  EXPECT_EQ(got.zero, want.zero) << what;
  EXPECT_EQ(got.sign, want.sign) << what;
  EXPECT_EQ(got.above, want.above) << what;
  EXPECT_EQ(got.top_equal, want.top_equal) << what;
}

TEST_F(CoreTest, FortyBitArithmeticAgreesWithAWideIntegerModel) {
  std::vector<s64> values{0,
                          1,
                          -1,
                          2,
                          kTop40 - 1,
                          -kTop40,
                          kTop40 - 2,
                          -kTop40 + 1,
                          0x7FFFFFFF,
                          -0x80000000LL,
                          0x80000000LL,
                          0x3FFFFFFF,
                          0x40000000,
                          0xFFFFFFFFLL,
                          0x10000,
                          -0x10000};
  std::mt19937_64 random(7);
  for (int i = 0; i < 200; ++i) values.push_back(wrap40(static_cast<s64>(random())));

  for (const s64 a : values) {
    for (const s64 b : values) {
      // Masked to 40 unsigned bits, a carry shows up as bit 40 of the sum: -1 + 1 is 0xFFFFFFFFFF
      // + 1 = 0x10000000000, so carry is set and the result is 0.
      const u64 ua = static_cast<u64>(a) & kMask40;
      const u64 ub = static_cast<u64>(b) & kMask40;
      const s64 wide_sum = a + b;  // 40-bit operands: exact in 64 bits
      const s64 wide_difference = a - b;
      const s64 sum = wrap40(static_cast<s64>(ua + ub));
      const s64 difference = wrap40(static_cast<s64>(ua - ub));
      const auto out_of_range = [](s64 v) { return v < -kTop40 || v >= kTop40; };
      const std::string what = std::to_string(a) + " and " + std::to_string(b);

      interpreter().SetLongAcc(0, a);
      interpreter().SetLongAcc(1, b);
      interpreter().ExecuteInstruction(0x4C00);  // ADD $ACC0, $ACC1
      EXPECT_EQ(interpreter().GetLongAcc(0), sum) << what;
      expect_flags(flags_of(dsp().regs.sr), model_flags(sum, ((ua + ub) >> 40) != 0, out_of_range(wide_sum)),
                   "add " + what);

      interpreter().SetLongAcc(0, a);
      interpreter().ExecuteInstruction(0x5C00);  // SUB $ACC0, $ACC1
      EXPECT_EQ(interpreter().GetLongAcc(0), difference) << what;
      // Carry after a subtraction means that no borrow was needed: 2 - 2 sets it, 1 - 2 clears it.
      expect_flags(flags_of(dsp().regs.sr), model_flags(difference, ua >= ub, out_of_range(wide_difference)),
                   "sub " + what);

      interpreter().SetLongAcc(0, a);
      interpreter().ExecuteInstruction(0x8200);  // CMP: the flags of the subtraction, no change
      EXPECT_EQ(interpreter().GetLongAcc(0), a);
      expect_flags(flags_of(dsp().regs.sr), model_flags(difference, ua >= ub, out_of_range(wide_difference)),
                   "cmp " + what);
    }
    interpreter().SetLongAcc(0, a);
    interpreter().ExecuteInstruction(0x7C00);  // NEG $ACC0
    const s64 negated = wrap40(static_cast<s64>(0 - (static_cast<u64>(a) & kMask40)));
    EXPECT_EQ(interpreter().GetLongAcc(0), negated) << a;
    // 0 - a avoids a borrow only for a = 0. It overflows only for -kTop40, whose negation does not
    // fit and wraps back to -kTop40.
    expect_flags(flags_of(dsp().regs.sr), model_flags(negated, a == 0, a == -kTop40), "neg " + std::to_string(a));
  }
}

// Results and flags of single instructions, worked out by hand from the 40-bit rules: rounding, logical
// against arithmetic shifts, shifts by a register, sign-extended immediates, products and the logic flags
// that look at the whole accumulator.
TEST_F(CoreTest, InstructionsGiveTheirResultsAndFlags) {
  using namespace DSP;
  struct Case {
    u16 word;
    const char* text;
    std::function<void(SDSP&)> setup;
    s64 acc0;
    u16 flags;
  };
  constexpr s64 kMinus2To32 = -0x100000000LL;  // 0xFF_0000_0000
  const auto acc0 = [](s64 v) { return [v](SDSP& d) { d.regs.ac[0] = static_cast<u64>(v); }; };
  // CLRL rounds halves to the even middle word: 0x18000 is 1.5 units of 0x10000 and gives 2,
  // 0x8000 is 0.5 and gives 0. The shift cases start from 0xFF00000000, where a logical shift by
  // 16 leaves 0x0000FF0000 and an arithmetic one 0xFFFFFF0000, which is -0x10000.
  const std::vector<Case> cases{
      {0xFC00, "CLRL of 0x0000018000 rounds up", acc0(0x18000), 0x20000, SR_TOP_BITS_EQUAL},
      {0xFC00, "CLRL of 0x0000008000 rounds down", acc0(0x8000), 0, SR_ZERO | SR_TOP_BITS_EQUAL},
      {0x147F, "LSR by one is logical", acc0(kMinus2To32), 0x7F80000000, SR_ABOVE_S32},
      {0x14F0, "ASR by 16 keeps the sign", acc0(kMinus2To32), -0x10000, SR_SIGN | SR_TOP_BITS_EQUAL},
      {0xF400, "LSR16 is logical", acc0(kMinus2To32), 0x0000FF0000, SR_TOP_BITS_EQUAL},
      {0x9100, "ASR16 is arithmetic", acc0(kMinus2To32), -0x10000, SR_SIGN | SR_TOP_BITS_EQUAL},
      {0x02CA, "LSRN with AC1.M 0x0041 shifts left by 63",
       [](SDSP& d) {
         // As a seven-bit signed count 0x41 is -63, so the right shift turns into a left shift
         // that pushes the 1 out of the 40 bits.
         d.regs.ac[0] = 1;
         d.regs.ac[1] = 0x0000410000;
       },
       0, SR_ZERO | SR_TOP_BITS_EQUAL},
      {0x02CA, "LSRN with AC1.M 0x0001 shifts right by one",
       [](SDSP& d) {
         d.regs.ac[0] = 6;
         d.regs.ac[1] = 0x0000010000;
       },
       3, SR_TOP_BITS_EQUAL},
      {0x04FF, "ADDIS with 0xFF subtracts 0x10000 (a carry out of the 40-bit sum)", acc0(0x30000), 0x20000,
       SR_CARRY | SR_TOP_BITS_EQUAL},
      {0x9400, "MULAC adds the old product and stores the new one",
       [](SDSP& d) {
         d.regs.ac[0] = 1;
         d.regs.prod = 5;
         d.regs.ax[0] = 0x00030002;
       },
       6, SR_TOP_BITS_EQUAL},
      {0x6E00, "MOVP: flags of the product before it is reduced to 40 bits",
       [](SDSP& d) { d.regs.prod = 0xFFFF'007F'FFFF'0000ull; },  // 0x7F << 32 + (0xFFFF + 0xFFFF) << 16
       0x80FFFE0000 - (s64{1} << 40), SR_ABOVE_S32 | SR_TOP_BITS_EQUAL},
      {0xF800, "ADDPAXZ carries when the sum falls below the product",
       [](SDSP& d) {
         // The high half 0xFFFF counts as -0x10000, so the sum is 0x20000 - 0x10000 = 0x10000,
         // below the product.
         d.regs.prod = 0x20000;
         d.regs.ax[0] = 0xFFFF0000;
       },
       0x10000, SR_CARRY | SR_TOP_BITS_EQUAL},
      {0x3000, "XORR: zero middle word, accumulator above 32 bits",
       [](SDSP& d) {
         // 0x1234 ^ 0x1234 clears the middle word, which sets the zero flag although the high byte
         // 0x01 keeps the accumulator itself from being zero.
         d.regs.ac[0] = 0x0112340000;
         d.regs.ax[0] = 0x12340000;
       },
       0x0100000000, SR_ZERO | SR_ABOVE_S32 | SR_TOP_BITS_EQUAL},
  };
  for (const Case& c : cases) {
    dsp().regs.ac = {0, 0};
    dsp().regs.ax = {0, 0};
    dsp().regs.prod = 0;
    dsp().regs.sr = 0;
    c.setup(dsp());
    interpreter().ExecuteInstruction(c.word);
    EXPECT_EQ(interpreter().GetLongAcc(0), c.acc0) << c.text;
    EXPECT_EQ(dsp().regs.sr & SR_ARITHMETIC_FLAGS, c.flags) << c.text;
  }
  EXPECT_EQ(interpreter().GetLongProduct(), 0);  // XORR left the product alone
  // The table compares only accumulator 0 and the flags, so MULAC runs once more to check the
  // product it stores.
  dsp().regs.prod = 5;
  dsp().regs.ax[0] = 0x00030002;
  interpreter().ExecuteInstruction(0x9400);
  EXPECT_EQ(interpreter().GetLongProduct(), 12);  // MULAC: 2 x 3, doubled
}

// SI's byte address is sign-extended into the hardware registers; LRS pages by CR.
TEST_F(CoreTest, ShortAddressesReachTheMailboxes) {
  load("SI @0xFFFE, #0x1234\nHALT");
  interpreter().Step();
  EXPECT_EQ(dsp().ReadMailboxHigh(DSP::SDSP::kCpuMailbox), 0x1234);

  dsp().WriteMailboxHigh(DSP::SDSP::kDspMailbox, 0x0765);
  // CR supplies the upper address byte: 0xFF with 0xFC gives 0xFFFC, the DSP mailbox's high word.
  dsp().regs.cr = 0xFF;
  interpreter().ExecuteInstruction(0x26FC);  // LRS $AC0.M, @0xFC
  EXPECT_EQ(interpreter().GetAccMid(0), 0x0765);
}

TEST_F(CoreTest, RegistersAndStatusEdges) {
  interpreter().OpWriteRegister(16, 0x0080);  // AC0.H takes a sign-extended byte
  EXPECT_LT(interpreter().GetLongAcc(0), 0);
  interpreter().OpWriteRegister(19, 0xFFFF);
  EXPECT_EQ(dsp().regs.sr, 0xFEFF);
  dsp().regs.sr = DSP::SR_MID_SATURATE;
  // 0x80000000 is one more than 32 signed bits hold, so in saturation mode the middle word reads
  // as 0x7FFF; with the mode off it is the stored 0x8000.
  interpreter().SetLongAcc(0, 0x0080000000LL);
  EXPECT_EQ(interpreter().OpReadRegister(30), 0x7FFF);
  dsp().regs.sr = 0;
  EXPECT_EQ(interpreter().OpReadRegister(30), 0x8000);

  dsp().regs.sr = DSP::SR_MUL_UNSIGNED | DSP::SR_MUL_NO_SHIFT;
  // Without the doubling, 65535 x 65535 is 0xFFFE0001, and this bit pattern is taken as a signed
  // 32-bit number even for unsigned factors.
  EXPECT_EQ(interpreter().Multiply(0xFFFF, 0xFFFF, 1), static_cast<s32>(0xFFFE0001u));

  // A wrap value of 0x000F makes a ring of 16 words: stepping up from 0x100F returns to 0x1000,
  // and stepping down from there goes back.
  dsp().regs.wr[0] = 0x000F;
  dsp().regs.ar[0] = 0x100F;
  EXPECT_EQ(interpreter().IncrementAddressRegister(0), 0x1000);
  dsp().regs.ar[0] = 0x1000;
  EXPECT_EQ(interpreter().DecrementAddressRegister(0), 0x100F);
}

TEST_F(CoreTest, StacksWrapAndExceptionsKeepTheirOrder) {
  for (u16 v = 1; v <= 33; ++v) dsp().StoreStack(DSP::kCallStack, v);
  // 32 saved entries and the top: the 33rd push overwrote the oldest entry (the value before the first).
  for (u16 v = 33; v >= 1; --v) EXPECT_EQ(dsp().PopStack(DSP::kCallStack), v);
  EXPECT_EQ(dsp().PopStack(DSP::kCallStack), 32);  // and round again

  dsp().regs.sr = DSP::SR_EXT_INT_ENABLE;
  dsp().pc = 0x0040;
  dsp().SetException(DSP::ExceptionType::AcceleratorRawReadEnd);
  EXPECT_FALSE(dsp().CheckExceptions());  // interrupts off: stays pending
  dsp().SetException(DSP::ExceptionType::ExternalInterrupt);
  EXPECT_TRUE(dsp().CheckExceptions());
  EXPECT_EQ(dsp().pc, 0x000E);
  EXPECT_EQ(dsp().regs.sr & DSP::SR_EXT_INT_ENABLE, 0);
  // Taking the external interrupt removed its pending bit and left bit 3, the accelerator
  // exception from before.
  EXPECT_EQ(dsp().pending_exceptions, 1u << 3);
}

TEST_F(CoreTest, MemoryMapAndDmaStayInsideTheMemories) {
  EXPECT_EQ(dsp().ReadDMEM(0x1800), dsp().coef[0]);
  dsp().WriteDMEM(0x1000, 0x1234);
  EXPECT_EQ(dsp().coef[0], 0);
  dsp().WriteIFX(0xFFCD, 0x0077);
  EXPECT_EQ(dsp().ReadDMEM(0xF0CD), 0x0077);

  // A transfer that runs past the end of data memory wraps to its start.
  std::vector<u16> words(32);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<u16>(0xA000 + i);
  console.put(0x3000, words);
  dsp().WriteDMEM(0xFFCE, 0x0000);
  dsp().WriteDMEM(0xFFCF, 0x3000);
  dsp().WriteDMEM(0xFFCD, 0x0FF8);
  dsp().WriteDMEM(0xFFC9, 0x0000);
  // Writing the length starts the transfer, so it comes last, after addresses and direction. 64
  // bytes are 32 words: 8 fill 0x0FF8 to 0x0FFF and the other 24 land at 0x0000 to 0x0017.
  dsp().WriteDMEM(0xFFCB, 64);
  EXPECT_EQ(dsp().dram[0x0FF8], 0xA000);
  EXPECT_EQ(dsp().dram[0x0FFF], 0xA007);
  EXPECT_EQ(dsp().dram[0x0000], 0xA008);
  EXPECT_EQ(dsp().dram[0x0017], 0xA01F);
  EXPECT_EQ(dsp().ReadDMEM(0xFFCB), 0);
}

TEST_F(CoreTest, DmaOutOfDataMemoryWrapsAndInstructionMemoryStaysInside) {
  for (u16 i = 0; i < 8; ++i) {
    dsp().dram[0x0FF8 + i] = static_cast<u16>(0xB000 + i);
    dsp().dram[i] = static_cast<u16>(0xB008 + i);
  }
  dsp().WriteDMEM(0xFFCE, 0x0000);
  dsp().WriteDMEM(0xFFCF, 0x3100);
  dsp().WriteDMEM(0xFFCD, 0x0FF8);
  dsp().WriteDMEM(0xFFC9, 0x0001);  // data memory to main memory
  dsp().WriteDMEM(0xFFCB, 32);
  std::vector<u16> expected(16);
  for (u16 i = 0; i < 16; ++i) expected[i] = static_cast<u16>(0xB000 + i);
  EXPECT_EQ(console.get(0x3100, 16), expected);
  EXPECT_EQ(console.bytes_reported, 32u);

  // Instruction memory is never copied out.
  dsp().WriteDMEM(0xFFCF, 0x3200);
  // Bit 0 is again the direction out of the DSP, and bit 1 selects instruction memory.
  dsp().WriteDMEM(0xFFC9, 0x0003);
  dsp().WriteDMEM(0xFFCB, 32);
  EXPECT_EQ(console.get(0x3200, 16), std::vector<u16>(16, 0));
  EXPECT_EQ(console.bytes_reported, 32u);
}

TEST_F(CoreTest, UnsignedModeMakesOnlyTheMarkedFactorsUnsigned) {
  dsp().regs.ax[0] = 0x0002FFFF;  // AX0.H = 2, AX0.L = 0xFFFF
  dsp().regs.ax[1] = 0x00000002;  // AX1.L = 2
  dsp().regs.sr = DSP::SR_MUL_UNSIGNED;
  interpreter().ExecuteInstruction(0x9000);  // MUL $AX0.L, $AX0.H: signed, -1 * 2, doubled
  EXPECT_EQ(interpreter().GetLongProduct(), -4);
  // 65535 x 2 = 0x1FFFE, doubled to 0x3FFFC; the same opcode below, with the mode off, takes
  // 0xFFFF as -1 and gives -4.
  interpreter().ExecuteInstruction(0xA000);  // MULX $AX0.L, $AX1.L: both low halves unsigned
  EXPECT_EQ(interpreter().GetLongProduct(), 0x3FFFC);
  dsp().regs.sr = 0;
  interpreter().ExecuteInstruction(0xA000);
  EXPECT_EQ(interpreter().GetLongProduct(), -4);
}

TEST(DspLowLevelCoreDeathTest, AnOversizeDmaStopsTheProcessWithAFailure) {
  // The statement runs in a child process, so the exit does not end the test program. Exit code 3
  // tells a console that failed to start from the expected code 1, and the message must appear on
  // the child's standard error.
  EXPECT_EXIT(
      {
        Console console;
        if (!console.start(std::vector<u16>{0x0021})) std::exit(3);
        DSP::SDSP& dsp = console.adapter->lle->core.dsp;
        dsp.WriteDMEM(0xFFCB, 0x4001);
      },
      ::testing::ExitedWithCode(1), "DMA ERROR");
}

TEST_F(CoreTest, LoopsRunTheirBodyTheGivenNumberOfTimes) {
  load("LOOPI #3\nINC $ACC0\nLOOPI #0\nINC $ACC1\nHALT");
  ferrant_dsp_adapter_run_cycles(console.adapter, 100);
  EXPECT_EQ(interpreter().GetLongAcc(0), 3);
  // A count of 0 skips the one-instruction body altogether.
  EXPECT_EQ(interpreter().GetLongAcc(1), 0);
  EXPECT_NE(dsp().control & DSP::CONTROL_HALT, 0);
}

// Twenty INCs, then a HALT at 20. The loops look at HALT only before the first 16 steps of a run and then
// in windows of 8 after each 200 unchecked steps (17-216), where the HALT runs again and again.
TEST_F(CoreTest, RunsLookForHaltsAndBreakpointsOnlyWhereTheyCheck) {
  std::string text;
  for (int n = 0; n < 20; ++n) text += "INC $ACC0\n";
  text += "HALT";
  DSP::Interpreter::Interpreter& in = interpreter();
  const auto steps_of = [&](const std::function<s32()>& run, s32 want_result) {
    load(text);
    dsp().regs.ac[0] = 0;
    const u64 before = dsp().step_count;
    EXPECT_EQ(run(), want_result);
    return dsp().step_count - before;
  };
  EXPECT_EQ(steps_of([&] { return in.RunCycles(5); }, 0), 5u);
  // A budget of 0 still executes one instruction, so the step comes before the test of the budget.
  EXPECT_EQ(steps_of([&] { return in.RunCycles(0); }, 0), 1u);
  EXPECT_EQ(steps_of([&] { return in.RunCyclesThread(0); }, 0), 1u);
  EXPECT_EQ(steps_of([&] { return in.RunCyclesThread(1000); }, 0), 21u);  // looks before every step
  // The HALT at step 21 falls in the unchecked stretch: 16 checked steps and 200 unchecked ones
  // make 216, so it executes 196 times before the next look.
  EXPECT_EQ(steps_of([&] { return in.RunCycles(1000); }, 0), 216u);
  EXPECT_EQ(interpreter().GetLongAcc(0), 20);
  EXPECT_EQ(dsp().pc, 20);  // the HALT stays where it is
  const u64 halted = dsp().step_count;
  EXPECT_EQ(in.RunCycles(1000), 0);
  EXPECT_EQ(dsp().step_count, halted);

  // A breakpoint stops the debug run before its address in every phase and gives back what is left.
  for (const u16 at : {u16{3}, u16{12}, u16{18}}) {
    core().breakpoints[at] = 1;
    EXPECT_EQ(steps_of([&] { return in.RunCyclesDebug(100); }, 100 - at), at);
    EXPECT_EQ(core().GetState(), DSP::State::Stepping);
    // Left set, it would stop the next round early: the run to 12 would end at 3.
    core().breakpoints[at] = 0;
  }
}

TEST_F(CoreTest, ExtensionsSeeTheValuesBeforeTheMainInstruction) {
  // LS stores AC0.M through AR3 first, then loads through AR0 = AR3: the load sees the stored word.
  load("LRI $AR0, #0x20\nLRI $AR3, #0x20\nLRI $AC0.M, #0x1234\nNX'LS : $AX0.L, $AC0.M\nHALT");
  ferrant_dsp_adapter_run_cycles(console.adapter, 100);
  EXPECT_EQ(interpreter().GetAXLow(0), 0x1234);
  EXPECT_EQ(dsp().regs.ar[0], 0x21);
  EXPECT_EQ(dsp().regs.ar[3], 0x21);

  // MV'd AX0.H holds the old AC1.L; the main instruction wrote AC1 after the extension read it.
  load("LRI $AC1.L, #5\nINC'MV $ACC1 : $AX0.H, $AC1.L\nHALT");
  ferrant_dsp_adapter_run_cycles(console.adapter, 100);
  EXPECT_EQ(interpreter().GetAXHigh(0), 5);
  EXPECT_EQ(interpreter().GetAccLow(1), 6);
}

TEST(DspLowLevelCore, SavedMidLoopAndRestoredInAFreshCoreReachesTheSameEnd) {
  const std::vector<u16> rom = dsp_lle_test::assemble(dsp_lle_test::kBootRom);
  const std::vector<u16> microcode = dsp_lle_test::assemble(dsp_lle_test::kFilterMicrocode);
  std::vector<u16> x(20), c{0x4000, 0x2000, 0xE000, 0x0100};
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<u16>(i * 0x1111 + 0x0101);

  // The first mailbox write hands over the microcode address and the second the block address, so
  // the core needs the run between them to take the first. With stop_in_loop the function returns
  // in the middle of the loop, with the state in the snapshot and the rest of the work not done.
  const auto run_to_end = [&](Console& console, bool stop_in_loop, std::vector<u8>* snapshot) {
    console.put(dsp_lle_test::kMicrocodeAddress, microcode);
    console.put(dsp_lle_test::kBlockAddress, x);
    console.put(dsp_lle_test::kBlockAddress + 0x80, c);
    ferrant_dsp_adapter_write_control(console.adapter, 0);
    ferrant_dsp_adapter_write_cpu_mailbox(console.adapter, dsp_lle_test::kMicrocodeAddress);
    ferrant_dsp_adapter_run_cycles(console.adapter, 2000);
    ferrant_dsp_adapter_write_cpu_mailbox(console.adapter, dsp_lle_test::kBlockAddress);
    DSP::DSPCore& core = console.adapter->lle->core;
    if (stop_in_loop) {
      while (core.dsp.regs.st[DSP::kLoopCounterStack] != 9) core.GetInterpreter().Step();
      // A first pass with the measurer counts the bytes, because the writer needs a buffer that
      // already has the full size.
      PointerWrap measure = PointerWrap::measurer();
      core.DoState(measure);
      snapshot->resize(measure.position());
      PointerWrap writer = PointerWrap::writer(*snapshot);
      core.DoState(writer);
      return;
    }
    ferrant_dsp_adapter_run_cycles(console.adapter, 5000);
  };

  Console straight;
  // The assembled image is addressed from word 0, while the ROM's own words begin at 0x8000.
  ASSERT_TRUE(straight.start(std::span(rom).subspan(0x8000)));
  run_to_end(straight, false, nullptr);
  const std::vector<u16> expected = straight.get(dsp_lle_test::kBlockAddress + 0x100, 32);

  std::vector<u8> snapshot;
  {
    Console first;
    ASSERT_TRUE(first.start(std::span(rom).subspan(0x8000)));
    run_to_end(first, true, &snapshot);
  }
  // Neither the microcode nor the samples are put into this console's memory, so the restored
  // state alone has to hold what the rest of the run needs.
  Console second;
  ASSERT_TRUE(second.start(std::span(rom).subspan(0x8000)));
  ferrant_dsp_adapter_write_control(second.adapter, 0);
  PointerWrap reader = PointerWrap::reader(snapshot);
  second.adapter->lle->core.DoState(reader);
  ASSERT_TRUE(reader.IsReadMode());
  ferrant_dsp_adapter_run_cycles(second.adapter, 5000);
  EXPECT_EQ(second.get(dsp_lle_test::kBlockAddress + 0x100, 32), expected);
  EXPECT_EQ(second.interrupts, 1);
}

TEST_F(CoreTest, LoadedStackPositionsStayInsideTheStacks) {
  PointerWrap measure = PointerWrap::measurer();
  core().DoState(measure);
  std::vector<u8> blob(measure.position());
  PointerWrap writer = PointerWrap::writer(blob);
  core().DoState(writer);
  // Where the four stack positions begin in the saved bytes. It follows from the order and sizes
  // of the fields that DoState writes before them, so a change there has to be matched here.
  constexpr std::size_t kStackIndexOffset = 72 + 2 + 2 + 8;
  // 0xE0 is a multiple of 32, so reducing 0xE0 + i to a 32-entry stack gives i.
  for (std::size_t i = 0; i < 4; ++i) blob[kStackIndexOffset + i] = static_cast<u8>(0xE0 + i);
  PointerWrap reader = PointerWrap::reader(blob);
  core().DoState(reader);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(dsp().stack_index[i], i);
  dsp().PopStack(DSP::kCallStack);
  EXPECT_EQ(dsp().stack_index[0], 31);
}

TEST(DspLowLevelCore, ACoreAskedForTheCodeGeneratorRunsNothing) {
  const std::vector<u8> zero_rom(0x2000), zero_coef(0x1000);
  // Digests of all-zero images are accepted for this test and cleared at its end, as the list
  // outlives the core.
  DSP::AddAcceptedRomDigests({Common::HashAdler32(zero_rom), Common::HashAdler32(zero_coef)});
  DSP::DSPCore core;
  DSP::DSPInitOptions options;  // asks for the code generator
  ASSERT_TRUE(core.Initialize(std::move(options)));
  EXPECT_TRUE(core.IsJITCreated());
  core.Reset();
  // The halt bit is off, so it is not a halted core that keeps the step count at 0 and the program
  // counter at the entry point.
  core.dsp.control = 0;
  EXPECT_EQ(core.RunCycles(100), 0);
  EXPECT_EQ(core.dsp.step_count, 0u);
  EXPECT_EQ(core.dsp.pc, DSP::kRomEntry);
  core.Shutdown();
  EXPECT_FALSE(core.IsJITCreated());
  DSP::ClearAddedRomDigests();
}

TEST(DspLowLevelCore, AFailedAllocationLeavesNoMemoryBehind) {
  // The lambda captures nothing and reaches the counter because it is static; the assignment
  // restarts the count when the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  DSP::SetPageAllocator(
      [](std::size_t bytes) -> void* { return ++calls == 3 ? nullptr : Common::AllocateMemoryPages(bytes); });
  DSP::DSPCore core;
  DSP::DSPInitOptions options;
  EXPECT_FALSE(core.Initialize(std::move(options)));
  DSP::SetPageAllocator(nullptr);
  // The third request was refused after two had succeeded, and the pointers of those two must be
  // null as well.
  EXPECT_EQ(core.dsp.irom, nullptr);
  EXPECT_EQ(core.dsp.iram, nullptr);
  EXPECT_EQ(core.dsp.dram, nullptr);
  EXPECT_EQ(core.dsp.coef, nullptr);
}

}  // namespace

namespace {

// Two frames of DSP-ADPCM decoded the plain way: a header byte (predictor, scale) and fourteen nibbles.
std::vector<u16> reference_adpcm(const std::vector<u8>& frames, const std::array<s16, 16>& coefficients) {
  std::vector<u16> out;
  s32 yn1 = 0, yn2 = 0;
  for (std::size_t frame = 0; frame + 8 <= frames.size(); frame += 8) {
    const int predictor = frames[frame] >> 4;
    const int scale = frames[frame] & 0xF;
    for (int i = 0; i < 14; ++i) {
      const u8 byte = frames[frame + 1 + i / 2];
      int nibble = i % 2 == 0 ? byte >> 4 : byte & 0xF;
      if (nibble >= 8) nibble -= 16;
      // Coefficients are in units of 1/2048, and adding 1024 rounds before the shift. With header
      // 0x13 and byte 0x17 the first sample is 1 x 8 = 8; the second predicts (2048 x 8 + 1024) >>
      // 11 = 8 and adds 7 x 8, giving 64.
      const s32 predicted = (coefficients[predictor * 2] * yn1 + coefficients[predictor * 2 + 1] * yn2 + 1024) >> 11;
      const s32 sample = std::clamp(predicted + nibble * (1 << scale), -32767, 32767);
      yn2 = yn1;
      yn1 = sample;
      out.push_back(static_cast<u16>(sample));
    }
  }
  return out;
}

TEST_F(CoreTest, DecodesAdpcmThroughTheAcceleratorAndTakesTheEndException) {
  const std::vector<u8> frames{0x13, 0x17, 0x2F, 0x80, 0x7E, 0x45, 0x9C, 0x01,
                               0x25, 0xF0, 0x0F, 0x73, 0x3B, 0xC4, 0x88, 0x21};
  std::copy(frames.begin(), frames.end(), console.aram.begin());
  std::array<s16, 16> coefficients{};
  // Pair 1, for header 0x13, is 1.0 and -0.5; pair 2, for header 0x25, is 2.0 and -1.0. The
  // program below must load the same values into the accelerator.
  coefficients[2] = 0x0800;
  coefficients[3] = static_cast<s16>(0xFC00);
  coefficients[4] = 0x1000;
  coefficients[5] = static_cast<s16>(0xF800);

  // Addresses count nibbles: 2 skips the first header byte, whose value is therefore set by hand
  // in PRED_SCALE, and 31 is the last nibble of the 16 bytes. The loop reads 29 times for 28
  // samples, so the last read comes after the end. The handler adds 1 to AR1 for each exception
  // taken.
  load(R"(
        JMP MAIN
        ORG 0x000A              ; the accelerator's sample-end exception
        IAR $AR1
        RTI
MAIN:   SI @FORMAT, #0          ; 4-bit ADPCM
        SI @COEF_A1_1, #0x0800
        SI @COEF_A2_1, #0xFC00
        SI @COEF_A1_2, #0x1000
        SI @COEF_A2_2, #0xF800
        SI @ACSAH, #0
        SI @ACSAL, #2
        SI @ACEAH, #0
        SI @ACEAL, #31
        SI @ACCAH, #0
        SI @ACCAL, #2
        SI @PRED_SCALE, #0x13
        SI @YN1, #0
        SI @YN2, #0
        LRI $AR0, #0x0100
        LRI $AR1, #0
        BLOOPI #29, LAST
        LR $AC0.M, @ACDSAMP
LAST:   SRRI @$AR0, $AC0.M
        HALT
)");
  ferrant_dsp_adapter_run_cycles(console.adapter, 1000);
  ASSERT_NE(dsp().control & DSP::CONTROL_HALT, 0);
  std::vector<u16> decoded(dsp().dram + 0x100, dsp().dram + 0x100 + 28);
  EXPECT_EQ(decoded, reference_adpcm(frames, coefficients));
  EXPECT_EQ(dsp().dram[0x100 + 28], 0);  // reads stop at the end of the buffer
  EXPECT_EQ(dsp().regs.ar[1], 1);        // the exception was taken once
  EXPECT_EQ(dsp().pending_exceptions, 0);
}

}  // namespace
