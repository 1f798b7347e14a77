/*
 * Drives the emulated Bluetooth controller through a scripted host and compares its raw replies
 * byte for byte. A test submits HCI commands or ACL packets, runs or polls the controller so that
 * due completions come back, then takes the resulting events off the host's queue. The queue is
 * consumed as it is searched, so events must be checked in the order they were sent. Guest time
 * moves only when the host runs or a test sets the cycle counter, which lets exact due times be
 * checked. Refused requests are recognised by the line they print to stderr, captured around the
 * call.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "guest_stack.hpp"

namespace sablon::testing {
namespace {

using IOS::HLE::BluetoothEmuDevice;

// Address bytes in the order they travel in HCI packets, with the slot as the last byte. Slots 0
// to 3 are remotes, 4 is the extra endpoint, and 0xC0 gives the controller's own address.
Bytes remote_address(u8 slot) { return {0x02, 0x53, 0x42, 0x4C, 0x4E, slot}; }

// Takes the first list by value, so the caller's setup vectors stay unchanged and can be reused in
// later cases.
std::vector<Bytes> cat_inputs(std::vector<Bytes> a, const std::vector<Bytes>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Gives each test a fresh host in direct transport, with one event read and one ACL read already
// pending. Tests that need a controller without pending reads create a second BluetoothHost of
// their own.
class Controller : public ::testing::Test {
 protected:
  Controller() {
    // EXPECT rather than ASSERT, because ASSERT returns from the enclosing function and cannot be
    // used in a constructor.
    EXPECT_NE(host.controller, nullptr);
    EXPECT_TRUE(host.arm_event_read());
    EXPECT_TRUE(host.arm_acl_read());
  }
  BluetoothEmuDevice& device() { return *host.controller; }

  // Attaches the remote of `slot` in pairing mode (so it waits to be found) and connects it.
  void connect(u8 slot) {
    WiiBluetoothInput input;
    input.present = 1;
    input.pairing_request = 1;
    ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, slot, &input));
    // Create Connection takes 13 parameter bytes: the address and seven more, left zero here. The
    // link is only checked after the run below. A failed ASSERT in this helper leaves the helper
    // alone, and the calling test carries on.
    ASSERT_TRUE(host.hci(0x0405, cat({remote_address(slot), Bytes(7, 0)})));
    ASSERT_TRUE(host.run(kSettle));
    ASSERT_TRUE(device().Endpoint(slot).IsConnected());
  }
  // The stderr line of a refused submission, or "" when it was taken.
  std::string refusal(const std::function<bool()>& submit) {
    ::testing::internal::CaptureStderr();
    const bool taken = submit();
    // Ends the capture whether or not the request was taken, since gtest allows only one stderr
    // capture at a time.
    const std::string line = ::testing::internal::GetCapturedStderr();
    return taken ? "" : line;
  }
  // The return block of the next Command Complete for `opcode`.
  Bytes complete(u16 opcode) {
    // Events that do not match are dropped on the way, including completions of other opcodes, so
    // calls must follow the order in which the commands were sent. For 0E 06 01 17 0C 00 00 20 the
    // opcode sits at bytes 3 and 4 and the result is 00 00 20.
    while (auto e = host.next_event(0x0E)) {
      if ((*e)[3] == static_cast<u8>(opcode) && (*e)[4] == opcode >> 8) return Bytes(e->begin() + 5, e->end());
    }
    // No match gives an empty block, the same as a completion without return parameters.
    return {};
  }

  BluetoothHost host;
};

TEST_F(Controller, RefusesMalformedUsbRequests) {
  // Builds the submission but does not run it, so that refusal() can capture its output. The
  // vectors and packet are copied into the closure because these parameters are gone by the time
  // it is called.
  const auto control = [&](std::vector<Bytes> inputs, const Bytes& packet) {
    return [&, inputs, packet] {
      return wii_bluetooth_submit(host.controller, host.prepare(3, 0, inputs, packet, static_cast<u32>(packet.size())));
    };
  };
  const Bytes reset = {0x03, 0x0C, 0x00};
  // The five vectors that come before the flags vector. The last one announces 3 bytes, the size
  // of the reset packet, which is why the case announcing 4 is refused.
  const std::vector<Bytes> setup = {{0x20}, {0x00}, le16(0), le16(0), le16(3)};
  // Endpoint lengths are big-endian, unlike the control fields: {0x00, 0x11} announces 17 bytes
  // for a 16-byte buffer. The duplicate case relies on the read armed by the fixture; laying it
  // out again writes the same record, so the pending read is not altered.
  const struct {
    std::function<bool()> submit;
    const char* line;
  } cases[] = {
      {control(cat_inputs(setup, {{0x01}}), reset), "Bluetooth stopped: Unsupported USB control flags\n"},
      {control({{0x21}, {0x00}, le16(0), le16(0), le16(3)}, reset),
       "Bluetooth stopped: Unsupported USB control setup\n"},
      {control({{0x20}, {0x00}, le16(0), le16(0), le16(4)}, reset),
       "Bluetooth stopped: Unsupported USB control setup\n"},
      {control({{0x20}, {0x00}, le16(0), le16(0)}, reset), "Bluetooth stopped: Malformed USB control vectors\n"},
      {[&] { return wii_bluetooth_submit(host.controller, host.prepare(4, 1, {{0x81}, {0x00, 0x10}}, {}, 16)); },
       "Bluetooth stopped: Unimplemented Bluetooth USB endpoint\n"},
      {[&] { return wii_bluetooth_submit(host.controller, host.prepare(4, 2, {{0x82}, {0x00, 0x10}}, {}, 16)); },
       "Bluetooth stopped: Unimplemented Bluetooth USB endpoint\n"},
      {[&] { return wii_bluetooth_submit(host.controller, host.prepare(4, 2, {{0x81}, {0x00, 0x11}}, {}, 16)); },
       "Bluetooth stopped: Malformed USB endpoint length\n"},
      {[&] { return host.arm_event_read(); }, "Bluetooth stopped: Duplicate Bluetooth event endpoint\n"},
      {[&] {
         // Announced and actual length agree at 7, one byte short of the 4-byte ACL header plus
         // the 4-byte L2CAP header.
         return wii_bluetooth_submit(host.controller, host.prepare(4, 1, {{0x02}, {0x00, 0x07}}, Bytes(7, 0), 7));
       },
       "Bluetooth stopped: Truncated Bluetooth ACL packet\n"},
      {[&] {
         // 0x1100 is handle 0x0100 with the packet boundary bits marking a continuation, where
         // acl() sets 0x2000 for the start of a frame.
         const Bytes packet = cat({le16(0x1100), le16(4), le16(0), le16(1)});
         return wii_bluetooth_submit(host.controller, host.prepare(4, 1, {{0x02}, {0x00, 0x08}}, packet, 8));
       },
       "Bluetooth stopped: Unsupported ACL fragmentation\n"},
      {[&] { return wii_bluetooth_submit(host.controller, 0x20000000); },
       "Bluetooth stopped: Bluetooth buffer is not RAM\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.submit), c.line);
  // Five input vectors (no flags vector) are fine.
  EXPECT_EQ(refusal(control(setup, reset)), "");
}

TEST_F(Controller, HandsOutCompletionsInOrderOnlyWhenDue) {
  const u64 start = host.cpu.cycles;
  // Guest time stands still across both submissions, so everything they complete falls due at the
  // same cycle, start + 6000.
  ASSERT_TRUE(host.hci(0x0C03));  // its Command Complete fills the event read at once
  ASSERT_TRUE(host.hci(0x0C03));
  u32 record = 0;
  s32 result = 0;
  bool ready = true;
  // One cycle before the due time. The poll itself succeeds and merely reports that nothing is
  // ready.
  host.cpu.cycles = start + 5999;
  ASSERT_TRUE(wii_bluetooth_poll(host.controller, &record, &result, &ready));
  EXPECT_FALSE(ready);
  host.cpu.cycles = start + 6000;
  // Three completions fall due together and leave one per poll, oldest first: the event read filled
  // while the first command ran, then that command.
  const std::pair<u32, s32> expected[] = {{BluetoothHost::kRequests + 0x000, 6},
                                          {BluetoothHost::kRequests + 0x200, 3},
                                          {BluetoothHost::kRequests + 0x300, 3}};
  // The first result, 6, is the size of the event 0E 04 01 03 0C 00; the two 3s are the sizes of
  // the command packets. The records at 0x200 and 0x300 are the first two command slots.
  for (const auto& [address, length] : expected) {
    ASSERT_TRUE(wii_bluetooth_poll(host.controller, &record, &result, &ready));
    ASSERT_TRUE(ready);
    EXPECT_EQ(record, address);
    EXPECT_EQ(result, length);
  }
  // There is no fourth completion: polling directly does not re-arm the event read, so the second
  // command's event has no read to fill.
  ASSERT_TRUE(wii_bluetooth_poll(host.controller, &record, &result, &ready));
  EXPECT_FALSE(ready);
}

TEST_F(Controller, ACommandStillRunsWhenTheCompletionQueueIsFullAndThenFails) {
  // 63 commands plus the event read they fill make 64 entries. No time passes, so none of them is
  // handed out in between.
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(host.hci(0x0C18, {0x00, 0x10}));
  EXPECT_EQ(device().PendingCompletions(), 64u);  // the event read's completion included
  ::testing::internal::CaptureStderr();
  // Writes 0x3000 where the earlier commands wrote 0x1000, so reading the value back later shows
  // whether this refused command ran.
  EXPECT_FALSE(host.hci(0x0C18, {0x00, 0x30}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Bluetooth stopped: Bluetooth completion overflow\n");
  // Drains the queue first; otherwise the read command below would meet the same overflow.
  ASSERT_TRUE(host.run(kSettle));
  ASSERT_TRUE(host.hci(0x0C17));
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_EQ(complete(0x0C17), (Bytes{0x00, 0x00, 0x30}));  // the refused command's write took effect
}

TEST_F(Controller, DeadlineIsNeverZeroAndIdleAfterAFullPass) {
  // Without a controller there is nothing to wait for, so the deadline is the largest value.
  EXPECT_EQ(wii_bluetooth_deadline(nullptr, 5), std::numeric_limits<u64>::max());
  BluetoothHost idle;
  idle.cpu.cycles = 10'000'000;
  u32 record = 0;
  s32 result = 0;
  bool ready = false;
  ASSERT_TRUE(wii_bluetooth_poll(idle.controller, &record, &result, &ready));
  // The result is a distance from the given cycle, not an absolute time. Right after a pass it is
  // the whole interval of 3645000 cycles.
  EXPECT_EQ(wii_bluetooth_deadline(idle.controller, idle.cpu.cycles), 3645000u);
  // The next pass is long overdue here, yet the answer is 1. BluetoothHost::run adds the deadline
  // to the cycle counter, so a zero would keep it looping at the same cycle forever.
  EXPECT_EQ(wii_bluetooth_deadline(idle.controller, idle.cpu.cycles + 9'000'000), 1u);
}

TEST_F(Controller, AnEventLongerThanTheReadFailsAndLeavesBothInPlace) {
  BluetoothHost short_read;
  ASSERT_TRUE(short_read.hci(0x1001));  // a 14-byte Command Complete waits in the queue
  // A read that is too short is accepted when submitted. The mismatch only shows when the
  // controller is serviced and tries to place the 14-byte event in 4 bytes.
  ASSERT_TRUE(short_read.arm_event_read(4));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(short_read.run(kSettle));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Bluetooth update stopped: Bluetooth endpoint overflow\n");
  // The failure must not consume either side: the event is still queued and the read is still
  // waiting.
  EXPECT_EQ(short_read.controller->QueuedEvents(), 1u);
  EXPECT_TRUE(short_read.controller->EventReadPending());
}

TEST_F(Controller, ValidatesHostInputAndCreatesRemotesOnlyForPresentSlots) {
  WiiBluetoothInput bad;
  bad.pointer_y = 768;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(wii_bluetooth_set_input_indexed(host.controller, 0, &bad));
  // Clears the bad pointer, so that the second refusal is due to the buttons alone.
  bad = {};
  bad.buttons = 0x0080;
  EXPECT_FALSE(wii_bluetooth_set_input_indexed(host.controller, 0, &bad));
  // The input still holds the bad buttons, but the message is about the index, so the index is
  // judged first.
  EXPECT_FALSE(wii_bluetooth_set_input_indexed(host.controller, 4, &bad));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Bluetooth input: Invalid virtual remote input\nBluetooth input: Invalid virtual remote input\n"
            "Bluetooth input: Invalid virtual Remote index\n");
  WiiBluetoothInput absent;
  absent.pairing_request = 1;
  // A pairing request reaches the endpoint even when no remote is present, and no remote object is
  // created for it.
  ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 1, &absent));
  EXPECT_EQ(device().Remote(1), nullptr);
  EXPECT_TRUE(device().Endpoint(1).IsPairing());
  WiiBluetoothInput present;
  present.present = 1;
  ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 0, &present));
  ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 2, &present));
  // Slot 1 is left empty between them: a remote's index is its slot, not its position among the
  // attached ones.
  EXPECT_EQ(device().Remote(0)->RemoteIndex(), 0);
  EXPECT_EQ(device().Remote(2)->RemoteIndex(), 2);
}

TEST_F(Controller, ValidatesHciCommandsByTheirTable) {
  ASSERT_TRUE(host.hci(0x0C17));
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_EQ(complete(0x0C17), (Bytes{0x00, 0x00, 0x20}));
  // The stored-key case carries 132 bytes, which is 6 entries of 22 (a 6-byte address and a
  // 16-byte key). Its length therefore fits its count, and the count itself is what gets refused.
  const struct {
    u16 opcode;
    Bytes parameters;
    const char* message;
  } cases[] = {
      {0x0C1A, {0x04}, "Unsupported HCI scan mode"},
      {0x0C11, cat({{6}, Bytes(132, 0)}), "Invalid Bluetooth stored-key count"},
      {0x0C05, {0x01, 0x01}, "Unimplemented HCI event filter"},
      {0x0401, {0x33, 0x8B, 0x9E, 0x31, 0x00}, "Unsupported Bluetooth inquiry"},
      {0x0C18, {0x00}, "Wrong HCI parameter length"},
      {0xFC4C, {}, "Unimplemented Bluetooth HCI command"},
      {0x0C45, {0x03}, "Unsupported inquiry mode"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(host.hci(c.opcode, c.parameters));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("Bluetooth stopped: ") + c.message + "\n");
  }
  // Differs from the refused inquiry only in the length byte, 0x30 instead of 0x31.
  EXPECT_TRUE(host.hci(0x0401, {0x33, 0x8B, 0x9E, 0x30, 0x00}));
  EXPECT_THROW(device().Link(0x0105), std::runtime_error);
  connect(3);
  try {
    // The low byte names the connected slot 3, but the handle is 0x0103. A lookup that went by the
    // low byte alone would wrongly succeed here.
    device().Link(0x0003);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unknown Bluetooth connection handle");
  }
}

TEST_F(Controller, AnswersLocalInformationWithItsFixedBlocks) {
  for (u16 opcode : {0x1001, 0x1005, 0x1009}) ASSERT_TRUE(host.hci(opcode));
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_EQ(complete(0x1001), (Bytes{0x00, 0x03, 0x00, 0x00, 0x03, 0x0F, 0x00, 0x00, 0x00}));
  // After the status come the little-endian ACL data length 0x0153 (339), the SCO length 0x40
  // (64), 10 ACL packets and 0 SCO packets.
  EXPECT_EQ(complete(0x1005), (Bytes{0x00, 0x53, 0x01, 0x40, 0x0A, 0x00, 0x00, 0x00}));
  EXPECT_EQ(complete(0x1009), cat({{0x00}, remote_address(0xC0)}));
}

TEST_F(Controller, ReportsTheLowestDiscoverableRemoteToAnInquiry) {
  WiiBluetoothInput pairing;
  pairing.present = 1;
  pairing.pairing_request = 1;
  // Slot 3 is attached before slot 2, so reporting slot 2 shows that the slot number decides and
  // not the order of arrival.
  ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 3, &pairing));
  ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 2, &pairing));
  ASSERT_TRUE(host.hci(0x0401, {0x33, 0x8B, 0x9E, 0x30, 0x00}));
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_EQ(host.next_event(0x0F), (Bytes{0x0F, 0x04, 0x00, 0x01, 0x01, 0x04}));
  EXPECT_EQ(host.next_event(0x02),
            cat({{0x02, 0x0F, 0x01}, remote_address(2), {0x01, 0x00, 0x00, 0x00, 0x04, 0x48, 0x18, 0x38}}));
  // Closes the inquiry with a count of 1 although two remotes are discoverable. Since next_event
  // drops what it passes, these three checks also fix the order of status, result and completion.
  EXPECT_EQ(host.next_event(0x01), (Bytes{0x01, 0x02, 0x00, 0x01}));
}

TEST_F(Controller, CountsCompletedPacketsAndReportsThemOncePerPass) {
  connect(0);
  connect(3);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(host.acl(0x0100, 0x0077, {0x00}));
  ASSERT_TRUE(host.acl(0x0103, 0x0077, {0x00}));
  host.events.clear();
  // Two intervals: the first report carries the counts, and a second pass would show if they were
  // not cleared.
  ASSERT_TRUE(host.run(2 * 3645000ull));
  // Length 0x15 is 1 + 5 * 4: five handles, each followed by its 16-bit count. 0x0100 has 2,
  // 0x0103 has 1, and the idle handles are listed with 0.
  EXPECT_EQ(host.next_event(0x13), (Bytes{0x13, 0x15, 0x05, 0x00, 0x01, 0x02, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02,
                                          0x01, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x04, 0x01, 0x00, 0x00}));
  EXPECT_FALSE(host.next_event(0x13));
}

TEST_F(Controller, ACommandRacingAnUnplugGetsItsUsualAnswerWithStatusTwo) {
  connect(1);
  WiiBluetoothInput gone;
  ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 1, &gone));  // disconnection not yet seen
  host.events.clear();
  ASSERT_TRUE(host.hci(0x0411, le16(0x0101)));
  ASSERT_TRUE(host.hci(0x080D, cat({le16(0x0101), le16(0x0005)})));
  ASSERT_TRUE(host.hci(0x0C36, le16(0x0101)));
  ASSERT_TRUE(host.run(kSettle));
  const auto status = host.next_event(0x0F);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, (Bytes{0x0F, 0x04, 0x02, 0x01, 0x11, 0x04}));
  EXPECT_FALSE(host.next_event(0x17));  // no Link Key Request
  host.events.clear();
  // The search for event 0x17 above emptied the queue, including the answers to these two
  // commands, so they are sent again to check their contents.
  ASSERT_TRUE(host.hci(0x080D, cat({le16(0x0101), le16(0x0005)})));
  ASSERT_TRUE(host.hci(0x0C36, le16(0x0101)));
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_EQ(complete(0x080D), (Bytes{0x02, 0x01, 0x01}));
  EXPECT_EQ(complete(0x0C36), (Bytes{0x02, 0x01, 0x01, 0x00, 0x00}));
  // Handles of no remote slot still refuse.
  ::testing::internal::CaptureStderr();
  // The handle has the usual high byte, but slot 7 does not exist, so the command is refused
  // instead of answered with status 2.
  EXPECT_FALSE(host.hci(0x0411, le16(0x0107)));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Bluetooth stopped: Unsupported Bluetooth operation\n");
}

TEST_F(Controller, EveryLinkCommandRacingAnUnplugAnswersOnceAndChangesNoLinkSetting) {
  connect(1);
  // Both settings get distinct nonzero values, so that any change made while the remote is gone
  // shows up after reconnecting.
  ASSERT_TRUE(host.hci(0x080D, cat({le16(0x0101), le16(0x0004)})));  // sniff allowed
  ASSERT_TRUE(host.hci(0x0C37, cat({le16(0x0101), le16(0x1234)})));
  const WiiBluetoothInput gone;
  ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 1, &gone));
  ASSERT_TRUE(host.run(kSettle));
  const Bytes address = remote_address(1);
  const Bytes cs_prefix = {0x0F, 0x04, 0x02, 0x01};  // Command Status, status 0x02
  const Bytes cc_handle = {0x0E, 0x06, 0x01};        // then opcode, 02, handle
  const Bytes cc_value = {0x0E, 0x08, 0x01};         // then opcode, 02, handle, value 0
  const Bytes cc_address = {0x0E, 0x0A, 0x01};       // then opcode, 02, address
  // A full PIN reply: the address, a length of 6, then the controller's own address as the PIN,
  // padded to the 16-byte field.
  const Bytes pin = cat({address, {6}, {0x02, 0x53, 0x42, 0x4C, 0x4E, 0xC0}, Bytes(10, 0)});
  struct Case {
    u16 opcode;
    Bytes parameters;
    Bytes answer;
  };
  // The setting writes use values other than the stored ones (0x0005 against 0x0004, 0x0BAD
  // against 0x1234), so a write that got through would be visible below.
  const Case cases[] = {
      {0x0411, le16(0x0101), cat({cs_prefix, {0x11, 0x04}})},
      {0x040F, cat({le16(0x0101), le16(0xCC18)}), cat({cs_prefix, {0x0F, 0x04}})},
      {0x0803, cat({le16(0x0101), le16(0x25), le16(0x24), le16(1), le16(0)}), cat({cs_prefix, {0x03, 0x08}})},
      {0x080D, cat({le16(0x0101), le16(0x0005)}), cat({cc_handle, {0x0D, 0x08, 0x02, 0x01, 0x01}})},
      {0x0C37, cat({le16(0x0101), le16(0x0BAD)}), cat({cc_handle, {0x37, 0x0C, 0x02, 0x01, 0x01}})},
      {0x080C, le16(0x0101), cat({cc_value, {0x0C, 0x08, 0x02, 0x01, 0x01, 0x00, 0x00}})},
      {0x0C36, le16(0x0101), cat({cc_value, {0x36, 0x0C, 0x02, 0x01, 0x01, 0x00, 0x00}})},
      {0x040B, cat({address, Bytes(16, 0x5A)}), cat({cc_address, {0x0B, 0x04, 0x02}, address})},
      {0x040C, address, cat({cc_address, {0x0C, 0x04, 0x02}, address})},
      {0x040D, pin, cat({cc_address, {0x0D, 0x04, 0x02}, address})},
      {0x040E, address, cat({cc_address, {0x0E, 0x04, 0x02}, address})},
  };
  for (const Case& c : cases) {
    host.events.clear();
    EXPECT_TRUE(host.hci(c.opcode, c.parameters)) << std::hex << c.opcode;
    ASSERT_TRUE(host.run(kSettle));
    // Compares the whole queue, so a second answer or a stray event fails as well as a wrong one.
    EXPECT_EQ(host.events, std::deque<Bytes>{c.answer}) << std::hex << c.opcode;
  }
  EXPECT_FALSE(device().Endpoint(1).link_key_valid);  // the PIN reply paired nothing
  // Back again, the link is as it was before the unplug: no exchange under way, the old settings.
  connect(1);
  host.events.clear();
  ASSERT_TRUE(host.hci(0x080C, le16(0x0101)));
  ASSERT_TRUE(host.hci(0x0C36, le16(0x0101)));
  ASSERT_TRUE(host.hci(0x0411, le16(0x0101)));
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_EQ(complete(0x080C), (Bytes{0x00, 0x01, 0x01, 0x04, 0x00}));
  EXPECT_EQ(complete(0x0C36), (Bytes{0x00, 0x01, 0x01, 0x34, 0x12}));
  EXPECT_TRUE(host.next_event(0x17));  // a fresh Link Key Request, not an overlapping exchange
}

TEST_F(Controller, AnAclWriteRacingAnUnplugIsDroppedAndCompletes) {
  connect(2);
  WiiBluetoothInput gone;
  ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 2, &gone));
  const int before = host.completions;
  ASSERT_TRUE(host.acl(0x0102, 0x0001, cat({{0x02, 0x01}, le16(4), le16(0x0011), le16(0x0040)})));
  // The dropped packet is not counted, so it will not be reported to the guest as a completed
  // packet of this link.
  EXPECT_EQ(device().CompletedPackets(2), 0u);
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_GT(host.completions, before);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(host.acl(0x0002, 0x0001, {0x00}));  // not a connection handle at all
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Bluetooth stopped: Unknown Bluetooth connection handle\n");
}

TEST_F(Controller, PooledAclDataKeepsItsArrivalOrder) {
  connect(0);
  ASSERT_TRUE(host.run(kSettle));
  host.acl_in.clear();
  // A used read now stays used. This keeps the event read empty after the command below and lets
  // just one pooled frame through at the end.
  host.rearm = false;
  // The event read is pending, so the first frame must wait in the pool...
  ASSERT_TRUE(host.controller->EventReadPending());
  const Bytes first = {0x01, 0x00, 0x40, 0x00, 0xAA};
  const Bytes second = {0x01, 0x00, 0x40, 0x00, 0xBB};
  device().SendACLPacket(IOS::HLE::BdAddress{0x02, 0x53, 0x42, 0x4C, 0x4E, 0x00}, first.data(), 5);
  ASSERT_EQ(device().PooledPackets(), 1u);
  // ...and once an event has used up the event read, a later frame must not overtake it.
  ASSERT_TRUE(host.hci(0x0C17));
  ASSERT_FALSE(host.controller->EventReadPending());
  // With the event read gone and the ACL read still pending, this frame could be delivered
  // straight away. It has to join the pool because the first frame is still waiting there.
  device().SendACLPacket(IOS::HLE::BdAddress{0x02, 0x53, 0x42, 0x4C, 0x4E, 0x00}, second.data(), 5);
  EXPECT_EQ(device().PooledPackets(), 2u);
  ASSERT_TRUE(host.run(kSettle));
  ASSERT_FALSE(host.acl_in.empty());
  // The single ACL read must hold the older frame, recognised by its last byte.
  EXPECT_EQ(host.acl_in.front().back(), 0xAA);
}

TEST_F(Controller, ALinkLostMidAuthenticationStartsTheNextOneAfresh) {
  // The guest ends the link, or the remote goes away and ends it itself.
  const std::function<bool()> ways_to_end[] = {
      [&] { return host.hci(0x0406, cat({le16(0x0100), {0x13}})); },
      [&] {
        const WiiBluetoothInput gone;
        return wii_bluetooth_set_input_indexed(host.controller, 0, &gone);
      },
  };
  for (const auto& end_link : ways_to_end) {
    connect(0);
    // Leaves the exchange open on purpose: the Link Key Request this causes is not answered before
    // the link ends.
    ASSERT_TRUE(host.hci(0x0411, le16(0x0100)));
    ASSERT_TRUE(host.run(kSettle));
    ASSERT_TRUE(end_link());
    ASSERT_TRUE(host.run(kSettle));
    // For the second way this also plugs the remote back in. State left over from the old exchange
    // would make the next authentication request overlap it.
    connect(0);
    host.events.clear();
    EXPECT_TRUE(host.hci(0x0411, le16(0x0100)));
    ASSERT_TRUE(host.run(kSettle));
    EXPECT_TRUE(host.next_event(0x17));
    // Finish the exchange (no key, then no PIN) for the next round.
    ASSERT_TRUE(host.hci(0x040C, remote_address(0)));
    ASSERT_TRUE(host.hci(0x040E, remote_address(0)));
    ASSERT_TRUE(host.run(kSettle));
  }
}

TEST_F(Controller, SniffModePacesReportsAndLinkSettingsSurviveADisconnect) {
  connect(0);
  // Allows sniff mode in the link policy, so that the refusal below comes from the interval and
  // not from the policy.
  ASSERT_TRUE(host.hci(0x080D, cat({le16(0x0100), le16(0x0004)})));
  ::testing::internal::CaptureStderr();
  // Maximum and minimum are both 0x25. Bluetooth sniff intervals are even slot counts, and this
  // range has none; the next request spans 0x24 to 0x25 and gets 0x24.
  EXPECT_FALSE(host.hci(0x0803, cat({le16(0x0100), le16(0x25), le16(0x25), le16(1), le16(0)})));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Bluetooth stopped: Invalid Bluetooth sniff interval\n");
  ASSERT_TRUE(host.hci(0x0803, cat({le16(0x0100), le16(0x25), le16(0x24), le16(1), le16(0)})));
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_EQ(host.next_event(0x14), (Bytes{0x14, 0x06, 0x00, 0x00, 0x01, 0x02, 0x24, 0x00}));
  ASSERT_TRUE(host.hci(0x0406, cat({le16(0x0100), {0x13}})));
  connect(0);
  ASSERT_TRUE(host.hci(0x080C, le16(0x0100)));
  ASSERT_TRUE(host.run(kSettle));
  // Policy 0x0004, set on the first connection, is still there on the second.
  EXPECT_EQ(complete(0x080C), (Bytes{0x00, 0x00, 0x01, 0x04, 0x00}));
}

TEST_F(Controller, StoredLinkKeysAreWrittenReadAndDeleted) {
  const Bytes key0(16, 0x11), key1(16, 0x22);
  ::testing::internal::CaptureStderr();
  // The same address appears twice. The command is refused as a whole, so even its first key is
  // not stored.
  EXPECT_FALSE(host.hci(0x0C11, cat({{2}, remote_address(0), key0, remote_address(0), key1})));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Bluetooth stopped: Unsupported Bluetooth stored-key address\n");
  EXPECT_TRUE(device().StoredLinkKeys().empty());
  // Written as slot 1 then slot 0, but read back in address order.
  ASSERT_TRUE(host.hci(0x0C11, cat({{2}, remote_address(1), key1, remote_address(0), key0})));
  // The trailing 1 asks for all keys, whatever the address. The next command asks for one address
  // only, which has no key, and reports 0 keys read.
  ASSERT_TRUE(host.hci(0x0C0D, cat({remote_address(0), {1}})));
  ASSERT_TRUE(host.hci(0x0C0D, cat({remote_address(3), {0}})));
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_EQ(complete(0x0C11), (Bytes{0x00, 0x02}));
  // Length 0x2D is 1 + 2 * 22. The keys must arrive before the Command Complete that counts them,
  // otherwise the next check would already have lost it.
  EXPECT_EQ(host.next_event(0x15), cat({{0x15, 0x2D, 0x02}, remote_address(0), key0, remote_address(1), key1}));
  EXPECT_EQ(complete(0x0C0D), (Bytes{0x00, 0xFF, 0x00, 0x02, 0x00}));
  EXPECT_EQ(complete(0x0C0D), (Bytes{0x00, 0xFF, 0x00, 0x00, 0x00}));
  // Deletes all keys despite naming one address. The repeat finds none left and reports 0 deleted.
  ASSERT_TRUE(host.hci(0x0C12, cat({remote_address(0), {1}})));
  ASSERT_TRUE(host.hci(0x0C12, cat({remote_address(0), {1}})));
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_EQ(complete(0x0C12), (Bytes{0x00, 0x02, 0x00}));
  EXPECT_EQ(complete(0x0C12), (Bytes{0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace sablon::testing

namespace sablon::testing {
namespace {

TEST_F(Controller, FourRemotesLinkedOneAfterAnotherAllReport) {
  for (u8 slot = 0; slot < 4; ++slot) {
    connect(slot);
    const u16 handle = static_cast<u16>(0x0100 + slot);
    // The guest's interrupt channel 0x41 is the endpoint's 0x40; both sides configure it.
    ASSERT_TRUE(host.acl(handle, 1, cat({{0x02, 0x01}, le16(4), le16(0x0013), le16(0x0041)})));
    ASSERT_TRUE(host.acl(handle, 1, cat({{0x04, 0x02}, le16(4), le16(0x0040), le16(0)})));
    // Gives the endpoint time to answer and to send its own configuration request before the
    // response below is submitted.
    ASSERT_TRUE(host.run(4 * 3645000ull));
    ASSERT_TRUE(host.acl(handle, 1, cat({{0x05, 0x04}, le16(6), le16(0x0040), le16(0), le16(0)})));
    // A HID output report: 0x12 selects the reporting mode, 0x04 asks for continuous reports and
    // 0x31 is the report wanted. Without the continuous bit an idle remote would report only on
    // changes.
    ASSERT_TRUE(host.acl(handle, 0x40, {0xA2, 0x12, 0x04, 0x31}));
    ASSERT_TRUE(host.run(100000));
  }
  // The remotes linked first have been reporting while the others were set up, so counting starts
  // once all four are running.
  host.acl_in.clear();
  ASSERT_TRUE(host.run(20 * 3645000ull));
  std::array<int, 4> reports{};
  for (const Bytes& packet : host.acl_in) {
    const auto frame = parse_acl(packet);
    // Byte 0 of the payload is the HID header and byte 1 the report number, hence the size check
    // before reading it.
    if (frame && frame->channel == 0x41 && frame->payload.size() > 1 && frame->payload[1] == 0x31) {
      ++reports[frame->handle - 0x0100];
    }
  }
  // 20 intervals should give about 20 reports; two are allowed to be missing at the edges of the
  // window.
  for (u8 slot = 0; slot < 4; ++slot) EXPECT_GE(reports[slot], 18) << int{slot};  // one every 5 ms each
}

}  // namespace
}  // namespace sablon::testing

namespace sablon::testing {
namespace {

TEST_F(Controller, LaysOutConnectionAndRemoteInformationEvents) {
  host.events.clear();
  connect(1);
  EXPECT_EQ(host.next_event(0x0F), (Bytes{0x0F, 0x04, 0x00, 0x01, 0x05, 0x04}));
  EXPECT_EQ(host.next_event(0x03), cat({{0x03, 0x0B, 0x00, 0x01, 0x01}, remote_address(1), {0x01, 0x00}}));
  // Only slot 1 is connected, yet the queries for handles 0x0102 and 0x0100 are expected to
  // succeed too. The checks below follow the order of submission because each one discards earlier
  // events.
  ASSERT_TRUE(host.hci(0x041F, le16(0x0102)));
  ASSERT_TRUE(host.hci(0x041D, le16(0x0100)));
  ASSERT_TRUE(host.hci(0x041B, le16(0x0101)));
  ASSERT_TRUE(host.hci(0x0419, cat({remote_address(4), Bytes(4, 0)})));
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_EQ(host.next_event(0x1C), (Bytes{0x1C, 0x05, 0x00, 0x02, 0x01, 0x18, 0x38}));
  EXPECT_EQ(host.next_event(0x0C), (Bytes{0x0C, 0x08, 0x00, 0x00, 0x01, 0x02, 0x0F, 0x00, 0x29, 0x02}));
  EXPECT_EQ(host.next_event(0x0B),
            (Bytes{0x0B, 0x0B, 0x00, 0x01, 0x01, 0xBC, 0x02, 0x04, 0x38, 0x08, 0x00, 0x00, 0x00}));
  const auto name = host.next_event(0x07);
  ASSERT_TRUE(name);
  // 2 header bytes, a status, a 6-byte address and the 248-byte name field, so the name starts at
  // byte 9 and is padded with zeros.
  ASSERT_EQ(name->size(), 257u);
  const std::string wbc = "Nintendo RVL-WBC-01";
  EXPECT_EQ(std::string(name->begin() + 9, name->begin() + 9 + static_cast<long>(wbc.size())), wbc);
  EXPECT_TRUE(std::all_of(name->begin() + 9 + static_cast<long>(wbc.size()), name->end(), [](u8 b) { return b == 0; }));
}

TEST_F(Controller, TheSpareLookupsCountersAndBuildersWork) {
  EXPECT_EQ(device().AccessWiimoteByIndex(4), &device().Endpoint(4));
  EXPECT_EQ(device().AccessWiimoteByIndex(5), nullptr);
  // Only the low byte selects the slot, so 0x0203 gives 3 although its high byte is not that of a
  // connection handle.
  EXPECT_EQ(BluetoothEmuDevice::GetWiimoteNumberFromConnectionHandle(0x0203), 3u);
  device().IncDataPacket(0x0102);
  device().IncDataPacket(0x0002);  // only the low byte counts
  EXPECT_EQ(device().CompletedPackets(2), 2u);
  EXPECT_THROW(device().IncDataPacket(0x0105), std::runtime_error);

  const Bytes key0(16, 0xA0), key1(16, 0xB1);
  std::copy(key0.begin(), key0.end(), device().Endpoint(0).link_key.begin());
  std::copy(key1.begin(), key1.end(), device().Endpoint(1).link_key.begin());
  host.events.clear();
  // The argument is a count, not a slot: 2 sends the keys of endpoints 0 and 1 in one event.
  EXPECT_TRUE(device().SendEventLinkKeyNotification(2));
  EXPECT_TRUE(device().SendEventInquiryComplete(3));
  ASSERT_TRUE(host.run(kSettle));
  EXPECT_EQ(host.next_event(0x15), cat({{0x15, 0x2D, 0x02}, remote_address(0), key0, remote_address(1), key1}));
  EXPECT_EQ(host.next_event(0x01), (Bytes{0x01, 0x02, 0x00, 0x03}));
}

TEST_F(Controller, CloseDropsTransfersButKeepsRemotesAndKeys) {
  connect(0);
  ASSERT_TRUE(host.hci(0x0C11, cat({{1}, remote_address(0), Bytes(16, 7)})));
  ASSERT_TRUE(host.hci(0x0C17));  // its events wait: the event read was just used
  wii_bluetooth_close(host.controller);
  // Closing drops both pending reads and the queued events, so after a close the guest has to
  // submit its reads again before it can receive anything.
  EXPECT_FALSE(device().EventReadPending());
  EXPECT_FALSE(device().AclReadPending());
  EXPECT_EQ(device().QueuedEvents(), 0u);
  EXPECT_EQ(device().ScanEnable(), 0);
  // The attached remote and the stored key outlive the close, so a later open need not pair again.
  EXPECT_TRUE(device().Endpoint(0).IsSourceValid());
  EXPECT_EQ(device().StoredLinkKeys().size(), 1u);
  EXPECT_GT(device().PendingCompletions(), 0u);  // already queued completions are still handed out
}

}  // namespace
}  // namespace sablon::testing
