// The Wii Remote as the launcher binds it: fifteen rows per player, the remote's eleven buttons and the
// four directions in which a held input moves its pointer, and the settings a launcher run starts from
// (the descriptor's defaults record), with each row's default key for player 1 and default gamepad input
// for every player.
//
//   row  remote          player 1's key   gamepad input
//    0   D-pad up        Up               D-pad up
//    1   D-pad down      Down             D-pad down
//    2   D-pad left      Left             D-pad left
//    3   D-pad right     Right            D-pad right
//    4   1               1                west face button
//    5   2               2                north face button
//    6   plus            =                start
//    7   minus           -                back
//    8   A               X                south face button
//    9   B               Z                east face button
//   10   HOME            Home             guide
//   11   pointer up      I                right stick up
//   12   pointer down    K                right stick down
//   13   pointer left    J                right stick left
//   14   pointer right   L                right stick right
//
// The rows are in the order the launcher's controller page lists and labels them.
//
// Player 1 plays on the keyboard and mouse: the mouse over the picture is the pointer, its left and right
// buttons A and B. Players 2 to 4 start with no input source.
#pragma once

#include "base/types.hpp"
#include "launcher/api/settings.hpp"

namespace sablon::launch {

enum class WiiRow : int {
  kUp,
  kDown,
  kLeft,
  kRight,
  kOne,
  kTwo,
  kPlus,
  kMinus,
  kA,
  kB,
  kHome,
  kPointerUp,
  kPointerDown,
  kPointerLeft,
  kPointerRight,
};
inline constexpr int kWiiRowCount = 15;

// The settings record before config.ini is read over it.
const LauncherSettings& wii_default_settings();

}  // namespace sablon::launch
