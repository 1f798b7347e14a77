/*
 * Checks that sensor readings are turned to match the display's orientation, and that reads and
 * shutdown behave when no sensor is open.
 */
#include "renderer/orlith/input/device_sensors.hpp"

#include <SDL3/SDL_video.h>
#include <gtest/gtest.h>

namespace orlith::device {
namespace {

TEST(DeviceSensors, RotationFollowsTheDisplay) {
  struct Case {
    SDL_DisplayOrientation natural, current;
    std::array<float, 3> expected;
  };
  // A quarter turn maps (x, y) to (-y, x), so 1, 2 becomes -2, 1; z never changes. Landscape to
  // portrait is one step back, which counts as three forward and gives 2, -1.
  const Case cases[] = {
      {SDL_ORIENTATION_PORTRAIT, SDL_ORIENTATION_LANDSCAPE, {-2, 1, 3}},            // a quarter turn
      {SDL_ORIENTATION_LANDSCAPE, SDL_ORIENTATION_LANDSCAPE_FLIPPED, {-1, -2, 3}},  // a half turn
      {SDL_ORIENTATION_LANDSCAPE, SDL_ORIENTATION_PORTRAIT, {2, -1, 3}},            // three quarters
      {SDL_ORIENTATION_PORTRAIT_FLIPPED, SDL_ORIENTATION_PORTRAIT_FLIPPED, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::array<float, 3> values = {1, 2, 3};
    correct_for_rotation(values.data(), quarter_turns(c.natural), quarter_turns(c.current));
    EXPECT_EQ(values, c.expected) << c.natural << " -> " << c.current;
  }
  EXPECT_EQ(quarter_turns(SDL_ORIENTATION_UNKNOWN), -1);
}

TEST(DeviceSensors, NoMotorAndRefusedReads) {
  EXPECT_FALSE(rumble_available());
  float values[3] = {};
  // A null buffer or a count of zero is refused with false.
  EXPECT_FALSE(gyro(nullptr, 3));
  EXPECT_FALSE(accel(values, 0));
  shutdown();  // nothing open: nothing happens
  shutdown();
}

}  // namespace
}  // namespace orlith::device
