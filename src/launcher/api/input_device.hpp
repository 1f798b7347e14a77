// One connected gamepad as the launcher's polling reports it.
#pragma once

#include "base/types.hpp"

inline constexpr int kLauncherMaxPads = 8;

struct LauncherInputDevice {
  u32 instance_id;    // SDL joystick instance id
  char name[64];      // SDL's name, "Gamepad" when it has none
  char guid[40];      // SDL GUID text
  s32 gyro_valid;     // a gyro sample was read during this poll
  f32 gyro_z;         // rotation rate about z of that sample, rad/s
  char identity[65];  // stable identity, 64 lower-case hex digits, or empty
};
