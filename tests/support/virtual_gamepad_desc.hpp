// The SDL virtual gamepad that the launcher's tests and the pad benchmarks plug in: every standard button
// and axis, under a name of the caller's.
#pragma once

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_joystick.h>

#include <vector>

namespace sablon::testing {

inline SDL_VirtualJoystickDesc standard_virtual_gamepad(const char* name) {
  SDL_VirtualJoystickDesc desc;
  SDL_INIT_INTERFACE(&desc);
  desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
  desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
  desc.name = name;
  return desc;
}

// Plugs in `count` such gamepads; SDL lists them after the joystick update this makes. A failed attach
// gives id 0.
inline std::vector<SDL_JoystickID> attach_standard_gamepads(int count, const char* name) {
  std::vector<SDL_JoystickID> ids;
  const SDL_VirtualJoystickDesc desc = standard_virtual_gamepad(name);
  for (int i = 0; i < count; ++i) ids.push_back(SDL_AttachVirtualJoystick(&desc));
  SDL_UpdateJoysticks();
  return ids;
}

}  // namespace sablon::testing
