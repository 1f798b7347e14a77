// SDL virtual gamepads for the launcher's tests: plugged in by name, unplugged one by one or all at once
// when the set goes.
#pragma once

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_joystick.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "virtual_gamepad_desc.hpp"

namespace sablon::testing {

class VirtualGamepads {
 public:
  VirtualGamepads() = default;
  VirtualGamepads(const VirtualGamepads&) = delete;
  VirtualGamepads& operator=(const VirtualGamepads&) = delete;
  ~VirtualGamepads() { clear(); }

  // A gamepad with every standard button and axis; SDL lists it after the next joystick update, which
  // this makes.
  SDL_JoystickID attach(const char* name) { return attach(standard_gamepad(name)); }
  // The description of such a gamepad, for a test that adds its own callbacks.
  static SDL_VirtualJoystickDesc standard_gamepad(const char* name) { return standard_virtual_gamepad(name); }
  SDL_JoystickID attach(const SDL_VirtualJoystickDesc& desc) {
    const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    EXPECT_NE(id, 0u) << SDL_GetError();
    if (id != 0) ids_.push_back(id);
    SDL_UpdateJoysticks();
    return id;
  }
  void detach(SDL_JoystickID id) {
    SDL_DetachVirtualJoystick(id);
    std::erase(ids_, id);
    SDL_UpdateJoysticks();
  }
  void clear() {
    for (SDL_JoystickID id : ids_) SDL_DetachVirtualJoystick(id);
    ids_.clear();
  }
  const std::vector<SDL_JoystickID>& ids() const { return ids_; }

 private:
  std::vector<SDL_JoystickID> ids_;
};

}  // namespace sablon::testing
