// Where a window is on the desktop, as the launcher and its host hand it to each other: the client
// area's top-left corner (negative on a display left of or above the primary one) and its size, in the
// window system's units.
#pragma once

#include "base/types.hpp"

struct LauncherWindowFrame {
  s32 x, y;
  s32 width, height;
  bool operator==(const LauncherWindowFrame&) const = default;
};
