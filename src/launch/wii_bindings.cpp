/*
 * Fills the launcher's default settings once and hands out that single record. Both tables are
 * indexed by row and must follow WiiRow's order; an entry left out at the end would still compile
 * and bind that row to 0.
 */
#include "launch/wii_bindings.hpp"

#include <array>

namespace sablon::launch {

namespace {

// SDL scancodes of the default keys.
constexpr std::array<s32, kWiiRowCount> kDefaultKeys = {
    82,  // Up
    81,  // Down
    80,  // Left
    79,  // Right
    30,  // 1
    31,  // 2
    46,  // =
    45,  // -
    27,  // X
    29,  // Z
    74,  // Home
    12,  // I
    14,  // K
    13,  // J
    15,  // L
};

// SDL's gamepad buttons and axes.
constexpr int kPadSouth = 0, kPadEast = 1, kPadWest = 2, kPadNorth = 3, kPadBack = 4, kPadGuide = 5, kPadStart = 6;
constexpr int kPadDpadUp = 11, kPadDpadDown = 12, kPadDpadLeft = 13, kPadDpadRight = 14;
constexpr int kAxisRightX = 2, kAxisRightY = 3;

// The flag picks the half of the axis. SDL's vertical axes grow downwards, so pointer up takes the
// right stick's Y with false, the negative half, and pointer down takes it with true.
constexpr std::array<s32, kWiiRowCount> kDefaultPads = {
    bind_pad_button(kPadDpadUp),      bind_pad_button(kPadDpadDown),     bind_pad_button(kPadDpadLeft),
    bind_pad_button(kPadDpadRight),   bind_pad_button(kPadWest),         bind_pad_button(kPadNorth),
    bind_pad_button(kPadStart),       bind_pad_button(kPadBack),         bind_pad_button(kPadSouth),
    bind_pad_button(kPadEast),        bind_pad_button(kPadGuide),        bind_pad_axis(kAxisRightY, false),
    bind_pad_axis(kAxisRightY, true), bind_pad_axis(kAxisRightX, false), bind_pad_axis(kAxisRightX, true),
};

// Fields not set here start at zero, including the keys of every player but the first.
LauncherSettings make_defaults() {
  LauncherSettings settings{};
  settings.window_scale = 1;
  settings.enable_audio = 1;
  settings.audio_freq = 32000;
  settings.volume = 100;
  for (s32& deadzone : settings.gamepad_deadzone) deadzone = 15;
  settings.controller_source[0] = kSourceKeyboard;
  settings.keyboard_mouse = 1;
  for (int row = 0; row < kWiiRowCount; ++row) {
    settings.binding_key[0][row] = kDefaultKeys[row];
    for (int player = 0; player < kLauncherMaxPlayers; ++player) settings.binding_pad[player][row] = kDefaultPads[row];
  }
  return settings;
}

}  // namespace

const LauncherSettings& wii_default_settings() {
  // Lives until the program ends, as the descriptor keeps its address.
  static const LauncherSettings defaults = make_defaults();
  return defaults;
}

}  // namespace sablon::launch
