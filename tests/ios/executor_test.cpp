/*
 * Drives the request executor as a guest would: a test writes a request record into guest memory,
 * rings the doorbell with its address and services the machine until the reply lands in the same
 * record. Time is the guest's cycle counter, which the tests set themselves, so expected cycles
 * are exact. Other tests call the request ring and the session and home menu hooks directly.
 */
#include <gtest/gtest.h>

#include "guest_machine.hpp"
#include "ios/router.hpp"

namespace sablon::ios::testing {
namespace {

// The request is rung at cycle 1000, acknowledged 6000 cycles later at 7000 and replied to after
// another 6000, at 13000.
TEST(IosExecutor, AnsweredRequestIsAcknowledgedAndRepliedAtTheConsolesCycles) {
  GuestMachine m;
  m.cpu.cycles = 1000;
  m.put_text(kScratch, "/dev/stm/immediate");
  m.record(kRecord, 1, 0, {kScratch, 0});
  ASSERT_TRUE(m.ring(kRecord));
  const Reply reply = m.await(kRecord, /*interval=*/1);
  EXPECT_EQ(reply.result, 0);
  EXPECT_EQ(reply.acknowledged, 1000u + 6000);
  EXPECT_EQ(reply.replied, 1000u + 12000);
  EXPECT_EQ(m.get32(kRecord), 8u);      // reply marker
  EXPECT_EQ(m.get32(kRecord + 8), 1u);  // the answered command
  EXPECT_EQ(m.ios.replies, 1u);
}

TEST(IosExecutor, RingHoldsSixtyFourRequestsAndRefusesTheNext) {
  GuestMachine m;
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(wii_ios_native_request(&m.ios, kRecord + 32 * i, 10));
  EXPECT_FALSE(wii_ios_native_request(&m.ios, kRecord, 10));
  // The result is the number of cycles left, not a point in time: requests queued at cycle 10 fall
  // due at 6010. Once that is reached the answer stays at 1, never 0.
  EXPECT_EQ(wii_ios_native_request_deadline(&m.ios, 10), 6000u);
  EXPECT_EQ(wii_ios_native_request_deadline(&m.ios, 6010), 1u);
  EXPECT_EQ(wii_ios_native_request_deadline(&m.ios, 99999), 1u);
  EXPECT_FALSE(wii_ios_native_request(&m.ios, kRecord, ~u64{0} - 5999));
  EXPECT_FALSE(wii_ios_native_request(nullptr, kRecord, 0));

  GuestMachine empty;
  // With nothing queued the answer is the largest u64, so it never wins when the nearest deadline
  // is sought.
  EXPECT_EQ(wii_ios_native_request_deadline(&empty.ios, 0), ~u64{0});
}

TEST(IosExecutor, NothingHappensWhileTheGuestHasNotTakenItsReply) {
  GuestMachine m;
  m.put_text(kScratch, "/dev/stm/immediate");
  m.record(kRecord, 1, 0, {kScratch, 0});
  ASSERT_TRUE(m.ring(kRecord));
  m.cpu.cycles += 6000;
  ASSERT_TRUE(m.service());
  EXPECT_EQ(m.ipc.y_bits, kIpcBit2);  // acknowledged, not yet cleared by the guest
  // Far more than the 6000 cycles a reply takes, so only the acknowledgement still standing can
  // hold it back.
  m.cpu.cycles += 60000;
  const u64 replies = m.ios.replies;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(m.service());
  EXPECT_EQ(m.ios.replies, replies);
  // This write is the guest clearing the acknowledgement; the overdue reply then goes out at the
  // next service.
  wii_ipc_write(&m.ipc, kIpcPpcControl, 0x02, m.cpu.cycles);
  ASSERT_TRUE(m.service());
  EXPECT_EQ(m.ios.replies, replies + 1);
}

TEST(IosExecutor, DoorbellWithAnEmptyRingTakesTheMessageRegister) {
  GuestMachine m;
  m.put_text(kScratch, "/dev/stm/immediate");
  m.record(kRecord, 1, 0, {kScratch, 0});
  m.cpu.cycles = 500;
  wii_ipc_write(&m.ipc, kIpcPpcMessage, kRecord, 500);
  wii_ipc_write(&m.ipc, kIpcPpcControl, 1, 500);  // the bus decode did not queue it
  ASSERT_TRUE(m.service());
  EXPECT_EQ(m.ios.request_state, IosRequestState::Taken);
  EXPECT_EQ(m.ios.due_cycle, 6500u);
  EXPECT_EQ(m.await(kRecord).result, 0);
}

TEST(IosExecutor, SessionAndHomeMenuHooksFollowTheirOwner) {
  GuestMachine m;
  GuestMachine other;
  wii_host_session_bind(&m.ios);
  EXPECT_FALSE(wii_host_session_menu_requested(&m.ios));
  // The request names no machine, so it reaches whichever one is bound to the session.
  request_menu_return();
  EXPECT_TRUE(wii_host_session_menu_requested(&m.ios));
  EXPECT_FALSE(wii_host_session_menu_requested(&other.ios));
  EXPECT_FALSE(wii_host_session_menu_requested(nullptr));

  wii_home_menu_mod_bind(&m.ios, true);
  WiiBluetoothInput input;
  input.buttons = 0x9F1F;
  wii_home_menu_mod_filter(&other.ios, &input);
  EXPECT_EQ(input.buttons, 0x9F1F);
  wii_home_menu_mod_filter(&m.ios, &input);
  // Only bit 0x8000 is removed; the other buttons pass through.
  EXPECT_EQ(input.buttons, 0x1F1F);

  wii_ios_native_init(&m.ios);  // re-initialising the owner unbinds both
  EXPECT_FALSE(wii_host_session_menu_requested(&m.ios));
  input.buttons = 0x8000;
  wii_home_menu_mod_filter(&m.ios, &input);
  EXPECT_EQ(input.buttons, 0x8000);
}

TEST(IosExecutor, UnreadableRecordsAndUnknownCommandsEndTheRun) {
  // The first address is not a multiple of 4, the second leaves 16 bytes before main memory ends
  // at 0x81800000, and the third lies outside RAM.
  for (u32 at : {0x80100002u, 0x81800000u - 16, 0x0C000000u}) {
    GuestMachine m;
    EXPECT_TRUE(m.step_fails(at)) << std::hex << at;
  }
  GuestMachine m;
  // The record itself is readable here, so command 9 alone ends the run.
  m.record(kRecord, 9, 0);
  EXPECT_TRUE(m.step_fails());
}

}  // namespace
}  // namespace sablon::ios::testing
