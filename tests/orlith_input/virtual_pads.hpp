// A fixture for tests that plug SDL virtual gamepads into the registry, with a fresh configuration folder.
#pragma once

#include <SDL3/SDL_init.h>
#include <SDL3/SDL_joystick.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "renderer/orlith/input/controller_registry.hpp"
#include "renderer/orlith/start_config.hpp"

namespace orlith::input {

class VirtualPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_config;
    const auto* test = ::testing::UnitTest::GetInstance();
    folder_ = std::filesystem::temp_directory_path() /
              ("input-" + std::to_string(test->random_seed()) + "-" + test->current_test_info()->test_suite_name() +
               "-" + test->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    config_ = (folder_ / "config").string();
    g_config.configDir = config_.c_str();
    reset_port_preferences();
    ASSERT_TRUE(initialize());
  }
  void TearDown() override {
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
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    EXPECT_NE(id, 0u) << SDL_GetError();
    attached_.push_back(id);
    return id;
  }

  std::filesystem::path config() const { return folder_ / "config"; }

 private:
  OrlithStartConfig saved_{};
  std::filesystem::path folder_;
  std::string config_;
  std::vector<SDL_JoystickID> attached_;
};

}  // namespace orlith::input
