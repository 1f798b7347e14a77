// Remotes 1 to 4 follow the committed players: each one's binding rows over the host's keys, mouse and
// pads, with the pads found by identity, then GUID.
#include "app/player_remotes.hpp"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "launch/wii_bindings.hpp"
#include "support/input_devices.hpp"
#include "support/virtual_gamepad_desc.hpp"

namespace sablon::app {
namespace {

using sablon::testing::input_device;

// Remote bits, as the remote reports them.
constexpr u16 kUp = 0x0008, kLeft = 0x0001, kA = 0x0800, kB = 0x0400, kOne = 0x0200, kPlus = 0x0010, kMinus = 0x1000,
              kHome = 0x8000;

// SDL scancodes and gamepad buttons and axes.
constexpr int kKeyW = 26, kKeyX = 27, kKeyUp = 82, kKeyHome = 74, kKeyMinus = 45, kKeyL = 15;
constexpr int kSouth = 0, kStart = 6, kRightY = 3, kLeftX = 0;

TEST(PlayerRemotes, TheDefaultKeysDrivePlayerOnesRemoteAndNoOther) {
  struct Case {
    int key;
    u16 buttons;
  };
  for (const Case c : {Case{kKeyX, kA}, {kKeyUp, kUp}, {kKeyHome, kHome}, {kKeyMinus, kMinus}, {kKeyW, 0}}) {
    PlayerRemotes remotes(launch::wii_default_settings());
    HostInput host;
    host.keys[c.key] = true;
    const auto out = remotes.map(host);
    EXPECT_EQ(out[0].buttons, c.buttons) << c.key;
    EXPECT_EQ(out[0].present, 1);
    for (int i = 1; i < kRemotePlayers; ++i) EXPECT_EQ(out[i].present, 0) << "remote " << i + 1;
  }
}

TEST(PlayerRemotes, PlayerOnesMouseOverThePictureIsThePointerAndPointerKeysMoveIt) {
  PlayerRemotes remotes(launch::wii_default_settings());
  HostInput host;
  host.pointer_valid = true;
  host.pointer_x = 0x8000;
  host.pointer_y = 0x4000;
  host.pointer_buttons = kMorvikNativeGxPointerRight;
  auto out = remotes.map(host);
  EXPECT_EQ(out[0].pointer_visible, 1);
  EXPECT_EQ(out[0].pointer_x, 512);
  EXPECT_EQ(out[0].pointer_y, 192);
  EXPECT_EQ(out[0].buttons, kB);
  // The mouse leaves the picture; the pointer-right key moves the pointer on from where the mouse left it.
  host = HostInput{};
  host.keys[kKeyL] = true;
  out = remotes.map(host);
  EXPECT_EQ(out[0].pointer_x, 528);
  out = remotes.map(host);
  EXPECT_EQ(out[0].pointer_x, 544);
  EXPECT_EQ(out[0].pointer_y, 192);
}

TEST(PlayerRemotes, GamepadPlayersFindTheirPadsAndMapButtonsAndAxesPastTheDeadZone) {
  LauncherSettings settings = launch::wii_default_settings();
  // Player 1 on the keyboard, player 2 on the pad with identity "id-b" wherever it is, player 3 on a pad
  // of GUID "guid-a" and player 4 on a pad that is not connected.
  settings.controller_source[1] = settings.controller_source[2] = settings.controller_source[3] = kSourceGamepad;
  std::strcpy(settings.controller_identity[1], "id-b");
  std::strcpy(settings.controller_guid[1], "guid-a");
  std::strcpy(settings.controller_guid[2], "guid-a");
  std::strcpy(settings.controller_guid[3], "guid-z");
  settings.binding_pad[2][static_cast<int>(launch::WiiRow::kOne)] = bind_pad_axis(kLeftX, false);
  settings.gamepad_deadzone[2] = 50;
  PlayerRemotes remotes(settings);
  HostInput host;
  host.pad_count = 2;
  host.pads[0] = input_device(7, "guid-a", "id-a");
  host.pads[1] = input_device(9, "guid-a", "id-b");
  host.pad_buttons[1] = 1u << kSouth;  // player 2's pad
  host.pad_buttons[0] = 1u << kStart;  // player 3's pad
  host.pad_axes[1][kRightY] = -32767;  // player 2 pushes the pointer up at full speed
  host.pad_axes[0][kLeftX] = -16000;   // player 3 within half the axis: not pressed
  auto out = remotes.map(host);
  EXPECT_EQ(out[0].buttons, 0);
  EXPECT_EQ(out[1].present, 1);
  EXPECT_EQ(out[1].buttons, kA);
  EXPECT_EQ(out[1].pointer_visible, 1);
  EXPECT_EQ(out[1].pointer_y, 384 - 16);
  EXPECT_EQ(out[2].present, 1);
  EXPECT_EQ(out[2].buttons, kPlus);
  EXPECT_EQ(out[3].present, 0) << "its pad is not connected";
  host.pad_axes[0][kLeftX] = -32000;
  out = remotes.map(host);
  EXPECT_EQ(out[2].buttons, kPlus | kOne);
  EXPECT_EQ(out[1].pointer_y, 384 - 32);
}

TEST(PlayerRemotes, AKeyboardPlayerTwoDrivesRemoteTwoWithItsOwnKeys) {
  LauncherSettings settings = launch::wii_default_settings();
  settings.controller_source[1] = kSourceKeyboard;
  settings.binding_key[1][static_cast<int>(launch::WiiRow::kA)] = kKeyW;
  settings.binding_key[1][static_cast<int>(launch::WiiRow::kLeft)] = bind_key_mouse(3);
  PlayerRemotes remotes(settings);
  HostInput host;
  host.keys[kKeyW] = true;
  host.mouse_buttons = 1u << 2;  // the middle button
  host.pointer_valid = true;     // player 1's mouse, not player 2's
  const auto out = remotes.map(host);
  EXPECT_EQ(out[1].present, 1);
  EXPECT_EQ(out[1].buttons, kA | kLeft);
  EXPECT_EQ(out[1].pointer_visible, 0) << "player 2 has no pointer keys";
  EXPECT_EQ(out[0].buttons, 0);
}

TEST(PlayerRemotes, TheRunsPadsAreClosedWhenItsRemotesGo) {
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
  const std::vector<SDL_JoystickID> ids = sablon::testing::attach_standard_gamepads(1, "Remotes pad");
  ASSERT_NE(ids.at(0), 0u) << SDL_GetError();
  {
    PlayerRemotes remotes(launch::wii_default_settings());
    HostInput host;
    remotes.poll(host, nullptr);
    ASSERT_EQ(host.pad_count, 1);
    EXPECT_NE(SDL_GetGamepadFromID(ids[0]), nullptr) << "open while the run polls it";
  }
  EXPECT_EQ(SDL_GetGamepadFromID(ids[0]), nullptr) << "the launcher's table let it go";
  SDL_DetachVirtualJoystick(ids[0]);
  SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

}  // namespace
}  // namespace sablon::app
