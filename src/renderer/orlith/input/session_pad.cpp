/*
 * Turns plain readings into pad and pointer values, keeping no state between calls. The keyboard
 * builds a whole pad first and the gamepad is then merged over it: a stick axis outside the dead
 * zone replaces the keyboard's value, buttons add up and the larger trigger wins. The merge works
 * on a GamepadReading, so the device itself is queried in read_gamepad alone. The pointer is
 * worked out separately, from window points through window pixels to a 16-bit position across the
 * image.
 */
#include "renderer/orlith/input/session_pad.hpp"

#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_scancode.h>

#include <algorithm>
#include <cmath>

namespace morvik::session_input {
namespace {

constexpr std::int32_t kStickStep = 100;
constexpr std::int32_t kAxisDeadZone = 4095;
// The test against this is strict, so a click needs a trigger of at least 230, which an SDL axis
// reaches at 29440.
constexpr std::int32_t kTriggerClick = 229;

struct KeyButton {
  SDL_Scancode key;
  std::uint32_t bit;
};
constexpr std::array<KeyButton, 12> kKeyButtons = {{
    {SDL_SCANCODE_X, kMorvikNativeGxPadA},
    {SDL_SCANCODE_Z, kMorvikNativeGxPadB},
    {SDL_SCANCODE_C, kMorvikNativeGxPadX},
    {SDL_SCANCODE_V, kMorvikNativeGxPadY},
    {SDL_SCANCODE_RETURN, kMorvikNativeGxPadStart},
    {SDL_SCANCODE_A, kMorvikNativeGxPadZ},
    {SDL_SCANCODE_S, kMorvikNativeGxPadL},
    {SDL_SCANCODE_D, kMorvikNativeGxPadR},
    {SDL_SCANCODE_KP_4, kMorvikNativeGxPadLeft},
    {SDL_SCANCODE_KP_6, kMorvikNativeGxPadRight},
    {SDL_SCANCODE_KP_2, kMorvikNativeGxPadDown},
    {SDL_SCANCODE_KP_8, kMorvikNativeGxPadUp},
}};

struct PadButton {
  SDL_GamepadButton button;
  std::uint32_t bit;
};
// The left shoulder gives only the digital L, and the right shoulder is Z, so a gamepad's digital
// R comes from the travel of its right trigger.
constexpr std::array<PadButton, 11> kPadButtons = {{
    {SDL_GAMEPAD_BUTTON_SOUTH, kMorvikNativeGxPadA},
    {SDL_GAMEPAD_BUTTON_EAST, kMorvikNativeGxPadB},
    {SDL_GAMEPAD_BUTTON_WEST, kMorvikNativeGxPadX},
    {SDL_GAMEPAD_BUTTON_NORTH, kMorvikNativeGxPadY},
    {SDL_GAMEPAD_BUTTON_START, kMorvikNativeGxPadStart},
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, kMorvikNativeGxPadZ},
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, kMorvikNativeGxPadL},
    {SDL_GAMEPAD_BUTTON_DPAD_LEFT, kMorvikNativeGxPadLeft},
    {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, kMorvikNativeGxPadRight},
    {SDL_GAMEPAD_BUTTON_DPAD_DOWN, kMorvikNativeGxPadDown},
    {SDL_GAMEPAD_BUTTON_DPAD_UP, kMorvikNativeGxPadUp},
}};

// 128 is the centre: one key gives 228 or 28, and opposite keys held together cancel to 128.
std::uint8_t key_axis(const bool* keys, SDL_Scancode positive, SDL_Scancode negative) {
  return static_cast<std::uint8_t>(128 + kStickStep * keys[positive] - kStickStep * keys[negative]);
}

bool outside_dead_zone(std::int32_t value) { return value < -kAxisDeadZone || value > kAxisDeadZone; }

// Maps the signed axis to a byte: -32768 / 256 + 128 is 0 and 32767 / 256 + 128 is 255.
std::uint8_t axis_x(std::int32_t value) { return static_cast<std::uint8_t>(value / 256 + 128); }
// SDL's Y grows downwards and the pad's upwards, hence the negation. Full up, -32768, comes to
// 256, which the cast would wrap to 0 without the limit; full down gives 1.
std::uint8_t axis_y(std::int32_t value) { return static_cast<std::uint8_t>(std::min(-value / 256 + 128, 255)); }
std::uint8_t trigger(std::int32_t value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value >> 7); }

// Rounds to nearest: 320 of 640 is 32767.5 and becomes 32768.
std::uint16_t across(double position, double extent) {
  return static_cast<std::uint16_t>(std::clamp<long>(std::lround(position * 65535.0 / extent), 0, 65535));
}

}  // namespace

