// A fixture for tests that plug SDL virtual gamepads into the registry, with a fresh configuration folder.
#pragma once

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_joystick.h>
#include <SDL3/SDL_timer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "renderer/orlith/input/controller_registry.hpp"
#include "renderer/orlith/start_config.hpp"

namespace orlith::input {

class VirtualPadTest : public ::testing::Test {
 protected:
  // The folder name holds the random seed, the suite and the test, so different tests do not share
  // a folder. Leftovers of an earlier run with the same name are removed first.
  void SetUp() override {
    saved_ = g_config;
    const auto* test = ::testing::UnitTest::GetInstance();
    folder_ = std::filesystem::temp_directory_path() /
              ("input-" + std::to_string(test->random_seed()) + "-" + test->current_test_info()->test_suite_name() +
               "-" + test->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    // A member, because configDir keeps a bare pointer into this string until TearDown() puts the
    // old configuration back.
    config_ = (folder_ / "config").string();
    g_config.configDir = config_.c_str();
    reset_port_preferences();
    ASSERT_TRUE(initialize());
  }
  // Handles are closed before the registry shuts down, and the virtual devices are detached while
  // SDL's joystick part is still running.
  void TearDown() override {
    for (SDL_Joystick* joystick : opened_) SDL_CloseJoystick(joystick);
    shutdown();
    for (SDL_JoystickID id : attached_) SDL_DetachVirtualJoystick(id);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMEPAD | SDL_INIT_SENSOR);
    reset_port_preferences();
    g_config = saved_;
    std::filesystem::remove_all(folder_);
  }

  SDL_JoystickID attach(std::uint16_t vendor, std::uint16_t product, const char* name) {
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    // Two sticks with two axes each and two triggers. The 15 buttons reach from SOUTH up to the
    // right side of the D-pad in SDL's order.
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    return attach(desc);
  }

  // A virtual pad described in full, for rumble, LED and sensor callbacks.
  SDL_JoystickID attach(const SDL_VirtualJoystickDesc& desc) {
    const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    EXPECT_NE(id, 0u) << SDL_GetError();
    attached_.push_back(id);
    return id;
  }

  std::filesystem::path config() const { return folder_ / "config"; }

  // Moves a virtual pad's control; readers see it after the next joystick update.
  void set_axis(SDL_JoystickID id, SDL_GamepadAxis axis, std::int16_t value) {
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(joystick(id), axis, value)) << SDL_GetError();
    SDL_UpdateJoysticks();
  }
  // A trigger's raw axis spans the whole signed range and reads as 0..32767; this sets the reading.
  void set_trigger(SDL_JoystickID id, SDL_GamepadAxis axis, std::int32_t reading) {
    // A reading of 29440 sends 26114. The full 32767 would give 32768, which does not fit in 16
    // bits, so it is capped.
    set_axis(id, axis, static_cast<std::int16_t>(std::min(2 * reading - 32768 + 2, 32767)));
  }
  void set_button(SDL_JoystickID id, SDL_GamepadButton button, bool down) {
    ASSERT_TRUE(SDL_SetJoystickVirtualButton(joystick(id), button, down)) << SDL_GetError();
    SDL_UpdateJoysticks();
  }
  void send_sensor(SDL_JoystickID id, SDL_SensorType type, const float* values, int count) {
    ASSERT_TRUE(SDL_SendJoystickVirtualSensorData(joystick(id), type, SDL_GetTicksNS(), values, count))
        << SDL_GetError();
    SDL_UpdateJoysticks();
  }
  void detach(SDL_JoystickID id) {
    // The fixture's own handles to the device are closed first. erase() returns the next element,
    // so the iterator moves on by itself in the other branch alone.
    for (auto it = opened_.begin(); it != opened_.end();) {
      if (SDL_GetJoystickID(*it) == id) {
        SDL_CloseJoystick(*it);
        it = opened_.erase(it);
      } else {
        ++it;
      }
    }
    SDL_DetachVirtualJoystick(id);
    // Keeps TearDown() from detaching the same device again.
    std::erase(attached_, id);
    SDL_UpdateJoysticks();
  }

 private:
  OrlithStartConfig saved_{};
  std::filesystem::path folder_;
  std::string config_;
  std::vector<SDL_JoystickID> attached_;
  std::vector<SDL_Joystick*> opened_;

  // Opens a device at its first use and returns the same handle afterwards, so one close per entry
  // is enough. A failed open is not stored, and the caller's SDL call then reports the error.
  SDL_Joystick* joystick(SDL_JoystickID id) {
    for (SDL_Joystick* j : opened_) {
      if (SDL_GetJoystickID(j) == id) return j;
    }
    SDL_Joystick* j = SDL_OpenJoystick(id);
    if (j != nullptr) opened_.push_back(j);
    return j;
  }
};

}  // namespace orlith::input
