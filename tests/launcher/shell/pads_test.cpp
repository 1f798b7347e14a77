// Gamepad polling through SDL's virtual gamepads, and the identity rules.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../ios/tools.hpp"
#include "launcher/shell/input.hpp"
#include "launcher/shell/pad_identity.hpp"
#include "platform/path_text.hpp"
#include "support/display_tools.hpp"
#include "support/links.hpp"
#include "support/linux_tools.hpp"
#include "support/temporary_folder.hpp"
#include "support/virtual_gamepads.hpp"

namespace {

using sablon::testing::TemporaryFolder;

// Runs each test with SDL's gamepad subsystem up and with virtual pads in place of hardware. The
// launcher's poll keeps pads open between calls, so that state has to be dropped after every test.
class LauncherPads : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError(); }
  // The order matters: first the launcher closes the pads it opened, then the virtual devices go,
  // and SDL's subsystem stops last. The pads member is destroyed only after TearDown, which would
  // be too late, hence the explicit clear().
  void TearDown() override {
    launcher_input_shutdown();
    pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
  }
  SDL_JoystickID attach(const char* name) { return pads.attach(name); }
  sablon::testing::VirtualGamepads pads;
  // A reference into pads, so it has to be declared after it; members are initialised in
  // declaration order.
  const std::vector<SDL_JoystickID>& attached = pads.ids();
};

TEST_F(LauncherPads, ListsAtMostEightAndClosesThoseThatGo) {
  for (int i = 0; i < 9; ++i) attach(("Pad " + std::to_string(i)).c_str());
  LauncherInputDevice list[16];
  // The array has room for 16 and nine pads are attached, so the limit of eight is the poll's own.
  ASSERT_EQ(launcher_input_poll(list, 16, false), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(list[i].instance_id, attached[i]);
    EXPECT_EQ(std::string(list[i].name), "Pad " + std::to_string(i));
    // A GUID is 16 bytes, written as 32 hex digits.
    EXPECT_EQ(std::string(list[i].guid).size(), 32u);
    EXPECT_STREQ(list[i].identity, "") << "virtual pads have neither path nor serial";
  }
  // A smaller array limits the count instead, and a null or empty one gives 0.
  EXPECT_EQ(launcher_input_poll(list, 3, false), 3);
  EXPECT_EQ(launcher_input_poll(nullptr, 3, false), 0);
  EXPECT_EQ(launcher_input_poll(list, 0, false), 0);

  pads.detach(attached[0]);
  // Nine pads less one leave eight. The count is full again only if the closed pad gives up its
  // place and the pad left out before is opened.
  ASSERT_EQ(launcher_input_poll(list, 16, false), 8);
  EXPECT_EQ(list[7].instance_id, attached[7]) << "the ninth pad takes the freed slot";
}

// The name has to follow SDL's present mapping even while the pad stays open; one remembered from
// the opening would be stale after the remapping.
TEST_F(LauncherPads, AnOpenPadIsListedAsSdlNamesItAlsoAfterARemapping) {
  const SDL_JoystickID id = attach("Pad");
  LauncherInputDevice list[8];
  char guid[sizeof list[0].guid];
  SDL_GUIDToString(SDL_GetGamepadGUIDForID(id), guid, sizeof guid);
  for (int poll = 0; poll < 2; ++poll) {  // the first poll opens the pad, the second reads the open one
    ASSERT_EQ(launcher_input_poll(list, 8, false), 1);
    EXPECT_STREQ(list[0].name, SDL_GetGamepadNameForID(id)) << poll;
    EXPECT_STREQ(list[0].guid, guid) << poll;
  }
  char* mapping = SDL_GetGamepadMappingForID(id);
  ASSERT_NE(mapping, nullptr);
  std::string renamed = mapping;
  SDL_free(mapping);
  // A mapping reads "guid,name,bindings", so the name lies between the first two commas. In
  // "0300,Pad,a:b0" name_at is 5 and three characters are replaced, leaving GUID and bindings as
  // they were.
  const std::size_t name_at = renamed.find(',') + 1;
  renamed.replace(name_at, renamed.find(',', name_at) - name_at, "Renamed pad");
  ASSERT_TRUE(SDL_SetGamepadMapping(id, renamed.c_str())) << SDL_GetError();
  SDL_UpdateJoysticks();
  ASSERT_EQ(launcher_input_poll(list, 8, false), 1);
  EXPECT_STREQ(list[0].name, "Renamed pad");
  EXPECT_STREQ(list[0].guid, guid);
}

