// The native GX session's input: loading the controller profile and keyboard-and-mouse bindings at start,
// the pump that polls the window's events and turns keyboard, mouse and gamepads into the first player's
// pad and pointer, and the release of it all at stop. Main thread only.
#pragma once

#include <cstdint>

#include "renderer/orlith/input/play_mode.hpp"
#include "renderer/orlith/input/port_profile.hpp"
#include "renderer/orlith/window/event_loop.hpp"
#include "renderer_api/native_gx_status.hpp"

namespace morvik::session_input {

inline constexpr std::uint64_t kUnforcedPumpIntervalNs = 4'000'000;

// The platform services the pump calls; the real platform unless a test supplies its own.
struct PumpPlatform {
  const OrlithPlatformEvent* (*update)();  // polls the window's events, ended by an entry of type 0
  SDL_Window* (*window)();                 // null while there is none
  OrlithWindowSize (*window_size)();
  std::uint64_t (*now_ns)() = nullptr;  // the clock that paces unforced pumps; null: SDL's tick count
};
const PumpPlatform& orlith_platform();

struct PumpContext {
  bool initialized = false;           // the platform is up; otherwise the pump does nothing
  bool hidden = false;                // the session runs hidden: the pad stays neutral
  std::uint64_t presentedAspect = 0;  // the last presented frame's display aspect, width << 32 | height
  const PumpPlatform* platform = nullptr;
};

// The start's input steps. Unless hidden, loads the profile named by MORVIK_CONTROLLER_PROFILE and, with a
// profile, the bindings in MORVIK_KEYBOARD_MOUSE and the sensitivity file of MORVIK_MOUSE_SENSITIVITY_FILE.
// Throws std::runtime_error with the session's error sentence when a profile or the bindings do not load.
void start(bool hidden);
// Whether the keyboard-and-mouse bindings were loaded at start (the UI then navigates by keyboard).
bool keyboard_mouse_loaded();

// Polls the platform and writes `close_requested`, the pad and the pointer fields of `status`. Unforced
// pumps run at most once per 4 ms.
void pump(bool force, const PumpContext& context, MorvikNativeGxStatus& status);

// Closes every gamepad the session holds and returns the ports and mouse controls to their defaults.
void stop();

// The state the pump keeps, for the library's exports and for tests.
gamecube_input::ControllerPorts& controller_ports();
keyboard_mouse::MouseControls& mouse_controls();

}  // namespace morvik::session_input
