#include "dsp/lle/analyzer.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "dsp/lle/interpreter.hpp"
#include "dsp/lle/lle_state.hpp"
#include "support/dsp_lle_harness.hpp"

namespace {

using A = DSP::Analyzer;

class DspAnalyzer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(console.start(std::vector<u16>{0x0021}));
    ferrant_dsp_adapter_write_control(console.adapter, 0);
  }
  DSP::SDSP& dsp() { return console.adapter->lle->core.dsp; }
  // Puts words into instruction memory over its fill of HALTs and analyses it again.
  void code(std::initializer_list<std::pair<u16, std::vector<u16>>> pieces) {
    dsp().UnprotectInstructionMemory();
    std::fill(dsp().iram, dsp().iram + DSP::kMemoryWords, u16{0x0021});
    for (const auto& [address, words] : pieces) std::copy(words.begin(), words.end(), dsp().iram + address);
    dsp().ProtectInstructionMemory();
    dsp().analyzer.Analyze(dsp());
  }
  u8 flags(u16 address) { return dsp().analyzer.GetFlags(address); }
  dsp_lle_test::Console console;
};

TEST_F(DspAnalyzer, MarksLoopsIdlePollsAndThePointsAfterMemoryAccess) {
  code({{0x0050, {0x26FC, 0x02C0, 0x8000, 0x029D, 0x0040}},  // poll DMBH, jump back to anywhere
        {0x0060, {0x26FC, 0x02C0, 0x8000, 0x029C}},          // the wrong condition: no poll
        {0x0100, {0x1105, 0x0120}},                          // BLOOPI #5, 0x0120
        {0x0200, {0x1003}},                                  // LOOPI #3
        {0x0300, {0x1900}},                                  // LRRI
        {0x0310, {0x4000}}});                                // ADDR, an extended instruction
  EXPECT_NE(flags(0x0050) & A::CODE_IDLE_SKIP, 0);
  EXPECT_EQ(flags(0x0060) & A::CODE_IDLE_SKIP, 0);
  EXPECT_NE(flags(0x0100) & A::CODE_LOOP_START, 0);
  EXPECT_EQ(flags(0x0101) & A::CODE_START_OF_INST, 0);  // the end address word
  EXPECT_NE(flags(0x0120) & A::CODE_LOOP_END, 0);
  EXPECT_NE(flags(0x0200) & A::CODE_LOOP_START, 0);
  EXPECT_NE(flags(0x0201) & A::CODE_LOOP_END, 0);
  EXPECT_EQ(flags(0x0300) & A::CODE_CHECK_EXC, 0);
  EXPECT_NE(flags(0x0301) & A::CODE_CHECK_EXC, 0);
  EXPECT_NE(flags(0x0311) & A::CODE_CHECK_EXC, 0);
  EXPECT_NE(flags(0x0311) & A::CODE_START_OF_INST, 0);

  code({});  // new code: every old mark is gone
  for (const u16 address : {0x0050, 0x0100, 0x0120, 0x0200, 0x0201, 0x0301, 0x0311}) {
    EXPECT_EQ(flags(address) & ~A::CODE_START_OF_INST, 0) << std::hex << address;
  }
}

TEST_F(DspAnalyzer, ARunStopsAtAPollOnlyWhereItLooksForOne) {
  const std::vector<u16> poll{0x26FE, 0x02C0, 0x8000, 0x029C};  // wait for CPU mail, jump back to the poll
  const auto run_from = [&](u16 poll_address, s32 cycles = 100) {
    std::vector<u16> loop = poll;
    loop.push_back(poll_address);
    code({{0x0000, std::vector<u16>(poll_address, 0x0000)}, {poll_address, loop}});
    dsp().pc = 0;
    dsp().control &= static_cast<u16>(~DSP::CONTROL_HALT);
    const u64 before = dsp().step_count;
    EXPECT_EQ(console.adapter->lle->core.GetInterpreter().RunCycles(cycles), 0);
    return dsp().step_count - before;
  };
  EXPECT_EQ(run_from(0x0008), 8u);    // reached right after the first eight steps: no ninth
  EXPECT_EQ(run_from(0x0010), 100u);  // reached during the unchecked steps: the whole budget runs
  // Passed during the first eight steps, which look for none: found when the loop comes round again
  // (steps 9 and 10 finish its turn).
  EXPECT_EQ(run_from(0x0004), 10u);
  // With a larger budget the checks come back after 200 unchecked steps (17-216): a poll first reached
  // then is seen before step 217, and one reached during them once its turn comes round in the checks.
  EXPECT_EQ(run_from(0x00D8, 1000), 216u);
  EXPECT_EQ(run_from(0x0010, 1000), 217u);  // step 216 ends on the test, 217 jumps back to the poll
}

}  // namespace