TEST_F(LauncherPads, ButtonsAndAxesOfAnOpenPad) {
  const SDL_JoystickID id = attach("Pad");
  EXPECT_TRUE(launcher_input_gamepad_at_rest(id)) << "a pad not yet open is at rest";
  LauncherInputDevice list[8];
  ASSERT_EQ(launcher_input_poll(list, 8, true), 1);
  // SDL finds a joystick by its id only while it is open, so the poll above has to come first.
  SDL_Joystick* joystick = SDL_GetJoystickFromID(id);
  ASSERT_NE(joystick, nullptr);
  SDL_SetJoystickVirtualButton(joystick, 0, true);
  SDL_SetJoystickVirtualButton(joystick, 6, true);
  // Virtual buttons and axes take effect at the next update; without it the mask would still show
  // the old state.
  SDL_UpdateJoysticks();
  // The mask has one bit per button: buttons 0 and 6 give 1 + 64 = 0x41.
  EXPECT_EQ(launcher_input_gamepad_button_mask(id), 0x41u);
  EXPECT_FALSE(launcher_input_gamepad_at_rest(id));
  // Both buttons are released first, so that the axis alone decides below whether the pad is at
  // rest.
  SDL_SetJoystickVirtualButton(joystick, 0, false);
  SDL_SetJoystickVirtualButton(joystick, 6, false);
  // An axis counts as moved from 8000 on in either direction; 7999 is still rest.
  for (auto [value, rest] : {std::pair<Sint16, bool>{7999, true}, {-7999, true}, {8000, false}, {-8000, false}}) {
    SDL_SetJoystickVirtualAxis(joystick, SDL_GAMEPAD_AXIS_RIGHTX, value);
    SDL_UpdateJoysticks();
    EXPECT_EQ(launcher_input_gamepad_at_rest(id), rest) << value;
  }
  // The list still holds the answer of the first poll, which did ask for the gyroscope.
  EXPECT_EQ(list[0].gyro_valid, 0) << "a virtual pad without a gyroscope gives no samples";
  EXPECT_EQ(launcher_input_poll(list, 8, false), 1);
  launcher_input_shutdown();
  EXPECT_EQ(launcher_input_gamepad_button_mask(id), 0u);
}

TEST_F(LauncherPads, TheGyroscopeIsOnOnlyWhileWanted) {
  // Static, because the callback below is a plain function pointer: its lambda can capture nothing
  // and reaches the flag only this way.
  static bool sensors_on = false;
  static const SDL_VirtualJoystickSensorDesc gyro{SDL_SENSOR_GYRO, 100.0f};
  SDL_VirtualJoystickDesc desc;
  // Clears the description and sets its version, so it must run before the fields are filled.
  SDL_INIT_INTERFACE(&desc);
  desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
  desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
  desc.name = "Motion pad";
  desc.nsensors = 1;
  desc.sensors = &gyro;
  desc.SetSensorsEnabled = [](void*, bool enabled) {
    sensors_on = enabled;
    return true;
  };
  const SDL_JoystickID id = pads.attach(desc);
  ASSERT_NE(id, 0u);
  LauncherInputDevice list[8];
  // This poll opens the pad and switches its sensor on. The sample can be sent only afterwards, as
  // it needs the open joystick.
  ASSERT_EQ(launcher_input_poll(list, 8, true), 1);
  EXPECT_TRUE(sensors_on);
  const float sample[3] = {0.1f, 0.2f, 1.5f};
  SDL_SendJoystickVirtualSensorData(SDL_GetJoystickFromID(id), SDL_SENSOR_GYRO, 1, sample, 3);
  SDL_UpdateJoysticks();
  ASSERT_EQ(launcher_input_poll(list, 8, true), 1);
  EXPECT_EQ(list[0].gyro_valid, 1);
  // gyro_z is the third value of the sample.
  EXPECT_FLOAT_EQ(list[0].gyro_z, 1.5f);
  ASSERT_EQ(launcher_input_poll(list, 8, false), 1);
  EXPECT_FALSE(sensors_on) << "polling without the gyroscope switches it off again";
  EXPECT_EQ(list[0].gyro_valid, 0);
}

