/*
 * Drives the IPC register block from both sides with explicit cycle numbers, so interrupt timing
 * is tested without a processor or IOS. Writes change the control bits and may arm a delayed
 * interrupt evaluation. Reads first tick the block to the given cycle, which lets a due evaluation
 * show in the flags. Cycles passed within a test must not run backwards.
 */
#include "ios/ipc.hpp"

#include <gtest/gtest.h>

namespace {

struct Ipc {
  Ipc() { wii_ipc_init(&state); }
  // The preset value keeps a read that stores nothing from passing as zero.
  u32 read(u32 offset, u64 now) {
    wii_ipc_tick(&state, now);
    u32 value = 0xDEADBEEF;
    EXPECT_TRUE(wii_ipc_read(&state, offset, &value));
    return value;
  }
  // A refused write ends only this helper; the calling test runs on.
  void write(u32 offset, u32 value, u64 now) { ASSERT_TRUE(wii_ipc_write(&state, offset, value, now)); }
  WiiIpcState state;
};

TEST(IpcRegisters, ControlRegistersComposeTheirBitsForEachSide) {
  Ipc ipc;
  ipc.write(kIpcPpcControl, 0x11, 0);  // X1 and IY1
  ipc.write(kIpcArmControl, 0x31, 0);  // Y1 and both IX enables
  // Each side sees the other's bits at swapped places: X1 (0x01), Y1 (0x04) and IY1 (0x10) make
  // 0x15 here.
  EXPECT_EQ(ipc.read(kIpcPpcControl, 0), 0x15u);
  EXPECT_EQ(ipc.read(kIpcArmControl, 0), 0x35u);
  // ARM side clears X1 by writing its bit 2; X2 is set from the PPC side's bit 3.
  ipc.write(kIpcPpcControl, 0x08, 0);
  // Writing 0x08 leaves bit 0 clear, which also drops X1, so only X2 remains.
  EXPECT_EQ(ipc.read(kIpcArmControl, 0) & 0x06, 0x02u);
  ipc.write(kIpcArmControl, 0x02, 0);
  EXPECT_EQ(ipc.read(kIpcPpcControl, 0) & 0x09, 0u);
}

TEST(IpcRegisters, AcknowledgeWithInterruptEnableRaisesAtOnceEvenWhenAlreadyClear) {
  Ipc ipc;
  ipc.write(kIpcPpcControl, 0x14, 10);
  EXPECT_EQ(ipc.state.ppc_interrupt_flags, kIpcPpcInterrupt);
  EXPECT_EQ(ipc.state.y_bits, 0);
  EXPECT_EQ(ipc.state.iy_enables, kIpcBit1);
  EXPECT_FALSE(wii_ipc_ready(&ipc.state));
  // Flags clear where ones are written, and a pending PPC flag alone holds off readiness.
  ipc.write(kIpcPpcInterruptFlags, 0xFFFFFFFF, 11);
  EXPECT_EQ(ipc.state.ppc_interrupt_flags, 0u);
  EXPECT_TRUE(wii_ipc_ready(&ipc.state));
}

TEST(IpcRegisters, OneEvaluationPerBurstDueTwelveHundredCyclesAfterItsFirstWrite) {
  Ipc ipc;
  ipc.write(kIpcPpcControl, 0x10, 100);              // IY1
  ipc.write(kIpcArmControl, kArmControlReply, 900);  // Y1: a reply
  // The evaluation stays due at 100 + 1200 = 1300; the write at 900 does not move it to 2100.
  EXPECT_EQ(ipc.read(kIpcPpcInterruptFlags, 1299), 0u);
  EXPECT_EQ(ipc.read(kIpcPpcInterruptFlags, 1300), kIpcPpcInterrupt);
  ipc.write(kIpcPpcInterruptMask, kIpcPpcInterrupt, 1300);
  EXPECT_TRUE(wii_ipc_ppc_interrupt(&ipc.state));
}

TEST(IpcRegisters, AnOverdueEvaluationRunsBeforeTheNextWriteWhichArmsAFreshOne) {
  Ipc ipc;
  ipc.write(kIpcArmInterruptMask, kIpcArmInterrupt, 100);
  ipc.write(kIpcArmControl, 0x10, 100);  // IX1
  ipc.write(kIpcPpcControl, 0x01, 100);  // X1: a request
  ASSERT_TRUE(wii_ipc_write(&ipc.state, kIpcPpcMessage, 0x80001000, 5000));
  // No tick has run since cycle 100, so the write at 5000 itself ran the evaluation due at 1300,
  // then armed 5000 + 1200 = 6200.
  EXPECT_EQ(ipc.state.arm_interrupt_flags, kIpcArmInterrupt);
  EXPECT_TRUE(wii_ipc_arm_interrupt(&ipc.state));
  EXPECT_EQ(ipc.state.due_cycle, 6200u);
  EXPECT_EQ(ipc.read(kIpcPpcMessage, 5000), 0x80001000u);
}

TEST(IpcRegisters, MasksStoreVerbatimAndUnknownOffsetsAreNotHandled) {
  Ipc ipc;
  ipc.write(kIpcPpcInterruptMask, 0x12345678, 0);
  EXPECT_EQ(ipc.read(kIpcPpcInterruptMask, 0), 0x12345678u);
  const WiiIpcState before = ipc.state;
  for (u32 offset : {0x10u, 0x2Cu, 0x40u, 0x02u}) {
    u32 value = 7;
    EXPECT_FALSE(wii_ipc_read(&ipc.state, offset, &value)) << offset;
    EXPECT_FALSE(wii_ipc_write(&ipc.state, offset, 1, 0)) << offset;
  }
  // A refused write must not arm an evaluation either.
  EXPECT_EQ(ipc.state.due_cycle, before.due_cycle);
  EXPECT_EQ(ipc.state.ppc_interrupt_mask, before.ppc_interrupt_mask);
}

TEST(IpcRegisters, NotReadyWhileTheAcknowledgeWaitsForTheGuest) {
  Ipc ipc;
  ipc.write(kIpcArmControl, kArmControlAcknowledge, 0);
  EXPECT_FALSE(wii_ipc_ready(&ipc.state));
  ipc.write(kIpcPpcControl, 0x02, 10);  // clear Y2
  EXPECT_TRUE(wii_ipc_ready(&ipc.state));
}

}  // namespace
