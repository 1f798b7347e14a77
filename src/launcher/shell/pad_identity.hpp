// A gamepad's stable identity: a digest of its GUID and of where it is plugged in (or its serial), the
// same across reconnection and restarts. Plain functions, apart from SDL.
#pragma once

#include <string>

namespace sablon::launcher {

// The stable /sys/devices folder of an input node such as /dev/input/event5, found under `sysfs_root`
// ("/sys" on a running system): the device the node belongs to, above the numbers the kernel hands out
// anew on each connection. Empty when the node is not an input node or the tree has no such device.
std::string stable_device_path(const char* node, const char* sysfs_root = "/sys");

}  // namespace sablon::launcher