// Kept by the bytes, so that a build that cannot run sha256sum reads what the Linux build made.
std::string sha256sum_of(const std::string& bytes) {
  const auto run =
      sablon::ios::testing::run_kept_tool("sha256sum bytes", {{"bytes", std::vector<u8>(bytes.begin(), bytes.end())}});
  // The digest is the first 64 characters, followed by the file name. Shorter output means that
  // the tool failed and gives an empty string.
  return run.output.size() >= 64 ? run.output.substr(0, 64) : "";
}

TEST(PadIdentity, HashesTheGuidWithThePathOrTheSerial) {
  const char* guid = "030000005e0400008e02000010010000";
  // 64 hex digits and the terminator.
  char out[65];
  struct Case {
    const char* path;
    const char* serial;
    const char* kind_and_text;  // null: no identity
  };
  // A path that stays the same across connections wins over the serial, as the first case shows.
  // An event node's number can change, so with "/dev/input/event5" the serial is used, or no
  // identity is made if it is null or empty. The leading 'p' or 's' tells the two kinds apart in
  // the hash.
  const Case cases[] = {
      {"/sys/devices/pci0000:00/usb1/1-2", "S1", "p/sys/devices/pci0000:00/usb1/1-2"},
      {"/dev/input/by-id/usb-pad-event-joystick", nullptr, "p/dev/input/by-id/usb-pad-event-joystick"},
      {"\\\\?\\HID#VID_045E", nullptr, "p\\\\?\\HID#VID_045E"},
      {"/dev/input/event5", "ABC123", "sABC123"},
      {nullptr, "ABC123", "sABC123"},
      {"/dev/input/event5", nullptr, nullptr},
      {nullptr, "", nullptr},
  };
  for (const Case& c : cases) {
    launcher_input_identity(out, guid, c.path, c.serial);
    const std::string expected =
        c.kind_and_text ? sha256sum_of(std::string(guid) + std::string(1, '\0') + c.kind_and_text) : "";
    EXPECT_EQ(std::string(out), expected) << (c.path ? c.path : "(no path)");
  }
  // A GUID of 41 characters is refused rather than cut, and a null one likewise gives an empty
  // identity.
  launcher_input_identity(out, std::string(41, 'a').c_str(), "/sys/devices/x", nullptr);
  EXPECT_STREQ(out, "");
  launcher_input_identity(out, nullptr, "/sys/devices/x", nullptr);
  EXPECT_STREQ(out, "");
}

TEST(PadIdentity, AnInputNodeResolvesToItsStableDevice) {
  SABLON_SKIP_ON_WINDOWS("input device nodes and the device tree that places them are Linux's");
  TemporaryFolder sys("sysfs");
  const auto root = sys.path();
  // Two connections of one pad on one port: the HID instance and input numbers change, the port stays.
  const std::string port = "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0";
  // Builds a small copy of sysfs in which class/input/eventN links to the device's own folder, as
  // on Linux. Both rounds use the same port, so both nodes must give one path.
  for (auto [hid, input, event] : {std::tuple{"0003:045E:028E.0005", "input17", "event5"},
                                   std::tuple{"0003:045E:028E.0009", "input21", "event7"}}) {
    const auto node = root / port / hid / "input" / input / event;
    std::filesystem::create_directories(node);
    std::filesystem::create_directories(root / "class" / "input");
    SABLON_MAKE_LINK(node, root / "class" / "input" / event);
  }
  // The result stops at the port's interface, "1-2:1.0", and drops the HID and input parts that
  // change. It starts with /sys although the tree was read from a temporary root.
  const std::string expected = "/sys/" + port;
  EXPECT_EQ(sablon::launcher::stable_device_path("/dev/input/event5", sablon::platform::path_to_utf8(root).c_str()),
            expected);
  EXPECT_EQ(sablon::launcher::stable_device_path("/dev/input/event7", sablon::platform::path_to_utf8(root).c_str()),
            expected);
  // event9 has no link in the tree; the others are not a plain node name directly under
  // /dev/input. Each gives an empty path.
  for (const char* refused : {"/dev/input/event9", "/dev/input/../event5", "/dev/hidraw0", "", "/dev/input/"})
    EXPECT_EQ(sablon::launcher::stable_device_path(refused, sablon::platform::path_to_utf8(root).c_str()), "")
        << refused;
}

}  // namespace
