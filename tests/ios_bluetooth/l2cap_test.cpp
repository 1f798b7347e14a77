/*
 * Feeds raw L2CAP frames to a WiimoteDevice and compares what it sends back, byte for byte, with
 * frames built by small helpers. The fixture joins three objects: a fake host that records
 * outgoing frames, the device under test, and a remote that acts as the source of input. Traffic
 * enters through ExecuteL2capCmd, while work the device starts by itself, such as asking for a
 * link or configuring a channel, waits for a call to Update. The order of calls therefore matters:
 * a source comes first, then a link, then channels, then configuration, then reports. Tests read
 * the newest recorded frame, so a stray extra frame makes them fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "ios/bluetooth/native_remote.hpp"
#include "ios/bluetooth/wiimote_device.hpp"

namespace IOS::HLE {
namespace {

using Bytes = std::vector<u8>;

// Stands in for the controller side. It keeps a copy of what the device sends, counts connect and
// disconnect calls, and lets a test choose through page_scan whether a connection attempt
// succeeds.
struct FakeHost final : WiimoteHost {
  virtual ~FakeHost() = default;
  void SendACLPacket(const BdAddress& address, const u8* frame, u32 size) override {
    // The fixture passes an address ending in 0 and, separately, the number 2; frames are expected
    // to leave with 2 in the last address byte.
    EXPECT_EQ(address[5], 2);
    // Copied, because the tests look at the bytes after the call has returned.
    frames.emplace_back(frame, frame + size);
  }
  bool RemoteConnect(WiimoteDevice&) override {
    ++connects;
    return page_scan;
  }
  bool RemoteDisconnect(const BdAddress&) override {
    ++disconnects;
    return true;
  }
  const u32* ConfigurationWord() const override { return &gpio; }

  // Oldest first, and never emptied by the host itself; a test that counts frames from some point
  // on clears it first.
  std::vector<Bytes> frames;
  bool page_scan = true;
  int connects = 0;
  int disconnects = 0;
  u32 gpio = 0x100;
};

// Low byte first, as L2CAP fields are sent: 0x1234 becomes 34 12. The SDP payloads further down
// are big-endian and so are written out by hand.
Bytes le(u16 v) { return {static_cast<u8>(v), static_cast<u8>(v >> 8)}; }

// An L2CAP frame on `channel` holding `payload`.
Bytes frame(u16 channel, const Bytes& payload) {
  // The length field counts the payload alone, not the four header bytes, so a 23-byte payload
  // makes a 27-byte frame.
  Bytes out = le(static_cast<u16>(payload.size()));
  const Bytes c = le(channel);
  out.insert(out.end(), c.begin(), c.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A signalling command.
Bytes command(u8 code, u8 id, const Bytes& data) {
  // Code, identifier, a 16-bit data length, then the data. The answer must repeat the identifier,
  // which is why the expected replies below reuse the number of the request.
  Bytes out = {code, id};
  const Bytes l = le(static_cast<u16>(data.size()));
  out.insert(out.end(), l.begin(), l.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each test gets a fresh device with no source and no link, so it must first call link_guest_side
// or go through the device's own link request.
class Endpoint : public ::testing::Test {
 protected:
  Endpoint() : device(&host, {0x00, 0x17, 0xAB, 0x5C, 0x9E, 0x00}, 2) {}

  // Passes the true byte count whatever the length field inside says, which lets tests send frames
  // whose header disagrees with their size.
  void send(const Bytes& f) { device.ExecuteL2capCmd(f.data(), static_cast<u32>(f.size())); }
  void signal(const Bytes& payload) { send(frame(0x0001, payload)); }
  // Gives the text of a std::runtime_error thrown while the frame is handled. Other exception
  // types are not caught and fail the test.
  std::string failure(const Bytes& f) {
    try {
      send(f);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  }
  // The guest opens a channel; returns our local id.
  u16 open(u16 psm, u16 guest_cid) {
    // Connection request: the protocol number, then the channel id on the guest's side.
    signal(command(0x02, 9, cat({le(psm), le(guest_cid)})));
    const Bytes response = host.frames.back();
    // Four bytes of frame header and four of command header come before the data, so the device's
    // channel id sits at 8 and 9: 40 00 gives 0x0040.
    return static_cast<u16>(response[8] | response[9] << 8);
  }
  // Pairing is set before the source because outside pairing mode SetSource makes the device
  // request a link itself. Here the link must come from the guest's request.
  void link_guest_side() {
    device.SetPairing(true);
    device.SetSource(&remote);
    ASSERT_TRUE(device.EventConnectionRequest());
  }

  // Declared before device, which is given its address, so that it is built first and destroyed
  // last.
  FakeHost host;
  WiimoteDevice device;
  WiimoteCommon::NativeRemote remote;
};

TEST_F(Endpoint, AllocatesTheLowestFreeChannelId) {
  link_guest_side();
  EXPECT_EQ(open(0x0001, 0x50), 0x0040);
  EXPECT_EQ(open(0x0011, 0x51), 0x0041);
  // A disconnection request names the device's id first, then the guest's. It frees 0x0040 while
  // 0x0041 stays open, so the next channel must fill the gap rather than take 0x0042.
  signal(command(0x06, 3, cat({le(0x0040), le(0x50)})));
  EXPECT_EQ(host.frames.back(), frame(1, command(0x07, 3, cat({le(0x0040), le(0x50)}))));
  EXPECT_EQ(open(0x0013, 0x52), 0x0040);
}

TEST_F(Endpoint, RefusesASecondChannelForAnOpenProtocol) {
  link_guest_side();
  open(0x0011, 0x50);
  signal(command(0x02, 7, cat({le(0x0011), le(0x60)})));
  // The refusal carries channel id 0, the guest's own id, result 4 and status 0. The first channel
  // stays as it was.
  EXPECT_EQ(host.frames.back(), frame(1, command(0x03, 7, cat({le(0), le(0x60), le(4), le(0)}))));
  EXPECT_EQ(device.Channels().size(), 1u);
}

// A channel is complete once each side has configured it, so the test finishes the guest's half
// first and checks that this alone is not enough.
TEST_F(Endpoint, AnswersConfigurationAndCompletesAChannelBothWays) {
  link_guest_side();
  const u16 cid = open(0x0013, 0x55);
  // Flags 0 and no options: the device then falls back on 672, the L2CAP default MTU.
  signal(command(0x04, 4, cat({le(cid), le(0)})));
  EXPECT_EQ(host.frames.back(), frame(1, command(0x05, 4, cat({le(0x55), le(0), le(0)}))));
  EXPECT_EQ(device.Channels().at(cid).remote_mtu, 672);
  EXPECT_FALSE(device.Channels().at(cid).IsComplete());

  // Two options, each a type, a length and a value: MTU 185, then type 2 with 0x1234. Both must
  // come back unchanged in the response.
  const Bytes options = {0x01, 0x02, 185, 0x00, 0x02, 0x02, 0x34, 0x12};
  signal(command(0x04, 5, cat({le(cid), le(0), options})));
  EXPECT_EQ(host.frames.back(), frame(1, command(0x05, 5, cat({le(0x55), le(0), le(0), options}))));
  EXPECT_EQ(device.Channels().at(cid).remote_mtu, 185);

  device.Update();  // our own configuration request, MTU 185
  EXPECT_EQ(host.frames.back(), frame(1, command(0x04, 4, cat({le(0x55), le(0), {0x01, 0x02, 185, 0x00}}))));
  // The guest's success response to our request settles the second half.
  signal(command(0x05, 4, cat({le(cid), le(0), le(0)})));
  EXPECT_TRUE(device.Channels().at(cid).IsComplete());
}

TEST_F(Endpoint, RefusesMalformedSignalling) {
  link_guest_side();
  const u16 cid = open(0x0011, 0x50);
  // Each entry breaks one rule. For instance, a header announces 5 bytes where 1 follows, a
  // command announces 8 where 1 follows, and an MTU option has a length that fits the data but is
  // 1 instead of 2. The entry for 0x77 is otherwise well formed, so the missing channel alone is
  // at fault.
  const struct {
    Bytes frame;
    const char* message;
  } cases[] = {
      {{0x01, 0x00}, "Truncated L2CAP packet"},
      {{0x05, 0x00, 0x01, 0x00, 0x00}, "Invalid L2CAP packet length"},
      {frame(1, {0x02, 1, 0x08, 0x00, 0x01}), "Truncated L2CAP command"},
      {frame(1, command(0x03, 1, Bytes(6))), "Short L2CAP signal"},
      {frame(1, command(0x04, 1, Bytes(3))), "Short L2CAP signal"},
      {frame(1, command(0x04, 1, cat({le(cid), le(1)}))), "Bluetooth assertion: command_config_req->flags == 0x00"},
      {frame(1, command(0x04, 1, cat({le(0x77), le(0)}))),
       "Bluetooth assertion: DoesChannelExist(command_config_req->dcid)"},
      {frame(1, command(0x04, 1, cat({le(cid), le(0), {0x01}}))), "Truncated L2CAP option"},
      {frame(1, command(0x04, 1, cat({le(cid), le(0), {0x01, 0x05, 0x00}}))), "Invalid L2CAP option length"},
      {frame(1, command(0x04, 1, cat({le(cid), le(0), {0x01, 0x01, 0x00}}))),
       "Bluetooth assertion: options->length == L2CAP_OPT_MTU_SIZE"},
      {frame(1, command(0x04, 1, cat({le(cid), le(0), {0x03, 0x00}}))), "Bluetooth assertion: 0"},
      {frame(1, command(0x05, 1, cat({le(cid), le(0), le(1)}))), "Bluetooth assertion: rsp->result == L2CAP_SUCCESS"},
      {frame(1, command(0x06, 1, cat({le(0x99), le(0)}))),
       "Bluetooth assertion: DoesChannelExist(command_disconnection_req->dcid)"},
      {frame(1, cat({command(0x01, 1, Bytes(4)), {0x00, 0x00}})), "Truncated L2CAP signal header"},
      {frame(cid, {}), "Truncated HID packet"},
  };
  // The entries share one device, so a refused frame must leave the link and the channel usable;
  // the last entry gets its message only while cid is still open.
  for (const auto& c : cases) EXPECT_EQ(failure(c.frame), c.message) << c.message;
  // The stray byte after code 0x08 raises nothing, unlike the two stray bytes after code 0x01 in
  // the table.
  EXPECT_EQ(failure(frame(1, cat({command(0x08, 1, Bytes(4)), {0x00}}))), "");  // unknown code: payload dropped
  // A command reject carries a two-byte reason; it and short unknown commands are passed over, not refused.
  for (const u8 code : {0x00, 0x01, 0x07, 0x08}) {
    EXPECT_EQ(failure(frame(1, command(code, 1, le(0)))), "") << int(code);
    EXPECT_EQ(failure(frame(1, command(code, 1, {}))), "") << int(code);
  }
  // Both requests need four bytes of data and get two.
  EXPECT_EQ(failure(frame(1, command(0x02, 1, le(0x0011)))), "Short L2CAP signal");
  EXPECT_EQ(failure(frame(1, command(0x06, 1, le(cid)))), "Short L2CAP signal");
  EXPECT_EQ(failure(frame(0x0099, {0xA2, 0x11})), "");  // no such channel
}

// Plays the guest's part while the device leads: it asks for the link, opens and configures the
// control channel (0x11), then does the same for the interrupt channel (0x13). Each Update moves
// it on, so leaving one out stalls the sequence.
TEST_F(Endpoint, OpensTheHidChannelsItselfAfterTheGuestAcceptsItsLink) {
  device.SetSource(&remote);
  EXPECT_EQ(device.GetBasebandState(), WiimoteDevice::BasebandState::LinkRequested);
  device.Update();
  // The host has taken the request, but the state goes back to Unlinked until the guest accepts.
  EXPECT_EQ(host.connects, 1);
  EXPECT_EQ(device.GetBasebandState(), WiimoteDevice::BasebandState::Unlinked);
  ASSERT_TRUE(device.EventConnectionAccept());
  device.Update();
  EXPECT_EQ(host.frames.back(), frame(1, command(0x02, 2, cat({le(0x0011), le(0x0040)}))));
  // The guest's id 0x70, our id 0x40, result 0 for success, status 0.
  signal(command(0x03, 2, cat({le(0x70), le(0x40), le(0), le(0)})));
  device.Update();  // configures control
  // Control must be configured in both directions before the device asks for the interrupt
  // channel.
  signal(command(0x04, 8, cat({le(0x40), le(0)})));
  signal(command(0x05, 4, cat({le(0x40), le(0), le(0)})));
  device.Update();
  EXPECT_EQ(host.frames.back(), frame(1, command(0x02, 2, cat({le(0x0013), le(0x0041)}))));
  signal(command(0x03, 2, cat({le(0x71), le(0x41), le(0), le(0)})));
  device.Update();
  // An MTU of 27 is the smallest that lets a full 22-byte report through, as a later test shows.
  signal(command(0x04, 9, cat({le(0x41), le(0), {0x01, 0x02, 27, 0x00}})));
  signal(command(0x05, 4, cat({le(0x41), le(0), le(0)})));
  device.Update();

  WiimoteEmu::DesiredWiimoteState state;
  ASSERT_EQ(device.PrepareInput(&state), WiimoteDevice::NextUpdateInputCall::SendReports);
  host.frames.clear();
  device.UpdateInput(WiimoteDevice::NextUpdateInputCall::SendReports, state);
  ASSERT_EQ(host.frames.size(), 1u);
  // Addressed to 0x71, the guest's id for the interrupt channel. A report goes out although no
  // button changed, because the mode report is pending after linking.
  EXPECT_EQ(host.frames[0], frame(0x71, {0xA1, 0x30, 0x00, 0x00}));
}

TEST_F(Endpoint, AGuestRefusalOfItsChannelDropsTheLink) {
  device.SetSource(&remote);
  device.Update();
  ASSERT_TRUE(device.EventConnectionAccept());
  device.Update();
  // Result 1 means the guest is still deciding, so the link must survive it; result 2 is a real
  // refusal.
  signal(command(0x03, 2, cat({le(0), le(0x40), le(1), le(0)})));  // pending: nothing
  EXPECT_TRUE(device.IsConnected());
  signal(command(0x03, 2, cat({le(0), le(0x40), le(2), le(0)})));
  EXPECT_FALSE(device.IsConnected());
  EXPECT_TRUE(device.Channels().empty());
  EXPECT_EQ(host.disconnects, 1);
}

// The limit is held against the whole frame: 4 header bytes, the 0xA1 byte and 22 report bytes
// make 27. An MTU of 26 is refused although the payload alone is only 23.
TEST_F(Endpoint, ReportsMustFitTheInterruptChannelsMtu) {
  link_guest_side();
  const u16 cid = open(0x0013, 0x58);
  signal(command(0x04, 1, cat({le(cid), le(0), {0x01, 0x02, 26, 0x00}})));
  const Bytes report(22, 0x37);
  EXPECT_THROW(device.InterruptDataInputCallback(0xA1, report.data(), 22), std::runtime_error);
  // A new configuration request on an open channel replaces the earlier MTU.
  signal(command(0x04, 1, cat({le(cid), le(0), {0x01, 0x02, 27, 0x00}})));
  host.frames.clear();
  device.InterruptDataInputCallback(0xA1, report.data(), 22);
  ASSERT_EQ(host.frames.size(), 1u);
  EXPECT_EQ(host.frames[0].size(), 27u);
}

// The wake-up timer counts PrepareInput calls. With the button held from the start, 199 calls ask
// for nothing and the 200th asks for a wake.
TEST_F(Endpoint, ButtonsWakeAnUnlinkedRemoteOnlyOutsidePairingAndAfterTheTimer) {
  device.SetSource(&remote);
  device.Update();  // request handed to the guest; Unlinked with a fresh timer
  WiiBluetoothInput pressed;
  pressed.buttons = 0x0008;
  remote.SetHostInput(pressed);
  WiimoteEmu::DesiredWiimoteState state;
  for (int i = 0; i < 199; ++i) ASSERT_EQ(device.PrepareInput(&state), WiimoteDevice::NextUpdateInputCall::NoCall) << i;
  ASSERT_EQ(device.PrepareInput(&state), WiimoteDevice::NextUpdateInputCall::ButtonWake);
  EXPECT_EQ(state.buttons, 0x0008);
  device.SetPairing(true);
  // The wake is carried out in UpdateInput, which checks pairing mode again, so a wake decided
  // earlier can still come to nothing.
  device.UpdateInput(WiimoteDevice::NextUpdateInputCall::ButtonWake, state);
  EXPECT_EQ(device.GetBasebandState(), WiimoteDevice::BasebandState::Unlinked);
  device.SetPairing(false);  // clearing the flag requests nothing by itself
  EXPECT_EQ(device.GetBasebandState(), WiimoteDevice::BasebandState::Unlinked);
  device.UpdateInput(WiimoteDevice::NextUpdateInputCall::ButtonWake, state);
  EXPECT_EQ(device.GetBasebandState(), WiimoteDevice::BasebandState::LinkRequested);
  device.SetPairing(true);  // withdraws the request
  EXPECT_EQ(device.GetBasebandState(), WiimoteDevice::BasebandState::Unlinked);
}

// A source that only counts the link events it is told about.
struct CountingRemote final : WiimoteCommon::HIDWiimote {
  void EventLinked() override { ++linked; }
  void EventUnlinked() override { ++unlinked; }
  void PrepareInput(WiimoteEmu::DesiredWiimoteState*, SensorBarState) override {}
  void Update(const WiimoteEmu::DesiredWiimoteState&) override {}
  void InterruptDataOutput(const u8*, u32) override {}
  u16 GetCurrentlyPressedButtons() override { return 0; }
  int linked = 0;
  int unlinked = 0;
};

// Calls the link controls directly and counts what the source hears. Events follow a change
// between linked and not linked, not the number of calls.
TEST_F(Endpoint, TheSpareLinkControlsFollowTheirTable) {
  using State = WiimoteDevice::BasebandState;
  CountingRemote source;
  device.SetPairing(true);
  device.SetSource(&source);  // in pairing mode the remote does not ask for a link itself
  EXPECT_EQ(device.GetBasebandState(), State::Unlinked);
  EXPECT_TRUE(device.IsPageScanEnabled());
  // An explicit activation requests a link even in pairing mode.
  device.Activate(true);
  EXPECT_EQ(device.GetBasebandState(), State::LinkRequested);
  device.SetBasebandState(State::Linked);
  EXPECT_EQ(source.linked, 1);
  EXPECT_FALSE(device.IsPageScanEnabled());

  // Asking for a channel sends one connection request; asking again while it is open sends nothing.
  EXPECT_FALSE(device.LinkChannel(0x0011));
  EXPECT_EQ(host.frames.back(), frame(0x0001, command(0x02, 0x02, cat({le(0x0011), le(0x0040)}))));
  EXPECT_FALSE(device.LinkChannel(0x0011));
  // The second call is silent although the guest has not answered the first; the channel's
  // existence is enough.
  EXPECT_EQ(host.frames.size(), 1u);

  // The state alone changes: the channel stays, the source hears of the link going and coming.
  device.SetBasebandState(State::Unlinked);
  EXPECT_EQ(source.unlinked, 1);
  EXPECT_EQ(device.Channels().size(), 1u);
  device.SetBasebandState(State::Linked);
  EXPECT_EQ(source.linked, 2);
  device.SetBasebandState(State::Linked);  // no change of link, no event
  EXPECT_EQ(source.linked, 2);

  // Switching the remote off drops the link and tells the controller.
  device.Activate(false);
  EXPECT_EQ(device.GetBasebandState(), State::Unlinked);
  EXPECT_EQ(source.unlinked, 2);
  // Unlike the bare state change above, Activate(false) also removes the channels and calls the
  // host.
  EXPECT_TRUE(device.Channels().empty());
  EXPECT_EQ(host.disconnects, 1);
  device.Activate(false);  // not linked: nothing more
  EXPECT_EQ(host.disconnects, 1);
}

TEST_F(Endpoint, KeepsTheDeviceIdRecordInOneFragmentThatNoRequestReaches) {
  u32 size = 0;
  const u8* fragment = GetAttribPacket(0x00010001, 0, size);
  ASSERT_NE(fragment, nullptr);
  // 2 bytes of parameter length, 2 of attribute count, 93 of attributes and 1 of continuation make
  // 98.
  ASSERT_EQ(size, 98u);
  // Parameter length 96, 93 attribute bytes (a sequence of 90), and no continuation.
  EXPECT_EQ(Bytes(fragment, fragment + 7), (Bytes{0x00, 0x60, 0x00, 0x5D, 0x36, 0x00, 0x5A}));
  EXPECT_EQ(fragment[97], 0x00);
  // Its first attribute is its own handle, and the vendor id sits where the encodings put it.
  EXPECT_EQ(Bytes(fragment + 7, fragment + 15), (Bytes{0x09, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x01}));
  const Bytes vendor = {0x09, 0x02, 0x01, 0x09, 0x05, 0x7E};
  // std::search returns the end position when the sequence is absent.
  EXPECT_NE(std::search(fragment, fragment + size, vendor.begin(), vendor.end()), fragment + size);
  try {
    GetAttribPacket(0x00010001, 0x0076, size);
    ADD_FAILURE() << "a continuation into the Device ID record";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Bluetooth assertion: cont == 0x00");
  }
  // A marker value, to show that a failed lookup returns null without writing the size.
  size = 7;
  EXPECT_EQ(GetAttribPacket(0x00010000, 0x0010, size), nullptr);
  EXPECT_EQ(GetAttribPacket(0x00010002, 0, size), nullptr);
  EXPECT_EQ(size, 7u);  // untouched
}

TEST_F(Endpoint, RefusesLinksWithoutASource) {
  EXPECT_FALSE(device.EventConnectionAccept());
  EXPECT_FALSE(device.EventConnectionRequest());
  EXPECT_EQ(device.GetBasebandState(), WiimoteDevice::BasebandState::Unlinked);
}

TEST_F(Endpoint, AnswersTheServiceSearchAndWalksTheHidRecord) {
  link_guest_side();
  const u16 sdp = open(0x0001, 0x4A);
  // Service search for UUID 0x1124, the HID service, with at most 0x0010 results and no
  // continuation. The reply lists one match, handle 0x00010000.
  send(frame(sdp, {0x02, 0x00, 0x01, 0x00, 0x08, 0x35, 0x03, 0x19, 0x11, 0x24, 0x00, 0x10, 0x00}));
  EXPECT_EQ(host.frames.back(),
            frame(0x4A, {0x03, 0x00, 0x01, 0x00, 0x09, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00}));

  Bytes record;
  u16 offset = 0;
  // Reply sizes without the frame header. A full reply is 5 header bytes, 2 of count, 118 of
  // record and 3 of continuation, 128 in all; the last is 5 + 2 + 109 + 1 = 117. The record is
  // thus 3 x 118 + 109 = 463 bytes.
  const std::size_t sizes[] = {128, 128, 128, 117};
  for (int i = 0; i < 4; ++i) {
    Bytes request = {
        0x04, 0x00, static_cast<u8>(i), 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x35, 0x05, 0x0A, 0x00, 0x00,
        0xFF, 0xFF};
    if (i == 0) {
      // The first request has an empty continuation; later ones return the two-byte offset taken
      // from the previous reply, high byte first.
      request.push_back(0);
    } else {
      request.insert(request.end(), {2, static_cast<u8>(offset >> 8), static_cast<u8>(offset)});
    }
    send(frame(sdp, request));
    const Bytes& response = host.frames.back();
    ASSERT_EQ(response.size() - 4, sizes[i]) << i;
    EXPECT_EQ(response[2], 0x4A);
    // The count follows 4 bytes of frame header and 5 of SDP header, so the record data starts at
    // 11. Behind the data come the continuation length and then the offset, which the final reply
    // does not have.
    const u16 count = static_cast<u16>(response[9] << 8 | response[10]);
    record.insert(record.end(), response.begin() + 11, response.begin() + 11 + count);
    if (i < 3) offset = static_cast<u16>(response[12 + count] << 8 | response[13 + count]);
  }
  ASSERT_EQ(record.size(), 463u);
  // A sequence with a 16-bit length: 0x01CC is 460, and the 3 bytes of its own header bring it to
  // 463.
  EXPECT_EQ((Bytes{record[0], record[1], record[2]}), (Bytes{0x36, 0x01, 0xCC}));
}

TEST_F(Endpoint, RefusesSdpRequestsItDoesNotServe) {
  link_guest_side();
  const u16 sdp = open(0x0001, 0x4A);
  // A valid attribute request that stops just before the continuation state, which each case adds
  // as its tail.
  const Bytes attr = {0x04, 0, 1, 0, 0, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x35, 0x05, 0x0A, 0, 0, 0xFF, 0xFF};
  // Overwrites one byte and appends the tail. Passing 0 and 0x04 leaves the request as it is, so
  // that only the tail matters.
  const auto with = [&](std::size_t at, u8 value, Bytes tail) {
    Bytes r = attr;
    r[at] = value;
    r.insert(r.end(), tail.begin(), tail.end());
    return frame(sdp, r);
  };
  EXPECT_EQ(failure(frame(sdp, {0x02, 0, 1, 0, 8, 0x35, 0x03, 0x19, 0x12, 0x00, 0, 0x10, 0})),
            "Bluetooth assertion: buffer.Read16(3) == 0x1124");
  EXPECT_EQ(failure(frame(sdp, {0x02, 0, 1, 0, 8, 0x35, 0x03, 0x19, 0x11, 0x24, 0, 0x10, 0, 0})),
            "Bluetooth assertion: size == 13");
  EXPECT_EQ(failure(with(8, 0x01, {0})), "Unsupported Bluetooth operation");  // handle 0x00010001
  // Continuation lengths 0 and 2 are served; 1 is not. Below, a length of 2 with a single byte
  // behind it counts as truncated instead.
  EXPECT_EQ(failure(with(0, 0x04, {1, 0})), "Unsupported Bluetooth operation");
  EXPECT_EQ(failure(frame(sdp, Bytes(attr.begin(), attr.end() - 2))), "Truncated SDP request");
  EXPECT_EQ(failure(with(0, 0x04, {2, 0x00})), "Truncated SDP request");
  EXPECT_EQ(failure(frame(sdp, {0x06, 0, 1})), "Unsupported Bluetooth operation");
  // Well formed, but no fragment starts at offset 16 (they start at multiples of 118), so the
  // guest gets an error reply and nothing is thrown.
  EXPECT_EQ(failure(with(0, 0x04, {2, 0x00, 0x10})), "");
  EXPECT_EQ(host.frames.back(), frame(0x4A, {0x05, 0x00, 0x01}));
}

}  // namespace
}  // namespace IOS::HLE
