// The guest's side of the Bluetooth exchange, on top of the test host: reset, discovery, connection,
// PIN pairing, stored keys, L2CAP channels and SDP, and the remote's HID reports.
#pragma once

#include <optional>

#include "bluetooth_host.hpp"

namespace sablon::testing {

struct L2capFrame {
  u16 handle;
  u16 channel;
  Bytes payload;
};

inline std::optional<L2capFrame> parse_acl(const Bytes& packet) {
  if (packet.size() < 8) return std::nullopt;
  return L2capFrame{static_cast<u16>((packet[0] | packet[1] << 8) & 0x0FFF),
                    static_cast<u16>(packet[6] | packet[7] << 8), Bytes(packet.begin() + 8, packet.end())};
}

class GuestStack {
 public:
  explicit GuestStack(BluetoothHost& host) : host_(host) {}

  // The next ACL frame received on `channel` of `handle`, dropping others before it.
  std::optional<Bytes> next_frame(u16 handle, u16 channel) {
    while (!host_.acl_in.empty()) {
      const auto frame = parse_acl(host_.acl_in.front());
      host_.acl_in.pop_front();
      if (frame && frame->handle == handle && frame->channel == channel) return frame->payload;
    }
    return std::nullopt;
  }
  void drop_frames() { host_.acl_in.clear(); }

  void start() {
    ASSERT_TRUE(host_.arm_event_read());
    ASSERT_TRUE(host_.arm_acl_read());
    ASSERT_TRUE(host_.hci(0x0C03));
    ASSERT_TRUE(host_.run(kSettle));
    ASSERT_TRUE(host_.next_event(0x0E));
    ASSERT_TRUE(host_.hci(0x1009));
    ASSERT_TRUE(host_.run(kSettle));
    const auto address = host_.next_event(0x0E);
    ASSERT_TRUE(address);
    controller_address.assign(address->begin() + 6, address->begin() + 12);
    ASSERT_TRUE(host_.hci(0x0C1A, {0x02}));  // page scan
    ASSERT_TRUE(host_.run(kSettle));
  }

  // Inquiry and connection of the lowest discoverable remote; returns its handle and address.
  std::optional<std::pair<u16, Bytes>> discover_and_connect() {
    host_.events.clear();
    EXPECT_TRUE(host_.hci(0x0401, {0x33, 0x8B, 0x9E, 0x30, 0x00}));
    EXPECT_TRUE(host_.run(kSettle));
    const auto result = host_.next_event(0x02);
    if (!result) return std::nullopt;
    const Bytes address(result->begin() + 3, result->begin() + 9);
    EXPECT_TRUE(host_.hci(0x0405, cat({address, Bytes(7, 0)})));
    EXPECT_TRUE(host_.run(kSettle));
    const auto complete = host_.next_event(0x03);
    if (!complete || (*complete)[2] != 0) return std::nullopt;
    return std::pair{static_cast<u16>((*complete)[3] | (*complete)[4] << 8), address};
  }

  // Authentication Requested, then either the stored key or the PIN; returns the Authentication
  // Complete status and, after a PIN pairing, the new key.
  u8 authenticate(u16 handle, const Bytes& address, const std::optional<Bytes>& known_key, Bytes* new_key) {
    host_.events.clear();
    EXPECT_TRUE(host_.hci(0x0411, le16(handle)));
    EXPECT_TRUE(host_.run(kSettle));
    EXPECT_TRUE(host_.next_event(0x17));
    if (known_key) {
      EXPECT_TRUE(host_.hci(0x040B, cat({address, *known_key})));
    } else {
      EXPECT_TRUE(host_.hci(0x040C, address));
      EXPECT_TRUE(host_.run(kSettle));
      EXPECT_TRUE(host_.next_event(0x16));
      EXPECT_TRUE(host_.hci(0x040D, cat({address, {6}, controller_address, Bytes(10, 0)})));
    }
    EXPECT_TRUE(host_.run(kSettle));
    if (!known_key) {
      const auto notification = host_.next_event(0x18);
      EXPECT_TRUE(notification);
      if (notification && new_key) new_key->assign(notification->begin() + 8, notification->begin() + 24);
    }
    const auto complete = host_.next_event(0x06);
    return complete ? (*complete)[2] : 0xFF;
  }

  // Opens and configures a channel both ways; returns the remote's channel id.
  u16 open_channel(u16 handle, u16 psm, u16 our_cid) {
    drop_frames();
    EXPECT_TRUE(host_.acl(handle, 1, cat({{0x02, 0x11}, le16(4), le16(psm), le16(our_cid)})));
    EXPECT_TRUE(host_.run(kSettle));
    const auto response = next_frame(handle, 1);
    EXPECT_TRUE(response && (*response)[0] == 0x03);
    if (!response) return 0;
    const u16 remote_cid = static_cast<u16>((*response)[4] | (*response)[5] << 8);
    EXPECT_TRUE(host_.acl(handle, 1, cat({{0x04, 0x12}, le16(4), le16(remote_cid), le16(0)})));
    EXPECT_TRUE(host_.run(4000000));  // the remote's own configuration request follows in its update
    bool answered = false;
    while (auto signal = next_frame(handle, 1)) {
      if ((*signal)[0] == 0x04) {
        const u8 id = (*signal)[1];
        EXPECT_TRUE(host_.acl(handle, 1, cat({{0x05, id}, le16(6), le16(remote_cid), le16(0), le16(0)})));
        answered = true;
      }
    }
    EXPECT_TRUE(answered);
    EXPECT_TRUE(host_.run(kSettle));
    return remote_cid;
  }

  // The SDP exchange: the HID record's 463 bytes, walked through its continuation offsets.
  Bytes read_hid_record(u16 handle, u16 remote_cid, u16 our_cid) {
    EXPECT_TRUE(
        host_.acl(handle, remote_cid, {0x02, 0x00, 0x01, 0x00, 0x08, 0x35, 0x03, 0x19, 0x11, 0x24, 0x00, 0x10, 0x00}));
    EXPECT_TRUE(host_.run(kSettle));
    EXPECT_TRUE(next_frame(handle, our_cid));
    Bytes record;
    Bytes continuation = {0x00};
    for (int i = 0; i < 8; ++i) {
      EXPECT_TRUE(host_.acl(handle, remote_cid,
                            cat({{0x04, 0x00, static_cast<u8>(i + 2), 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00,
                                  0x35, 0x05, 0x0A, 0x00, 0x00, 0xFF, 0xFF},
                                 continuation})));
      EXPECT_TRUE(host_.run(kSettle));
      const auto response = next_frame(handle, our_cid);
      if (!response) break;
      const u16 count = static_cast<u16>((*response)[5] << 8 | (*response)[6]);
      record.insert(record.end(), response->begin() + 7, response->begin() + 7 + count);
      continuation.assign(response->begin() + 7 + count, response->end());
      if (continuation[0] == 0) break;
    }
    return record;
  }

  Bytes controller_address;

 private:
  BluetoothHost& host_;
};

}  // namespace sablon::testing
