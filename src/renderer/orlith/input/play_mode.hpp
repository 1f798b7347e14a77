// The keyboard-and-mouse play mode of the keyboard port: while a host keeps renewing its lease the bindings
// drive the port and a captured mouse accumulates look; without the lease the port navigates menus.
// Escape pauses and resumes play.
#pragma once

#include <SDL3/SDL_video.h>

#include <cstdint>
#include <filesystem>

#include "renderer/orlith/input/keyboard_mouse_settings.hpp"
#include "renderer_api/native_gx_status.hpp"
#include "renderer_api/plain_exports.hpp"

namespace morvik::keyboard_mouse {

inline constexpr std::int32_t kLeasePumps = 6;
inline constexpr float kLookRadiansPerCount = 0.0013089969f;  // 0.075 degrees at 100 %
inline constexpr float kDiagonal = 0.70710677f;

// The run-time record after the settings; `output` is exactly what the host reads.
struct PlayState {
  MorvikNativeGxKeyboardMouse output{};
  std::int32_t lease = 0;  // pumps left before the port falls back to menus
  bool bindingsLoaded = false;
  bool captured = false;         // the window is in relative mouse mode for this mode
  std::uint8_t captureMask = 0;  // buttons down when capture began; ignored until released
  bool lastLeft = false;
  bool previousCyclePrevious = false;
  bool previousCycleNext = false;
  bool previousConfirm = false;
  bool alternate = false;
  bool escapeLatch = false;
  bool paused = false;
  bool saveFailed = false;
};

struct MouseControls {
  Settings settings;
  std::filesystem::path sensitivityFile;  // empty: the sensitivity is not saved
  PlayState play;
};

// How the mode captures the mouse; the window library's relative mode unless a test replaces it.
struct MouseCapture {
  bool (*set_relative)(SDL_Window* window, bool on);
  void (*take_motion)(float& dx, float& dy);  // relative motion since the last call
};
const MouseCapture& sdl_mouse_capture();

// `keys` is null without keyboard focus; `window` null when none exists; `mouse` is the button mask
// (bit 0 left), 0 without a window.
void play_step(MouseControls& controls, MorvikNativeGxPortState& port, const bool* keys, SDL_Window* window,
               std::uint32_t mouse, const MouseCapture& capture = sdl_mouse_capture());

// The pause window with the sensitivity slider; draws only while paused and a UI context exists.
void draw_mouse_settings(MouseControls& controls);

}  // namespace morvik::keyboard_mouse
