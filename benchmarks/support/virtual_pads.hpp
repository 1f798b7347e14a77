// SDL virtual gamepads with every standard button and axis, for the benchmarks of pad polling; SDL lists
// them after the joystick update this makes.
#pragma once

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_joystick.h>

#include <vector>

namespace sablon::bench {

inline std::vector<SDL_JoystickID> attach_virtual_pads(int count, const char* name) {
  std::vector<SDL_JoystickID> ids;
  for (int i = 0; i < count; ++i) {
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = name;
    ids.push_back(SDL_AttachVirtualJoystick(&desc));
  }
  SDL_UpdateJoysticks();
  return ids;
}

}  // namespace sablon::bench