GamepadReading read_gamepad(SDL_Gamepad* gamepad) {
  GamepadReading reading;
  for (int axis = 0; axis < SDL_GAMEPAD_AXIS_COUNT; ++axis) {
    reading.axes[static_cast<std::size_t>(axis)] = SDL_GetGamepadAxis(gamepad, static_cast<SDL_GamepadAxis>(axis));
  }
  // Bits are numbered by SDL button; merge_fallback_gamepad turns them into pad bits through the
  // same table, so a button missing from it is never recorded.
  for (const PadButton& b : kPadButtons) {
    if (SDL_GetGamepadButton(gamepad, b.button)) reading.buttons |= 1u << b.button;
  }
  return reading;
}

MorvikNativeGxPortState fallback_keyboard(const bool* keys) {
  MorvikNativeGxPortState pad{};
  pad.stick_x = key_axis(keys, SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT);
  pad.stick_y = key_axis(keys, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN);
  pad.substick_x = key_axis(keys, SDL_SCANCODE_L, SDL_SCANCODE_J);
  pad.substick_y = key_axis(keys, SDL_SCANCODE_I, SDL_SCANCODE_K);
  for (const KeyButton& k : kKeyButtons) {
    if (keys[k.key]) pad.buttons |= k.bit;
  }
  // The table already set the digital L and R for these keys; this adds the full analogue travel.
  if (keys[SDL_SCANCODE_S]) pad.trigger_l = 255;
  if (keys[SDL_SCANCODE_D]) pad.trigger_r = 255;
  return pad;
}

void merge_fallback_gamepad(MorvikNativeGxPortState& pad, const GamepadReading& gamepad) {
  const auto axis = [&](SDL_GamepadAxis a) { return static_cast<std::int32_t>(gamepad.axes[a]); };
  // Inside the dead zone the keyboard's value stays. Outside it nothing is rescaled, so the stick
  // goes from 128 straight to 144 at a reading of 4096.
  if (outside_dead_zone(axis(SDL_GAMEPAD_AXIS_LEFTX))) pad.stick_x = axis_x(axis(SDL_GAMEPAD_AXIS_LEFTX));
  if (outside_dead_zone(axis(SDL_GAMEPAD_AXIS_LEFTY))) pad.stick_y = axis_y(axis(SDL_GAMEPAD_AXIS_LEFTY));
  if (outside_dead_zone(axis(SDL_GAMEPAD_AXIS_RIGHTX))) pad.substick_x = axis_x(axis(SDL_GAMEPAD_AXIS_RIGHTX));
  if (outside_dead_zone(axis(SDL_GAMEPAD_AXIS_RIGHTY))) pad.substick_y = axis_y(axis(SDL_GAMEPAD_AXIS_RIGHTY));
  for (const PadButton& b : kPadButtons) {
    if (gamepad.buttons & (1u << b.button)) pad.buttons |= b.bit;
  }
  pad.trigger_l = std::max(pad.trigger_l, trigger(axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER)));
  pad.trigger_r = std::max(pad.trigger_r, trigger(axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER)));
  if (pad.trigger_l > kTriggerClick) pad.buttons |= kMorvikNativeGxPadL;
  if (pad.trigger_r > kTriggerClick) pad.buttons |= kMorvikNativeGxPadR;
}

Pointer pointer_over_image(float mouse_x, float mouse_y, std::uint32_t mouse_buttons, const OrlithWindowSize& size,
                           const orlith::webgpu::Viewport& image) {
  Pointer pointer;
  if (size.width == 0 || size.height == 0 || size.pixelWidth == 0 || size.pixelHeight == 0) return pointer;
  if (!std::isfinite(mouse_x) || !std::isfinite(mouse_y)) return pointer;
  const double width = image.width;
  const double height = image.height;
  // The negated comparisons, here and in the bounds test below, also turn away NaN.
  if (!(width > 0) || !(height > 0)) return pointer;
  // Points become pixels before the image's offset is taken off: 400 in a window of 800 points and
  // 1600 pixels is 800, or 600 in an image whose left edge is at 200.
  const double x = static_cast<double>(mouse_x) * size.pixelWidth / size.width - image.left;
  const double y = static_cast<double>(mouse_y) * size.pixelHeight / size.height - image.top;
  if (!(x >= 0 && x < width && y >= 0 && y < height)) return pointer;
  pointer.valid = true;
  if (mouse_buttons & SDL_BUTTON_LMASK) pointer.buttons |= kMorvikNativeGxPointerLeft;
  if (mouse_buttons & SDL_BUTTON_RMASK) pointer.buttons |= kMorvikNativeGxPointerRight;
  if (mouse_buttons & SDL_BUTTON_MMASK) pointer.buttons |= kMorvikNativeGxPointerMiddle;
  pointer.x = across(x, width);
  pointer.y = across(y, height);
  return pointer;
}

}  // namespace morvik::session_input
