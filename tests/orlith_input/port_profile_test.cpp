/*
 * Checks the path from a saved port profile to the pad state of four ports. Profile text is parsed
 * into devices and input maps, the maps turn keys or gamepad inputs into levels, and the levels
 * become buttons, sticks and triggers. The later tests attach virtual pads and poll, so that
 * device keys, opening, unplugging and rescanning are exercised together. Changes to a device or a
 * pad's inputs show up in the port states only after a poll.
 */
#include "renderer/orlith/input/port_profile.hpp"

#include <SDL3/SDL_scancode.h>
#include <SDL3/SDL_timer.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "orlith_input/virtual_pads.hpp"

namespace morvik::gamecube_input {
namespace {

// Each pair is written as kind, space, code, space. The trailing space lets two maps be joined
// directly and lets the refusal cases cut off a leading pair by its length.
std::string map_text(const InputMap& map) {
  std::string out;
  for (const Mapping& m : map) out += std::to_string(static_cast<int>(m.kind)) + " " + std::to_string(m.code) + " ";
  return out;
}

// A version-1 profile with the built-in maps and these devices, the text of one port replaced when asked.
std::string profile(const std::array<std::string, kPorts>& devices, int replaced_port = -1,
                    const std::string& replacement = {}) {
  std::string text = "1\n";
  for (int i = 0; i < kPorts; ++i) {
    const Port& port = default_ports()[static_cast<std::size_t>(i)];
    if (i == replaced_port) {
      text += replacement + "\n";
      continue;
    }
    // Devices and labels are quoted but not escaped here, so a name that contains quotes has to
    // come in through the replacement text.
    text += "\"" + devices[static_cast<std::size_t>(i)] + "\" \"Label " + std::to_string(i) + "\" " +
            map_text(port.keyboard) + map_text(port.gamepad) + "\n";
  }
  return text;
}

TEST(PortProfileText, LoadsDevicesLabelsAndMaps) {
  Ports ports = default_ports();
  // Once the C++ escapes are resolved, port 3's device reads "with \"quote\"" in the profile, and
  // the parser has to remove the inner backslashes.
  const std::string text = profile({"keyboard", "0300abcd:serial:x y", "", ""}, 3,
                                   "\"with \\\"quote\\\"\" \"\" " + map_text(default_ports()[0].keyboard) +
                                       map_text(default_ports()[0].gamepad) + " trailing words are ignored");
  ASSERT_TRUE(parse(text, ports));
  EXPECT_EQ(ports[0].device, "keyboard");
  EXPECT_EQ(ports[1].device, "0300abcd:serial:x y");
  EXPECT_EQ(ports[1].label, "Label 1");
  EXPECT_EQ(ports[3].device, "with \"quote\"");
  EXPECT_EQ(ports[2].keyboard[kButtonA], (Mapping{Source::Key, SDL_SCANCODE_X}));
  EXPECT_EQ(ports[2].gamepad[kStickUp], (Mapping{Source::AxisNegative, SDL_GAMEPAD_AXIS_LEFTY}));
  EXPECT_EQ(ports[2].gamepad[kButtonZ], (Mapping{Source::Button, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER}));
}

TEST(PortProfileText, RefusesBadTextsAndKeepsThePorts) {
  // The cases swap the first pair of a map: substr(5) drops the five characters "1 80 " from the
  // keyboard map, and substr(4) drops a pair with a one-digit code from the gamepad map. If the
  // default maps begin with other pairs, these lengths have to follow.
  const std::string keys = map_text(default_ports()[0].keyboard);
  const std::string pads = map_text(default_ports()[0].gamepad);
  const std::string good = "\"a\" \"b\" ";
  // Pair 0 of the keyboard map is "1 80"; each case replaces the whole of port 2.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"gamepad button in the keyboard map", good + "2 3 " + keys.substr(5) + pads},
      {"key in the gamepad map", good + keys + "1 80 " + pads.substr(4)},
      {"kind 0 with a code", good + "0 5 " + keys.substr(5) + pads},
      {"key 512", good + "1 512 " + keys.substr(5) + pads},
      {"key 0", good + "1 0 " + keys.substr(5) + pads},
      {"negative code", good + "1 -1 " + keys.substr(5) + pads},
      {"button 26", good + keys + "2 26 " + pads.substr(4)},
      {"axis 6", good + keys + "3 6 " + pads.substr(4)},
      {"kind 5", good + keys + "5 0 " + pads.substr(4)},
      {"a word for a number", good + "x 80 " + keys.substr(5) + pads},
      {"a short map", good + keys},
  };
  for (const auto& [what, port] : cases) {
    Ports ports = default_ports();
    // The bad port is number 2, so ports 0 and 1 have been read by the time parsing fails. Port 0
    // would then hold an empty device if results were written as they were read.
    ports[0].device = "kept";
    EXPECT_FALSE(parse(profile({"", "", "", ""}, 2, port), ports)) << what;
    EXPECT_EQ(ports[0].device, "kept") << what;
  }
  Ports ports = default_ports();
  // The unaltered text parses, which shows that the refusals above come from the replaced port.
  EXPECT_TRUE(parse(profile({"", "", "", ""}), ports));
  std::string v2 = profile({"", "", "", ""});
  v2[0] = '2';
  EXPECT_FALSE(parse(v2, ports));
  const std::string three = profile({"", "", "", ""});
  // Cutting where the last port's line begins leaves a well-formed profile of only three ports.
  EXPECT_FALSE(parse(three.substr(0, three.rfind("\"\" \"Label 3\"")), ports));
  EXPECT_FALSE(parse("", ports));
}

TEST(PortProfileLevels, ButtonsSticksAndTriggersFromLevels) {
  std::array<std::int32_t, kInputs> levels{};
  EXPECT_EQ(port_state(levels, kGamepadDeadZone).stick_x, 128);
  // 4096 is still inside the dead zone, though 4096 / 256 + 128 would give 144. Past the edge the
  // level is not rescaled, so the stick jumps from 128 straight to 144, the same value as with no
  // dead zone.
  levels[kStickRight] = 4096;
  EXPECT_EQ(port_state(levels, kGamepadDeadZone).stick_x, 128);
  levels[kStickRight] = 4097;
  EXPECT_EQ(port_state(levels, kGamepadDeadZone).stick_x, 144);  // 4097 / 256 + 128
  EXPECT_EQ(port_state(levels, 0).stick_x, 144);
  levels[kStickRight] = 32767;
  levels[kStickUp] = 32767;
  levels[kCStickLeft] = 32767;
  levels[kCStickDown] = 32767;
  MorvikNativeGxPortState s = port_state(levels, 0);
  EXPECT_EQ(s.stick_x, 255);
  EXPECT_EQ(s.stick_y, 255);
  // Full deflection is 32767 / 256 = 127 steps either way, so a stick runs from 1 to 255 around
  // 128.
  EXPECT_EQ(s.substick_x, 1);
  EXPECT_EQ(s.substick_y, 1);

  levels = {};
  // Left and right sit on either side of the shoulder buttons' threshold: 29440 presses and 29439
  // does not. The triggers read 29440 / 128 = 230 and 29439 / 128 = 229. Other buttons switch at
  // 16384, as A and B show.
  levels[kButtonL] = levels[kAnalogL] = 29440;
  levels[kButtonR] = levels[kAnalogR] = 29439;
  levels[kButtonA] = 16384;
  levels[kButtonB] = 16383;
  levels[kDpadDown] = 32767;
  s = port_state(levels, kGamepadDeadZone);
  EXPECT_EQ(s.buttons, kMorvikNativeGxPadL | kMorvikNativeGxPadA | kMorvikNativeGxPadDown);
  EXPECT_EQ(s.trigger_l, 230);
  EXPECT_EQ(s.trigger_r, 229);
}

TEST(PortProfileLevels, KeyboardWithoutFocusIsReleased) {
  std::array<bool, SDL_SCANCODE_COUNT> keys{};
  // In the default map S drives both the L button and its analog trigger, so a single key sets the
  // button bit and 255.
  keys[SDL_SCANCODE_X] = keys[SDL_SCANCODE_RIGHT] = keys[SDL_SCANCODE_S] = true;
  const InputMap& map = default_ports()[0].keyboard;
  const MorvikNativeGxPortState pressed = port_state(keyboard_levels(map, keys.data()), 0);
  EXPECT_EQ(pressed.buttons, kMorvikNativeGxPadA | kMorvikNativeGxPadL);
  EXPECT_EQ(pressed.stick_x, 255);
  EXPECT_EQ(pressed.trigger_l, 255);
  const MorvikNativeGxPortState released = port_state(keyboard_levels(map, nullptr), 0);
  EXPECT_EQ(released.buttons, 0u);
  EXPECT_EQ(released.stick_x, 128);
  EXPECT_EQ(released.trigger_l, 0);
}

TEST(PortProfileKeys, PathBeforeSerialBeforeTheGuidAlone) {
  // The path and serial go into the key as they are, with separators and case kept. An empty
  // string counts as absent, just like null.
  EXPECT_EQ(device_key("00ff", "/dev/input/event3", "AB:CD"), "00ff:path:/dev/input/event3");
  EXPECT_EQ(device_key("00ff", "", "AB:CD"), "00ff:serial:AB:CD");
  EXPECT_EQ(device_key("00ff", nullptr, nullptr), "00ff");
  EXPECT_EQ(device_key("00ff", nullptr, ""), "00ff");
}

class ControllerPortsTest : public orlith::input::VirtualPadTest {
 protected:
  // The key a virtual pad gets: it has neither path nor serial.
  static std::string key_of(SDL_JoystickID id) {
    // Room for 32 hex digits and the terminator.
    char guid[33] = {};
    SDL_GUIDToString(SDL_GetGamepadGUIDForID(id), guid, sizeof guid);
    return guid;
  }
  void poll_now() {
    ports_.poll(nullptr);
    ports_.poll(nullptr);  // the second poll sees nothing new
  }
  ControllerPorts ports_;
};

TEST_F(ControllerPortsTest, PlugUnplugAndReplug) {
  const SDL_JoystickID pad = attach(0x045E, 0x02EA, "Pad");
  const SDL_JoystickID other = attach(0x054C, 0x0CE6, "Other");
  ports_.ports[1].device = key_of(pad);
  ports_.ports[2].device = "keyboard";
  ports_.ports[3].device = key_of(other);
  ports_.poll(nullptr);
  // Bit n stands for port n. The keyboard port counts as connected even though this poll passes no
  // key state.
  EXPECT_EQ(ports_.connected, 0b1110u);
  ASSERT_NE(ports_.gamepad(1), nullptr);
  EXPECT_EQ(SDL_GetGamepadID(ports_.gamepad(1)), pad);

  set_button(pad, SDL_GAMEPAD_BUTTON_SOUTH, true);
  set_axis(pad, SDL_GAMEPAD_AXIS_LEFTX, 32767);
  // SDL's vertical axis is negative upwards. Negating -32768 gives 32768, which would map to 128 +
  // 128 = 256, one past the top of the stick's range, so the level has to be limited to 32767.
  set_axis(pad, SDL_GAMEPAD_AXIS_LEFTY, -32768);  // up
  ports_.poll(nullptr);
  EXPECT_EQ(ports_.states[1].buttons, kMorvikNativeGxPadA);
  EXPECT_EQ(ports_.states[1].stick_x, 255);
  EXPECT_EQ(ports_.states[1].stick_y, 255);
  EXPECT_EQ(ports_.states[2].stick_x, 128);  // the keyboard port without focus
  EXPECT_EQ(ports_.states[0].buttons, 0u);

  detach(pad);
  // The stick was held fully right when the pad went away. The port must fall back to centre and
  // not keep the last state.
  ports_.poll(nullptr);
  EXPECT_EQ(ports_.gamepad(1), nullptr);
  EXPECT_EQ(ports_.connected, 0b1100u);
  EXPECT_EQ(ports_.states[1].stick_x, 128);

  // Plugged in again, it is found at the next rescan, a quarter of a second later at most.
  const SDL_JoystickID again = attach(0x045E, 0x02EA, "Pad");
  while (ports_.gamepad(1) == nullptr) {  // however long the rescan takes on this host
    SDL_Delay(20);
    ports_.poll(nullptr);
  }
  ASSERT_NE(ports_.gamepad(1), nullptr);
  EXPECT_EQ(SDL_GetGamepadID(ports_.gamepad(1)), again);
  // The other pad is still attached, so the null for port 3 comes from the reset itself, which
  // also puts back the default devices and maps.
  ports_.reset();
  EXPECT_EQ(ports_.gamepad(3), nullptr);
  EXPECT_EQ(ports_.ports, default_ports());
}

TEST_F(ControllerPortsTest, AmbiguousOrTakenKeysLeaveThePortEmpty) {
  const SDL_JoystickID first = attach(0x045E, 0x02EA, "Twin");
  attach(0x045E, 0x02EA, "Twin");
  // Virtual twins have the same GUID and nothing else to tell them apart, so the key fits both.
  // The port stays empty instead of taking one at random.
  ports_.ports[0].device = key_of(first);
  poll_now();
  EXPECT_EQ(ports_.gamepad(0), nullptr);
  EXPECT_EQ(ports_.connected, 0u);

  const SDL_JoystickID single = attach(0x054C, 0x0CE6, "Single");
  ControllerPorts both;
  both.ports[0].device = key_of(single);
  both.ports[1].device = key_of(single);
  // Both ports name the same pad. The lower port gets it and the other stays unconnected, which
  // leaves only bit 0 set.
  both.poll(nullptr);
  EXPECT_NE(both.gamepad(0), nullptr);
  EXPECT_EQ(both.gamepad(1), nullptr);
  EXPECT_EQ(both.connected, 0b1u);
}

}  // namespace
}  // namespace morvik::gamecube_input
