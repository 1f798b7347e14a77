// A processor that dozes (MSR[POW]) runs no instructions while guest time passes from one device event to
// the next, until an interrupt wakes it; taking the interrupt ends the doze.
#include <gtest/gtest.h>

#include "machine/slice_loop.hpp"
#include "machine_fixture.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/exceptions.hpp"

namespace sablon::machine {
namespace {

using testing::MachineFixture;

class DozeTest : public MachineFixture {
 protected:
  void put(u32 address, std::initializer_list<u32> words) {
    for (const u32 word : words) {
      write32(address, word);
      address += 4;
    }
  }
};

TEST_F(DozeTest, TimePassesWithoutInstructionsUntilADisplayInterruptWakesTheProcessor) {
  constexpr u32 kLine = 100;
  put(0x80004000, {
                      0x7C6000A6,  // mfmsr r3
                      0x64630004,  // oris r3, r3, 4       MSR[POW]
                      0x60638000,  // ori r3, r3, 0x8000   and MSR[EE]
                      0x7C600124,  // mtmsr r3             doze until an interrupt
                      0x7CC000A6,  // mfmsr r6
                      0x64C60004,  // oris r6, r6, 4
                      0x7CC00124,  // mtmsr r6             doze again, with interrupts off: for good
                      0x48000000,  // b .
                  });
  // The handler notes the time and returns with interrupts off, leaving the display interrupt raised.
  put(0x80000500, {
                      0x7CEC42E6,  // mftb r7
                      0x38A00001,  // li r5, 1
                      0x7C9B02A6,  // mfsrr1 r4
                      0x5484045E,  // rlwinm r4, r4, 0, 17, 15   MSR[EE] off
                      0x7C9B03A6,  // mtsrr1 r4
                      0x4C000064,  // rfi
                  });
  cpu()->pc = 0x80004000;
  cpu()->msr = kMsrIr | kMsrDr | kMsrRi | kMsrMe;  // as a program starts
  write32(0xCC003004, kPiCauseVi);
  write32(0xCC002030, 0x10000000 | kLine << 16 | 1);
  gcn_set_decrementer(cpu(), 0x7FFFFFFF);  // far off
  const u64 field = gcn_vi_cycles_per_line(&machine()->vi) * gcn_vi_lines_per_frame(&machine()->vi) / 2;

  const RunEnd end = run_slices(machine(), {field, ~0u}, {});
  EXPECT_EQ(end, RunEnd::kCycleLimit);
  EXPECT_EQ(cpu()->cycles, field);
  EXPECT_EQ(cpu()->gpr[5], 1u) << "the interrupt woke the processor";
  EXPECT_EQ(cpu()->pc, 0x8000401Cu) << "dozing after the second mtmsr";
  // Four instructions, the handler's six and three more: nothing ran while it dozed.
  EXPECT_EQ(gcn_dispatch_stats(cpu()).interpreted, 13u);
  // It woke on the display interrupt's line, give or take the line the count starts on.
  const u64 woke = u64{cpu()->gpr[7]} * 12;
  const u64 line = gcn_vi_cycles_per_line(&machine()->vi);
  EXPECT_GE(woke, (kLine - 2) * line);
  EXPECT_LE(woke, (kLine + 1) * line);
}

}  // namespace
}  // namespace sablon::machine
