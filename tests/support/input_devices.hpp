// Gamepads as the launcher's polling lists them, for the tests of whatever matches players to pads.
#pragma once

#include <cstring>

#include "launcher/api/input_device.hpp"

namespace sablon::testing {

inline LauncherInputDevice input_device(u32 id, const char* guid, const char* identity) {
  LauncherInputDevice device{};
  device.instance_id = id;
  std::strncpy(device.guid, guid, sizeof device.guid - 1);
  std::strncpy(device.identity, identity, sizeof device.identity - 1);
  return device;
}

}  // namespace sablon::testing
