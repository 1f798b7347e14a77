// Once per tick: SDL's events go to ImGui, to the input subsystem and to the swap chain, and come back as
// the platform's event list, which ends with an entry of type 0.
#pragma once

#include <SDL3/SDL_events.h>

#include <cstdint>

#include "renderer/orlith/window/window_size.hpp"

enum OrlithPlatformEventType : std::uint32_t {
  kOrlithEventEnd = 0,
  kOrlithEventQuit = 1,
  kOrlithEventSdl = 2,
  kOrlithEventWindowMoved = 3,
  kOrlithEventWindowResized = 4,
  kOrlithEventControllerAdded = 5,
  kOrlithEventControllerRemoved = 6,
  kOrlithEventPaused = 7,
  kOrlithEventUnpaused = 8,
  kOrlithEventDisplayScaleChanged = 9,
};

struct OrlithPlatformEvent {
  OrlithPlatformEventType type;
  union {
    SDL_Event sdl;
    std::int32_t position[2];
    OrlithWindowSize windowSize;
    std::int32_t controllerResult;
    std::uint32_t joystickId;
  } payload;
};

namespace orlith::window {

// The input subsystem's entries the event loop feeds; the library's start-up installs them.
struct InputHooks {
  void (*initialize)() = nullptr;
  void (*shutdown)() = nullptr;
  int (*add_controller)(std::uint32_t joystickId) = nullptr;
  void (*remove_controller)(std::uint32_t joystickId) = nullptr;
  void (*set_mouse_scroll)(float x, float y) = nullptr;
  void (*latch_key)(std::uint32_t scancode, bool down) = nullptr;
};

void install_input_hooks(const InputHooks& hooks);
const InputHooks& input_hooks();

const OrlithPlatformEvent* poll_events();
void follow_window_size();
void reset_event_loop();

}  // namespace orlith::window

extern "C" void orlith_follow_window_size();
