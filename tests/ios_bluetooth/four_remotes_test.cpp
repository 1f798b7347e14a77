/*
 * Runs the emulated Bluetooth controller against a scripted guest with up to four remotes,
 * covering pairing, reports, the captured traffic, stored keys and sudden unplugging. pair_slot is
 * the common path: it takes one remote from SYNC to three open channels and returns the handle,
 * address, key and channel ids that later steps need. A BluetoothHost holds the controller with
 * its event and ACL queues, and GuestStack consumes those queues, so commands must be followed by
 * a run before their answers can be read. The capture test also hands the recorded packets to
 * tshark for an independent reading of the protocol.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "guest_stack.hpp"
#include "ios/fs/wii_side_files.hpp"
#include "ios_fs/mounted_profile.hpp"
#include "platform/path_text.hpp"
#include "support/temporary_folder.hpp"
#include "support/tool_outputs.hpp"

namespace sablon::testing {
namespace {

// Returns an empty string if the file cannot be opened, which the caller's size check then
// reports. Bytes are appended by count, so zero bytes in the binary record survive.
std::string read_side_file(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(sablon::platform::path_to_utf8(path).c_str(), "rb");
  if (!file) return {};
  std::string bytes;
  char buffer[512];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, file)) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

// The guest's own channel ids. All remotes reuse the same three, so an incoming frame is
// identified by its handle and channel together.
constexpr u16 kSdpCid = 0x0040, kControlCid = 0x0041, kInterruptCid = 0x0042;

// The report checks depend on these numbers: 600 shows up as its upper eight bits, pointer X 400
// becomes dot position 300, and the Nunchuk stick and buttons are compared directly.
WiiBluetoothInput present_remote(u16 buttons = 0) {
  WiiBluetoothInput input;
  input.present = 1;
  input.buttons = buttons;
  input.accel_x = 600, input.accel_y = 500, input.accel_z = 700;
  input.pointer_x = 400, input.pointer_y = 300, input.pointer_visible = 1;
  input.extension = 1;
  input.nunchuk_stick_x = 0x90, input.nunchuk_stick_y = 0x70, input.nunchuk_buttons = 2;
  input.nunchuk_accel_x = 512, input.nunchuk_accel_y = 520, input.nunchuk_accel_z = 700;
  return input;
}

struct Paired {
  u16 handle;
  Bytes address;
  Bytes key;
  // These two are the remote's channel ids, used as the destination when sending. Frames coming
  // back carry the guest's ids, such as kInterruptCid.
  u16 interrupt_cid;
  u16 control_cid;
};

// Pairs the remote of `slot` by SYNC and PIN, stores its key and opens its three channels.
Paired pair_slot(BluetoothHost& host, GuestStack& guest, u32 slot) {
  // Failures here use EXPECT because GoogleTest's ASSERT macros need a function returning void. If
  // no link forms, the caller gets a Paired with zero handles and channel ids and empty byte
  // strings.
  Paired paired{};
  EXPECT_TRUE(wii_bluetooth_pair_remote(host.controller, slot));
  const WiiBluetoothInput input = present_remote();
  EXPECT_TRUE(wii_bluetooth_set_input_indexed(host.controller, slot, &input));
  // Events left from the previous slot are dropped, so the SYNC event found after the run belongs
  // to this one.
  host.events.clear();
  EXPECT_TRUE(host.run(kSettle));
  const auto sync = host.next_event(0xFF);
  EXPECT_TRUE(sync) << "slot " << slot;
  if (sync) {
    EXPECT_EQ(*sync, (Bytes{0xFF, 0x01, 0x08}));
  }
  const auto link = guest.discover_and_connect();
  EXPECT_TRUE(link);
  if (!link) return paired;
  paired.handle = link->first;
  paired.address = link->second;
  EXPECT_EQ(paired.handle, 0x0100 + slot);
  EXPECT_EQ(guest.authenticate(paired.handle, paired.address, std::nullopt, &paired.key), 0x00);
  // Write Stored Link Key with one entry: the guest's copy of the key goes into the controller,
  // next to the one the remote keeps. The restart test looks for both.
  EXPECT_TRUE(host.hci(0x0C11, cat({{1}, paired.address, paired.key})));
  EXPECT_TRUE(host.run(kSettle));
  // The PSMs are the standard ones: 0x0001 for SDP, 0x0011 for HID control and 0x0013 for HID
  // interrupt. Reports travel on the last.
  const u16 sdp = guest.open_channel(paired.handle, 0x0001, kSdpCid);
  const Bytes record = guest.read_hid_record(paired.handle, sdp, kSdpCid);
  EXPECT_EQ(record.size(), 463u);
  paired.control_cid = guest.open_channel(paired.handle, 0x0011, kControlCid);
  paired.interrupt_cid = guest.open_channel(paired.handle, 0x0013, kInterruptCid);
  return paired;
}

class FourRemotesThrough : public ::testing::TestWithParam<BluetoothHost::Transport> {};

INSTANTIATE_TEST_SUITE_P(Transports, FourRemotesThrough,
                         ::testing::Values(BluetoothHost::Transport::Direct, BluetoothHost::Transport::Ipc));

TEST_P(FourRemotesThrough, PairConnectAndReportInEveryMode) {
  // The store is declared before the host so that it is destroyed after it.
  MemoryStore store;
  const WiiBluetoothStore persistence = store.store();
  BluetoothHost host{&persistence, GetParam()};
  ASSERT_NE(host.controller, nullptr);
  GuestStack guest{host};
  guest.start();
  std::vector<Paired> remotes;
  for (u32 slot = 0; slot < 4; ++slot) remotes.push_back(pair_slot(host, guest, slot));
  if (GetParam() == BluetoothHost::Transport::Direct) {
    // The record is a nine-byte head, whose last byte counts the remotes, followed by 39 bytes for
    // each: 9 + 39 * 4 = 165.
    EXPECT_EQ(store.record.size(), 9u + 39 * 4);  // every remote's key, both sides
    EXPECT_EQ(store.record[8], 4);
  }

  // Every data reporting mode on every remote: buttons, accelerometer, IR dots and the Nunchuk.
  for (u32 slot = 0; slot < 4; ++slot) {
    const Paired& r = remotes[slot];
    // Camera on, both enables, the format registers for basic objects.
    for (const Bytes& report :
         {Bytes{0xA2, 0x13, 0x04}, Bytes{0xA2, 0x1A, 0x04}, Bytes{0xA2, 0x16, 0x04, 0xB0, 0x00, 0x30, 1, 0x08}}) {
      ASSERT_TRUE(host.acl(r.handle, r.interrupt_cid, report));
    }
  }
  for (u8 mode = 0x30; mode <= 0x37; ++mode) {
    for (u32 slot = 0; slot < 4; ++slot) {
      const Paired& r = remotes[slot];
      // The IR format is set again for each mode before the mode is selected: 3 for mode 0x33, and
      // 1 for the others.
      const u8 format = mode == 0x33 ? 3 : 1;
      ASSERT_TRUE(host.acl(r.handle, r.interrupt_cid, {0xA2, 0x16, 0x04, 0xB0, 0x00, 0x33, 1, format}));
      ASSERT_TRUE(host.acl(r.handle, r.interrupt_cid, {0xA2, 0x12, 0x04, mode}));  // continuous
      // Each slot holds a different button, 0x0100, 0x0200, 0x0400 or 0x0800, so a report
      // delivered under another remote's handle fails the button check below.
      const WiiBluetoothInput input = present_remote(static_cast<u16>(0x0100 << (slot % 4)));
      ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, slot, &input));
    }
    GuestStack reader{host};
    // Frames from the previous mode are discarded before the run.
    host.acl_in.clear();
    ASSERT_TRUE(host.run(40 * 3645000ull));
    for (u32 slot = 0; slot < 4; ++slot) {
      const Paired& r = remotes[slot];
      std::optional<Bytes> report;
      std::deque<Bytes> mine;
      // Scans the queue without removing anything, since next_frame would throw away the other
      // remotes' frames. A later match overwrites an earlier one, so the newest report of this
      // mode is checked.
      for (const Bytes& packet : host.acl_in) {
        const auto frame = parse_acl(packet);
        if (frame && frame->handle == r.handle && frame->channel == kInterruptCid && frame->payload.size() > 1 &&
            frame->payload[1] == mode) {
          report = frame->payload;
        }
      }
      ASSERT_TRUE(report) << "mode " << int{mode} << " slot " << slot;
      EXPECT_EQ((*report)[0], 0xA1);
      EXPECT_EQ((*report)[3], (0x0100 << slot) >> 8);  // the button byte of this remote
      const Bytes& data = *report;
      if (mode == 0x31 || mode == 0x33 || mode == 0x35 || mode == 0x37) {
        EXPECT_EQ(data[4], 600 >> 2);
      }
      if (mode == 0x36 || mode == 0x37) {
        // IR data follows the 0xA1 header, the mode and two button bytes, so it starts at index 4;
        // mode 0x37 puts three accelerometer bytes in between, giving 7.
        const std::size_t ir = mode == 0x36 ? 4 : 7;
        // Only the low eight bits of the coordinate are in this byte: 300 - 256 = 44.
        EXPECT_EQ(data[ir], static_cast<u8>(300));  // dot 1 X = 400 − 100
        EXPECT_EQ(data[ir + 1], static_cast<u8>(300));
      }
      if (mode == 0x33) {
        EXPECT_EQ(data[7], static_cast<u8>(300));
      }
      if (mode == 0x32) {
        EXPECT_EQ(data[4], 0x90);
      }  // Nunchuk stick X
      if (mode == 0x34) {
        EXPECT_EQ(data[9], 0x01);
      }  // C pressed (active low), Z released
    }
  }
}

// The controller draws each new link key at random. Swapping every one, wherever it travels, for a fixed
// key of its own makes the same exchange give the same capture.
void fix_link_keys(std::vector<CapturedPacket>& capture) {
  // Keys are copied out first, because the second pass also rewrites the notifications they came
  // from.
  std::vector<Bytes> keys;
  for (const CapturedPacket& p : capture) {
    // Link Key Notification: its code and length, the address, the key, the key's type.
    if (p.type == CapturedPacket::Event && p.bytes.size() == 25 && p.bytes[0] == 0x18) {
      // The 25 bytes are 2 of header, 6 of address, 16 of key and 1 of type, so the key occupies
      // bytes 8 to 23.
      keys.emplace_back(p.bytes.begin() + 8, p.bytes.begin() + 24);
    }
  }
  for (std::size_t k = 0; k < keys.size(); ++k) {
    // The first key becomes sixteen bytes of 0xA0, the second 0xA1, and so on. The length is
    // unchanged, so the packets' length fields still hold.
    const Bytes fixed(16, static_cast<u8>(0xA0 + k));
    for (CapturedPacket& p : capture) {
      for (auto at = p.bytes.begin();
           (at = std::search(at, p.bytes.end(), keys[k].begin(), keys[k].end())) != p.bytes.end();) {
        at = std::copy(fixed.begin(), fixed.end(), at);
      }
    }
  }
}

// tshark's full dissection of a capture. A build that cannot run tshark reads the one the Linux build
// kept for the same capture.
std::string dissect(const Bytes& capture) {
  // The command is written with a placeholder in place of the real path, so this text depends on
  // the capture alone and not on the temporary folder's name.
  std::string input = "tshark -r (capture) -V\n";
  input.append(capture.begin(), capture.end());
  const auto kept = tool_output(input, [&]() -> std::optional<Bytes> {
    TemporaryFolder folder{"four-remotes"};
    const auto pcap = folder.path() / "exchange.pcap";
    const auto report = folder.path() / "dissection.txt";
    // The unnamed stream closes at the end of this statement, so the whole file is on disk before
    // tshark opens it.
    std::ofstream(pcap, std::ios::binary)
        .write(reinterpret_cast<const char*>(capture.data()), static_cast<std::streamsize>(capture.size()));
    // Error output goes into the same file, so a shell message about a missing tshark reaches the
    // assertion that prints the text.
    std::system(("tshark -r '" + pcap.string() + "' -V > '" + report.string() + "' 2>&1").c_str());
    std::ifstream in(report, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), {}};
  });
  return kept ? std::string(kept->begin(), kept->end()) : std::string();
}

TEST(FourRemotes, TheWholeExchangeDissectsWithoutMalformedPackets) {
  BluetoothHost host;
  GuestStack guest{host};
  guest.start();
  for (u32 slot = 0; slot < 4; ++slot) pair_slot(host, guest, slot);
  // Must come before capture_file(), which would otherwise be built with the random keys.
  fix_link_keys(host.capture);
  const Bytes capture = host.capture_file();
  if (std::getenv("SABLON_KEEP_CAPTURE")) {
    std::ofstream(std::filesystem::temp_directory_path() / "sablon-four-remotes.pcap", std::ios::binary)
        .write(reinterpret_cast<const char*>(capture.data()), static_cast<std::streamsize>(capture.size()));
  }
  const std::string text = dissect(capture);
  // Checked before anything else: an empty or failed dissection contains no "Malformed" either and
  // would pass the last loop.
  ASSERT_NE(text.find("Bluetooth HCI Command"), std::string::npos) << "tshark is needed (scripts/setup installs it)\n"
                                                                   << text.substr(0, 400);
  // tshark reassembles the HID record from its four fragments and decodes every attribute.
  for (const char* expected :
       {"Bluetooth HCI Event", "Bluetooth L2CAP Protocol", "Bluetooth SDP Protocol",
        "Service Record Handle (0x0), value = 0x00010000", "Protocol Descriptor List (0x4), value = L2CAP:17 -> HIDP",
        "Additional Protocol Descriptor Lists (0xd), value = [L2CAP:19 -> HIDP]",
        "(HID) Descriptor List (0x206), value = Report", "(HID) Supervision Timeout (0x20c), value = 3200",
        "(HID) BootDevice (0x20e), value = false"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  for (const char* refused : {"Malformed", "Expert Info (Error", "Expert Info (Warning"}) {
    const auto at = text.find(refused);
    // On a hit, prints up to 2000 characters starting 1500 before it, or from the beginning if the
    // hit is earlier than that. A hit at 5000 prints from 3500.
    EXPECT_EQ(at, std::string::npos) << text.substr(at == std::string::npos ? 0 : (at > 1500 ? at - 1500 : 0), 2000);
  }
}

TEST(FourRemotes, TheStoredKeyAuthenticatesAfterARestart) {
  // The pairing lives in the profile's side file, through the file system's own accessors.
  TemporaryFolder folder{"bluetooth-restart"};
  ProfileBuilder profile{folder.path()};
  MountedFs nand = mount(folder.path());
  ASSERT_TRUE(nand);
  const WiiBluetoothStore persistence{nand.get(), wii_fs_bt_read, wii_fs_bt_write};
  // Lives outside the block below, so the address, key and handle outlast the first host, whose
  // destruction stands for the shutdown.
  Paired first;
  {
    BluetoothHost host{&persistence};
    GuestStack guest{host};
    guest.start();
    first = pair_slot(host, guest, 0);
  }
  const std::string side = read_side_file(folder.path() / ".sablon-bluetooth");
  ASSERT_EQ(side.size(), 9u + 39);
  // The explicit length of 9 covers the eight-character tag and the count byte, here one remote.
  EXPECT_EQ(side.substr(0, 9), std::string("WIIBT001\x01", 9));
  EXPECT_EQ(static_cast<u8>(side[15]), 3);  // both the remote's key and the guest's stored copy
  BluetoothHost host{&persistence};
  ASSERT_NE(host.controller, nullptr);
  GuestStack guest{host};
  guest.start();
  const WiiBluetoothInput input = present_remote();
  ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 0, &input));
  // Paired and not pairing: the remote asks for the link itself; the guest accepts.
  ASSERT_TRUE(host.run(4000000));
  const auto request = host.next_event(0x04);
  ASSERT_TRUE(request);
  // Accept Connection Request, with the address taken from bytes 2 to 7 of the request event. Role
  // 0x00 asks to become master, which is why a role change is expected next.
  ASSERT_TRUE(host.hci(0x0409, cat({Bytes(request->begin() + 2, request->begin() + 8), {0x00}})));
  ASSERT_TRUE(host.run(kSettle));
  ASSERT_TRUE(host.next_event(0x12));  // role change before the connection completes
  const auto complete = host.next_event(0x03);
  ASSERT_TRUE(complete);
  EXPECT_EQ((*complete)[2], 0x00);
  // Passing the key from the first run makes authenticate answer with it and skip the PIN. The
  // handle is reused too, as slot 0 is expected at 0x0100 again.
  EXPECT_EQ(guest.authenticate(first.handle, first.address, first.key, nullptr), 0x00);
  Bytes wrong = first.key;
  // One flipped bit is enough to be refused, with status 0x05, Authentication Failure. This shows
  // that the success above depended on the key.
  wrong[0] ^= 1;
  EXPECT_EQ(guest.authenticate(first.handle, first.address, wrong, nullptr), 0x05);
}

TEST(FourRemotes, UnpluggingARemoteAtAnyPointDoesNotEndTheRun) {
  // Unplug after each step of the exchange in turn; every call keeps succeeding.
  for (int unplug_after = 0; unplug_after < 6; ++unplug_after) {
    BluetoothHost host;
    GuestStack guest{host};
    guest.start();
    // maybe_unplug is called six times per pass, numbered 0 to 5, and acts only on the call whose
    // number equals unplug_after. With 0 the remote vanishes before the inquiry, with 5 after the
    // channel request is queued.
    int step = 0;
    const WiiBluetoothInput gone{};
    const auto maybe_unplug = [&] {
      if (step++ == unplug_after) {
        ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 0, &gone));
      }
    };
    ASSERT_TRUE(wii_bluetooth_pair_remote(host.controller, 0));
    const WiiBluetoothInput input = present_remote();
    ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 0, &input));
    ASSERT_TRUE(host.run(kSettle));
    maybe_unplug();
    ASSERT_TRUE(host.hci(0x0401, {0x33, 0x8B, 0x9E, 0x30, 0x00}));
    ASSERT_TRUE(host.run(kSettle));
    maybe_unplug();
    // The address and the handle 0x0100 are written out, not read from events, because an
    // unplugged remote may never produce those events.
    ASSERT_TRUE(host.hci(0x0405, cat({{0x02, 0x53, 0x42, 0x4C, 0x4E, 0x00}, Bytes(7, 0)})));
    ASSERT_TRUE(host.run(kSettle));
    maybe_unplug();
    ASSERT_TRUE(host.hci(0x0411, le16(0x0100)));
    ASSERT_TRUE(host.run(kSettle));
    maybe_unplug();
    // Link Key Request Negative Reply. No run follows before the next possible unplug, so the
    // remote can disappear with the PIN exchange still pending.
    ASSERT_TRUE(host.hci(0x040C, {0x02, 0x53, 0x42, 0x4C, 0x4E, 0x00}));
    maybe_unplug();
    ASSERT_TRUE(host.acl(0x0100, 1, cat({{0x02, 0x11}, le16(4), le16(0x0011), le16(0x41)})));
    maybe_unplug();
    // Policy 0x0005 permits role switch and sniff mode, and the next command requests sniff. By
    // now the unplug has happened in every pass, so both name a link whose remote is gone.
    ASSERT_TRUE(host.hci(0x080D, cat({le16(0x0100), le16(0x0005)})));
    ASSERT_TRUE(host.hci(0x0803, cat({le16(0x0100), le16(0x25), le16(0x24), le16(1), le16(0)})));
    ASSERT_TRUE(host.run(4 * 3645000ull)) << unplug_after;
    // A later authentication starts afresh even though the link ended mid-exchange.
    ASSERT_TRUE(wii_bluetooth_set_input_indexed(host.controller, 0, &input));
    ASSERT_TRUE(host.run(kSettle));
    ASSERT_TRUE(host.hci(0x0405, cat({{0x02, 0x53, 0x42, 0x4C, 0x4E, 0x00}, Bytes(7, 0)})));
    ASSERT_TRUE(host.hci(0x0411, le16(0x0100)));
    ASSERT_TRUE(host.run(kSettle)) << unplug_after;
  }
}

}  // namespace
}  // namespace sablon::testing
