// The bus decode: every mirror reaches the same registers, accesses of any width meet the register width
// of their block, interrupts gather in the processor interface, and the IPC window reaches IOS.
#include <gtest/gtest.h>

#include "machine_fixture.hpp"

namespace sablon::machine {
namespace {

using BusTest = testing::MachineFixture;

TEST_F(BusTest, InterruptCausesDriveTheExternalLineThroughTheMask) {
  gcn_pi_set_interrupt(machine(), kPiCauseVi, true);
  EXPECT_EQ(read32(0xCC003000) & kPiCauseVi, kPiCauseVi);
  EXPECT_EQ(cpu()->external_interrupt, 0) << "masked";
  // Writing the mask evaluates the causes again: the line rises for a cause that was raised
  // earlier.
  write32(0xCC003004, kPiCauseVi | kPiCauseIpc);
  EXPECT_EQ(cpu()->external_interrupt, 1);
  EXPECT_EQ(cpu()->deadline, cpu()->cycles) << "the slice ends so that the interrupt is taken";
  gcn_pi_set_interrupt(machine(), kPiCauseVi, false);
  EXPECT_EQ(cpu()->external_interrupt, 0);
  // The whole register is compared here, which shows that the reset switch bit stays set when no
  // interrupt is pending. The reads above therefore mask out the cause they want.
  EXPECT_EQ(read32(0x0C003000), kPiResetSwitchReleased) << "the physical view, reset button up";
  EXPECT_EQ(read32(0x0C003004), kPiCauseVi | kPiCauseIpc);
}

TEST_F(BusTest, NarrowAndWideAccessesMeetTheRegisterWidth) {
  // Both values used for this pointer are multiples of 32, the size of a FIFO burst.
  write32(0xCC003014, 0x00123460);  // PI FIFO write pointer, 32-bit block
  EXPECT_EQ(read16(0xCC003014), 0x0012);
  EXPECT_EQ(read16(0xCC003016), 0x3460);
  EXPECT_EQ(mem_read8_legacy(cpu(), 0xCC003017), 0x60);
  write16(0xCC003016, 0x5680);
  EXPECT_EQ(read32(0xCC003014), 0x00125680u) << "a half-word store merges into its register";

  write32(0xCC00201C, 0x10ABCDEF);  // VI top-field address, two 16-bit registers
  EXPECT_EQ(read16(0xCC00201C), 0x10AB);
  EXPECT_EQ(read16(0xCC00201E), 0xCDEF);
  // The 64-bit read starts at 0xCC002018, whose two registers are still 0, and takes the address
  // registers as its low word.
  EXPECT_EQ(mem_read64_legacy(cpu(), 0xCC002018), 0x0000'0000'10AB'CDEFull);
  // The low 24 bits count in units of 32 bytes: 0xABCDEF << 5 is 0x1579BDE0.
  EXPECT_EQ(gcn_vi_xfb_address(&machine()->vi), (0xABCDEFu << 5) & 0x1FFFFFFF);
}

TEST_F(BusTest, TheIpcWindowTakesOnlyAlignedWordsAndRingsIos) {
  // Written through the 0xCD view and read back through the physical 0x0D view.
  write32(0xCD000000, 0x10001000);
  EXPECT_EQ(read32(0x0D000000), 0x10001000u);
  EXPECT_EQ(machine()->ipc.pending, 1) << "each register write arms an interrupt evaluation";
  EXPECT_EQ(read16(0xCD000000), 0u) << "narrow reads are unmapped and read as 0";
  EXPECT_EQ(read32(0xCD000010), 0u) << "not a register";

  // Ring the doorbell: the request is queued 6000 cycles ahead and the slice ends before then.
  cpu()->deadline = cpu()->cycles + 15360;
  write32(0xCD000004, 0x1);
  EXPECT_EQ(wii_ios_native_request_deadline(&machine()->ios, cpu()->cycles), kIosRequestDelay);
  // The same write also arms the interrupt evaluation, so the slice may not outlast that delay
  // either.
  EXPECT_LE(cpu()->deadline, cpu()->cycles + kIpcInterruptDelay);
}

TEST_F(BusTest, GpioAndHollywoodRegistersKeepWhatTheGuestWrites) {
  write32(0xCD0000C0, 0x100);
  EXPECT_EQ(machine()->gpio_output, 0x100u);
  // IOS holds a pointer to the machine's word, not a copy, so the two cannot drift apart.
  EXPECT_EQ(*machine()->ios.gpio_output, 0x100u) << "IOS sees the same word";
  write32(0xCD000180, 0xDEADBEEF);
  EXPECT_EQ(read32(0x0D000180), 0xDEADBEEFu);
}

TEST_F(BusTest, DevicesThatAreNotBuiltReadZeroAndAreReportedOnce) {
  ::testing::internal::CaptureStderr();
  write32(0xCD006800, 0x12345678);
  EXPECT_EQ(read32(0xCD006800), 0u);
  EXPECT_EQ(read32(0xCC006404), 0u);
  const std::string reports = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(reports.find("external interface"), std::string::npos) << reports;
  EXPECT_NE(reports.find("serial interface"), std::string::npos) << reports;
  // The external interface was touched twice, by a store and a load. Equal first and last
  // positions prove a single report.
  EXPECT_EQ(reports.find("external interface"), reports.rfind("external interface")) << "once: " << reports;
}

TEST_F(BusTest, DisplayInterruptsFireAtTheirLineUntilTheGuestClearsThem) {
  write32(0xCC003004, kPiCauseVi);
  const u32 line = 10;
  write32(0xCC002030, kViInterruptEnable | (line << kViInterruptLineShift));
  advance_to(kViNtscCyclesPerLine * (line - 1) - 1);
  EXPECT_EQ(read32(0xCC002030) & kViInterruptStatus, 0u) << "line 9 still";
  advance_to(kViNtscCyclesPerLine * (line - 1));
  EXPECT_EQ(read32(0xCC002030) & kViInterruptStatus, kViInterruptStatus);
  EXPECT_EQ(cpu()->external_interrupt, 1);
  // The status bit is cleared by writing it as 0, unlike the DSP's interrupt bits, which are
  // cleared by writing 1. The enable and the line must be written again with it.
  write32(0xCC002030, kViInterruptEnable | (line << kViInterruptLineShift));
  EXPECT_EQ(cpu()->external_interrupt, 0);

  // A field ends every 262.5 lines: after 525 lines, two fields.
  advance_to(kViNtscCyclesPerLine * kViNtscLinesPerFrame);
  EXPECT_EQ(machine()->vi.fields, 2u);
}

}  // namespace
}  // namespace sablon::machine
