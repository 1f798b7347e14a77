/*
 * Checks how remembered controller pins are matched to attached pads, and how they are stored as
 * bytes. The GUID and serial comparisons come first, since a pin's score rests on both. Port
 * assignment then builds on those scores, taking pins in place of the library's own port index
 * where one applies. The last group encodes a fixed set of pins and intensities, alters or cuts
 * the bytes, and decodes them again. The tests share helper functions but no state, so their order
 * doesn't matter.
 */
#include "renderer/orlith/input/port_pins.hpp"

#include <SDL3/SDL_guid.h>
#include <SDL3/SDL_joystick.h>
#include <gtest/gtest.h>

#include <vector>

namespace orlith::input {
namespace {

// GUID text of a USB gamepad: bus 0x0003, then vendor and product little-endian, as the gamepad library
// forms it for a device it knows by its ids.
std::string usb_guid(std::uint16_t vendor, std::uint16_t product, std::uint8_t variant = 0) {
  SDL_GUID guid{};
  guid.data[0] = 0x03;
  // The low byte goes first: vendor 0x057E is stored as 7E at byte 4 and 05 at byte 5.
  guid.data[4] = static_cast<std::uint8_t>(vendor);
  guid.data[5] = static_cast<std::uint8_t>(vendor >> 8);
  guid.data[8] = static_cast<std::uint8_t>(product);
  guid.data[9] = static_cast<std::uint8_t>(product >> 8);
  guid.data[12] = variant;  // version word: differs between otherwise equal GUIDs
  // Sixteen GUID bytes print as 32 hex digits, and the terminator makes 33.
  char text[33];
  SDL_GUIDToString(guid, text, sizeof text);
  return text;
}

PortPreference pinned(std::string guid, std::string serial) {
  return {PinKind::Controller, std::move(guid), std::move(serial)};
}

TEST(SerialTest, NormalisesSeparatorsAndCaseAndEmptyMatchesNothing) {
  EXPECT_EQ(normalize_serial("AB:CD-12:eF"), "abcd12ef");
  EXPECT_EQ(normalize_serial(nullptr), "");
  struct Case {
    const char* a;
    const char* b;
    bool match;
  };
  // Two empty serials must not count as equal, or pads that report no serial would all pass for
  // one another.
  for (const Case& c : {Case{"98:B6:E9:01-AA", "98b6e901aa", true}, Case{"abc", "abd", false}, Case{"", "", false},
                        Case{"abc", "", false}, Case{"", "abc", false}}) {
    EXPECT_EQ(serial_matches(c.a, c.b), c.match) << c.a << " / " << c.b;
  }
}

TEST(PinScoreTest, ExactModelOnlyAndNothing) {
  const std::string pro = usb_guid(0x057E, 0x2009);
  const std::string pro_other_firmware = usb_guid(0x057E, 0x2009, 7);
  const std::string other_model = usb_guid(0x045E, 0x02EA);
  struct Case {
    PortPreference pin;
    ControllerIdentity pad;
    int score;
  };
  // A score of 2 needs the same GUID and, if the pin has a serial, the same serial. A score of 1
  // is for a GUID that differs only in its version word, and there the serial has to agree: with
  // no serial on either side the same pair of GUIDs scores 0.
  const std::vector<Case> cases = {
      {pinned("", ""), {pro, "aa"}, 0},
      {pinned(pro, ""), {pro, ""}, 2},
      {pinned(pro, "aa"), {pro, "aa"}, 2},
      {pinned(pro, "aa"), {pro, "bb"}, 0},
      {pinned(pro, "aa"), {pro, ""}, 0},  // a pad without serial never matches a pin that has one
      {pinned(pro, "aa"), {pro_other_firmware, "aa"}, 1},
      {pinned(pro, "aa"), {other_model, "aa"}, 0},
      {pinned(pro, ""), {pro_other_firmware, ""}, 0},
      {pinned("00000000000000000000000000000000", "aa"), {"00000000000000000000000000000000x", "aa"}, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(pin_score(cases[i].pin, cases[i].pad), cases[i].score) << "case " << i;
  }
}

TEST(AssignPortsTest, TwinPadsReturnToTheirOwnPortsInEitherPlugOrder) {
  const std::string guid = usb_guid(0x057E, 0x2009);
  PortPreferences pins;
  pins[1] = pinned(guid, "serialone");
  pins[3] = pinned(guid, "serialtwo");
  const PinCandidate one{{guid, "serialone"}, 0};
  const PinCandidate two{{guid, "serialtwo"}, 1};
  // The result runs parallel to the candidates and holds a port for each. Swapping the pads
  // therefore swaps the numbers, while each serial stays on its own port.
  EXPECT_EQ(assign_ports(pins, std::vector{one, two}), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(assign_ports(pins, std::vector{two, one}), (std::vector<std::int32_t>{3, 1}));
}

TEST(AssignPortsTest, UnpinnedPortsKeepTheLibraryIndexUnlessAPinTakesThePad) {
  const std::string guid = usb_guid(0x057E, 0x2009);
  // The number after each identity is the library's index for the pad, which serves as its port
  // when no pin decides otherwise.
  const std::vector<PinCandidate> pads = {{{guid, "a"}, 0}, {{guid, "b"}, 1}, {{guid, "c"}, 2}};
  EXPECT_EQ(assign_ports(PortPreferences{}, pads), (std::vector<std::int32_t>{0, 1, 2}));

  PortPreferences keep_two_empty;
  keep_two_empty[2] = {PinKind::KeepEmpty, {}, {}};
  // The third pad would fall on port 2 by its index, but that port is kept empty. It gets -1 and
  // is not moved on to the free port 3.
  EXPECT_EQ(assign_ports(keep_two_empty, pads), (std::vector<std::int32_t>{0, 1, -1}));

  PortPreferences pad_a_on_three;
  pad_a_on_three[3] = pinned(guid, "a");
  EXPECT_EQ(assign_ports(pad_a_on_three, pads), (std::vector<std::int32_t>{3, 1, 2}));
}

TEST(AssignPortsTest, ExactMatchWinsOverAnEarlierCloseOneAndAPadIsGivenOnePortOnly) {
  const std::string guid = usb_guid(0x057E, 0x2009);
  const std::string relabelled = usb_guid(0x057E, 0x2009, 3);
  PortPreferences pins;
  pins[0] = pinned(guid, "a");
  pins[1] = pinned(guid, "a");  // the same pad pinned twice: only the first port gets it
  // The close match is listed first, yet port 0 goes to the second pad, which scores 2 against 1.
  // Port 1 has the same pin and can't have that pad again, so it takes the close one, whose
  // library index alone would have given port 2.
  const std::vector<PinCandidate> pads = {{{relabelled, "a"}, 2}, {{guid, "a"}, 3}};
  EXPECT_EQ(assign_ports(pins, pads), (std::vector<std::int32_t>{1, 0}));

  PortPreferences serial_pin;
  serial_pin[0] = pinned(guid, "a");
  // The pad's index points to port 0, but a pinned port doesn't accept a pad that fails its pin,
  // so the pad ends up with no port.
  EXPECT_EQ(assign_ports(serial_pin, std::vector<PinCandidate>{{{guid, ""}, 0}}), (std::vector<std::int32_t>{-1}));
}

// Covers a pin with a serial, a port kept empty, an untouched port and a pin without a serial. The
// byte offsets used in the header test depend on the first record having a 32-character GUID and a
// 6-character serial.
PortPreferences sample_pins() {
  PortPreferences pins;
  pins[0] = pinned(usb_guid(0x057E, 0x2009), "98b6e9");
  pins[1] = {PinKind::KeepEmpty, {}, {}};
  pins[3] = pinned(usb_guid(0x045E, 0x02EA), "");
  return pins;
}

TEST(PortPreferenceFileTest, RoundTripsPinsAndIntensities) {
  const std::vector<std::uint8_t> bytes = encode_port_preferences(sample_pins(), {0x1234, 0xBEEF});
  ASSERT_GE(bytes.size(), 12u);
  // Four magic bytes, the version as a 32-bit little-endian 3, then the first record's kind byte,
  // 2 for a pinned controller.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 9),
            (std::vector<std::uint8_t>{'C', 'P', 'R', 'T', 3, 0, 0, 0, 2}));
  // The two intensities are the last four bytes, low byte first: 34 12 EF BE.
  EXPECT_EQ(bytes[bytes.size() - 4], 0x34);
  EXPECT_EQ(bytes[bytes.size() - 1], 0xBE);
  DevicePreference device;
  EXPECT_EQ(decode_port_preferences(bytes, device), sample_pins());
  EXPECT_EQ(device, (DevicePreference{0x1234, 0xBEEF}));
}

TEST(PortPreferenceFileTest, VersionTwoHasNoIntensities) {
  std::vector<std::uint8_t> bytes = encode_port_preferences(sample_pins(), {1, 2});
  // The older layout is made from the current one by changing the version byte and dropping the
  // four intensity bytes.
  bytes[4] = 2;
  bytes.resize(bytes.size() - 4);
  DevicePreference device;
  EXPECT_EQ(decode_port_preferences(bytes, device), sample_pins());
  EXPECT_EQ(device, DevicePreference{});
}

TEST(PortPreferenceFileTest, RejectsBadHeaderKindAndOverlongString) {
  const std::vector<std::uint8_t> good = encode_port_preferences(sample_pins(), {});
  struct Case {
    std::size_t offset;
    std::uint8_t value;
  };
  // Offsets: magic, version 1, version 4, the second record's kind byte, the second byte of the first GUID length.
  const std::size_t second_kind = 8 + 1 + 4 + 32 + 4 + 6;
  // Setting byte 10 to 1 turns the GUID length from 32 into 32 + 256 = 288, which is over the
  // 256-byte limit.
  for (const Case& c : {Case{0, 'X'}, Case{4, 1}, Case{4, 4}, Case{second_kind, 3}, Case{10, 1}}) {
    std::vector<std::uint8_t> bad = good;
    bad[c.offset] = c.value;
    DevicePreference device;
    EXPECT_FALSE(decode_port_preferences(bad, device)) << "offset " << c.offset;
  }
}

TEST(PortPreferenceFileTest, LongStringsAreCutTo256Bytes) {
  PortPreferences pins;
  // 257 is the shortest length that has to be cut.
  pins[2] = pinned(std::string(300, 'g'), std::string(257, 's'));
  DevicePreference device;
  const auto back = decode_port_preferences(encode_port_preferences(pins, {}), device);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[2].guid, std::string(256, 'g'));
  EXPECT_EQ((*back)[2].serial, std::string(256, 's'));
}

TEST(PortPreferenceFileTest, EveryTruncationIsRejectedAndAShortTailStillSetsTheFirstIntensity) {
  const std::vector<std::uint8_t> good = encode_port_preferences(sample_pins(), {0x0102, 0x0304});
  for (std::size_t size = 0; size < good.size(); ++size) {
    DevicePreference device;
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(decode_port_preferences(cut, device)) << "size " << size;
    // With one byte gone the first intensity is complete and the second is not. Decoding fails but
    // has already written the first, so a caller can't count on the device argument being
    // untouched after a failure.
    if (size == good.size() - 1) {
      EXPECT_EQ(device, (DevicePreference{0x0102, 0x8000}));
    }
  }
}

}  // namespace
}  // namespace orlith::input
