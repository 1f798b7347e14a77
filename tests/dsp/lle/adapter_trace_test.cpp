/*
 * Runs a small task on the core with FERRANT_TRACE_DSP_LLE set and checks the trace lines it
 * leaves on stderr. The fixture copies the task straight into instruction memory, and the task's
 * fixed addresses decide which lines appear. Lines are matched as substrings, and their number is
 * compared with what the caps allow. The variable is set before the console starts, and captures
 * begin after set-up, so start-up output is not counted.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dsp/lle/lle_state.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "support/dsp_lle_harness.hpp"

namespace {

// Each instruction is one step: the loads and the first jump are steps 1 to 5, the code from
// 0x0682 to the jump at 0x0692 is steps 6 to 15, and from step 16 on NOP and JMP alternate. DSBL
// is written after the other DMA registers because it starts the copy. Adding or moving an
// instruction shifts the step numbers and addresses expected below.
constexpr std::string_view kTask = R"(
        ORG 0
        LRI $AR0, #0x1111
        LRI $AR1, #0x2222
        LRI $AX0.H, #0x3333
        LRI $AC1.M, #0x4444
        JMP 0x0682
        ORG 0x0682
        NOP
        NOP
        SI @DSMAH, #0x8039
        SI @DSMAL, #0x9420
        SI @DSPA, #0x0100
        SI @DSCR, #0
        SI @DSBL, #8
        LRI $AC0.M, #1
        SR @0x0352, $AC0.M
        JMP 0x06C5
        ORG 0x06C5
        NOP
        JMP 0x06C5
)";

// The search resumes one character after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A task of our own that passes the places the trace watches: the task entry, a DMA from the task address,
// the message queue's count word and the message loop, while the CPU mailbox holds a frame command.
class DspLowLevelTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sablon::platform::set_environment_variable("FERRANT_TRACE_DSP_LLE", "1"));
    const std::vector<u16> rom{0x0021};
    ASSERT_TRUE(console.start(rom));
    // Brings the task's DMA source address into the harness's RAM. These four words are the eight
    // bytes that the DMA line lists.
    console.put(0x80399420 % dsp_lle_test::Console::kRamSize, std::vector<u16>{0xA1B2, 0xC3D4, 0xE5F6, 0x0718});
    ferrant_dsp_adapter_write_control(console.adapter, 0);
    const std::vector<u16> code = dsp_lle_test::assemble(kTask);
    ASSERT_FALSE(code.empty());
    DSP::SDSP& dsp = console.adapter->lle->core.dsp;
    // Instruction memory may be written only between these two calls. The analysis has to follow
    // the copy, as its marks would otherwise describe the code that was there before.
    dsp.UnprotectInstructionMemory();
    // Overwrites words 0 to 0x06C7, including the gaps, which ORG pads with zeros. The HALT fill
    // from 0x06C8 on survives and shows up in the listing.
    std::copy(code.begin(), code.end(), dsp.iram);
    dsp.ProtectInstructionMemory();
    dsp.analyzer.Analyze(dsp);
    dsp.pc = 0;
  }
  // Without this, consoles started by later tests in the same process would find the variable
  // still set.
  void TearDown() override { sablon::platform::set_environment_variable("FERRANT_TRACE_DSP_LLE", std::nullopt); }

  dsp_lle_test::Console console;
};

TEST_F(DspLowLevelTrace, StepLinesShowTheTaskItsQueueAndItsFrame) {
  testing::internal::CaptureStderr();
  // The task never reads the CPU mailbox, so this mail stays pending for the whole run.
  ferrant_dsp_adapter_write_cpu_mailbox(console.adapter, 0x82070000);
  // 400 steps, 385 of them in the loop, are enough to run past the largest cap of 256 lines.
  ferrant_dsp_adapter_run_cycles(console.adapter, 400);
  const std::string text = testing::internal::GetCapturedStderr();
  // Searches the whole text, so the order of these calls proves nothing. Only a string that spans
  // several lines shows that one follows directly on another.
  const auto has = [&](const std::string& line) { EXPECT_NE(text.find(line), std::string::npos) << line; };

  // Each step's frame line comes first, then the others of that step.
  has("frame-step #5 pc=0x0008->0x0682 op=0x029F(JMP) control=0x0000 cpu=0x82070000 dsp=0x00000000\n"
      "[dsp-lle-trace] task-pc 0x0008->0x0682 dsp-mailbox=0x00000000\n");
  has("[dsp-lle-trace] task-pc 0x0682->0x0683 dsp-mailbox=0x00000000\n");
  has("[dsp-lle-trace] task-pc 0x0683->0x0684 dsp-mailbox=0x00000000\n");
  has("[dsp-lle-trace] task-dma-to-iram address=0x80399420 size=8 words=A1B2,C3D4,E5F6,0718\n");
  // The count word changed with the store before the jump into the loop.
  has("[dsp-lle-trace] queue-cursor pc=0x0692 write=0x0000 read=0x0000 count=0x0001 "
      "near=0x0000,0x0000,0x0000,0x0000,0x0000,0x0000\n");
  // The listing runs from the loop to 0x070F; the rest of IRAM still holds its reset fill.
  has("[dsp-lle-trace] task-disasm\n06c5 0000      NOP         \n06c6 029f 06c5 JMP         0x06c5\n"
      "06c8 0021      HALT        \n");
  has("070f 0021      HALT        \n[dsp-lle-trace] task-loop pc=0x06C5 ");
  has("[dsp-lle-trace] rom-pc=0x06C5->0x06C6 cpu-mailbox=0x82070000 dsp-mailbox=0x00000000\n");
  // Read after the run, yet it fits lines logged in the middle of it, because NOP and JMP leave
  // the status register alone.
  const u16 sr = console.adapter->lle->core.dsp.regs.sr;
  has(
      fmt::format("[dsp-lle-trace] task-loop pc=0x06C5 op=0x0000 next=0x029F arg=0x06C5 "
                  "ar=0x1111,0x2222,0x0000,0x0000 ax0=0x33330000 ax1=0x00000000 ac0=0x000000010000 "
                  "ac1=0x000044440000 st0=0x0000 st2=0x0000 st3=0x0000 sr=0x{:04X}\n",
                  sr));
  // op, next and arg are three consecutive words from pc: at 0x06C6 the jump, its target 0x06C5,
  // then 0x0021 from the fill behind the task.
  has(
      fmt::format("[dsp-lle-trace] frame-task-loop pc=0x06C6 op=0x029F next=0x06C5 arg=0x0021 ar0=0x1111 "
                  "wr0=0xFFFF wr1=0xFFFF wr2=0xFFFF wr3=0xFFFF ax0=0x33330000 sr=0x{:04X} queue-read=0x0000 "
                  "count=0x0001\n",
                  sr));
  has("[dsp-lle-trace] frame-step #1 pc=0x0000->0x0002 op=0x0080(LRI) control=0x0000 cpu=0x82070000 "
      "dsp=0x00000000\n");
  // Step 33 is the first after 31 traced frame steps to end at the loop's head.
  has("frame-step #33 pc=0x06C6->0x06C5 op=0x029F(JMP) control=0x0000 cpu=0x82070000 dsp=0x00000000\n"
      "[dsp-lle-trace] frame-state pc=0x06C5 dmem350=0x0000 dmem351=0x0000 dmem352=0x0001 dmem343=0x0000 "
      "dmem344=0x0000 dmem345=0x0000 dmem346=0x0000 dmem347=0x0000 dmem348=0x0000 dmem349=0x0000 "
      "dmem386=0x0000 dmem387=0x0000 queue=0x0000,0x0000,0x0000,0x0000,0x0000,0x0000 "
      "read=0x0000,0x0000,0x0000,0x0000,0x0000,0x0000 tail=0x0000,0x0000,0x0000,0x0000,0x0000,0x0000 "
      "dscr=0x0000 dspa=0x0100\n");

  // The leading bracket keeps similar names apart: "task-loop " alone would also match inside the
  // frame-task-loop lines. Not each count is a cap that was hit; queue-cursor appears once because
  // the task stores the count word once.
  const std::vector<std::pair<std::string_view, std::size_t>> caps{
      {"] task-disasm", 1},  {"] rom-pc=", 1},           {"] frame-step #", 256}, {"] frame-state ", 2},
      {"] task-loop ", 192}, {"] frame-task-loop ", 48}, {"] queue-cursor ", 1},  {"] task-dma-to-iram ", 1}};
  for (const auto& [line, times] : caps) EXPECT_EQ(count(text, line), times) << line;
}

TEST_F(DspLowLevelTrace, HardwareRegisterWritesShowTheRegistersAndQueueWords) {
  ferrant_dsp_adapter_run_cycles(console.adapter, 15);  // through the jump into the loop
  testing::internal::CaptureStderr();
  // In the expected line dsp is still 0x0100, the value the task stored, while value already shows
  // the new 0x0123.
  ferrant_dsp_adapter_write_ifx(console.adapter, 0xCD, 0x0123);
  const std::string text = testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("[dsp-lle-trace] dma-ifx address=0xCD value=0x0123 ext=0x80399420 dsp=0x0100 ctl=0x0000 "
                      "pc=0x06C5 ar0=0x1111 ar1=0x2222 ac0=0x00010000 ac1=0x44440000 dmem356=0x0000 "
                      "dmem357=0x0000 written=0x0123\n"),
            std::string::npos)
      << text;
}

TEST_F(DspLowLevelTrace, ASecondInitialisationCountsTheCappedLinesAfresh) {
  FerrantDspAdapter* adapter = console.adapter;
  testing::internal::CaptureStderr();
  // Nine calls go one past the cap of eight. If the second initialisation kept the old count there
  // would be 8 lines in all, and without a cap 18.
  for (int i = 0; i < 9; ++i) ferrant_dsp_adapter_run_cycles(adapter, 1);
  // Copied out first, because the initialisation below works on the same adapter whose state holds
  // them.
  ferrant::dsp::HostCallbacks callbacks = adapter->lle->callbacks;
  const bool again = adapter->initialize(sablon::platform::path_to_utf8(console.rom_path()).c_str(),
                                         sablon::platform::path_to_utf8(console.coef_path()).c_str(), callbacks);
  ferrant_dsp_adapter_write_control(adapter, 0);
  for (int i = 0; i < 9; ++i) ferrant_dsp_adapter_run_cycles(adapter, 1);
  const std::string text = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(again);
  EXPECT_EQ(count(text, "] run cycles="), 16u);  // eight before and eight after
}

}  // namespace
