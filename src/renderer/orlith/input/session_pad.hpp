// The pad and pointer that the session hands the host each tick, computed from plain readings: the fixed
// keyboard layout and first gamepad used when no controller profile is loaded, and the mouse pointer over
// the presented picture.
#pragma once

#include <SDL3/SDL_gamepad.h>

#include <array>
#include <cstdint>

#include "renderer/orlith/gpu/viewport.hpp"
#include "renderer/orlith/window/window_size.hpp"
#include "renderer_api/native_gx_status.hpp"
#include "renderer_api/plain_exports.hpp"

namespace morvik::session_input {

inline constexpr MorvikNativeGxPortState kNeutralPad = {0, 0x80, 0x80, 0x80, 0x80, 0, 0, {0, 0}};

// One look at a gamepad: its six axes and a bit per button down.
struct GamepadReading {
  std::array<std::int16_t, SDL_GAMEPAD_AXIS_COUNT> axes{};
  std::uint32_t buttons = 0;  // bit n: gamepad button n is down
};
GamepadReading read_gamepad(SDL_Gamepad* gamepad);

// The fixed keyboard layout over a keyboard state indexed by scancode.
MorvikNativeGxPortState fallback_keyboard(const bool* keys);
// The gamepad merged over the keyboard's result.
void merge_fallback_gamepad(MorvikNativeGxPortState& pad, const GamepadReading& gamepad);

struct Pointer {
  bool valid = false;
  std::uint32_t buttons = 0;  // kMorvikNativeGxPointer*
  std::uint16_t x = 0;        // 0..65535 across the image
  std::uint16_t y = 0;
};

// The mouse (in window points, with SDL's button mask) over the image that fills `image` (in window pixels)
// of a window of `size`.
Pointer pointer_over_image(float mouse_x, float mouse_y, std::uint32_t mouse_buttons, const OrlithWindowSize& size,
                           const orlith::webgpu::Viewport& image);

}  // namespace morvik::session_input
