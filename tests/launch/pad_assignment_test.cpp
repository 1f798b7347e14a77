// Players find their gamepads by identity, then by GUID, each pad going to one player at most.
#include "launch/pad_assignment.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/input_devices.hpp"

namespace sablon::launch {
namespace {

using sablon::testing::input_device;

void wants(LauncherSettings& settings, int player, const char* guid, const char* identity) {
  settings.controller_source[player] = kSourceGamepad;
  std::strncpy(settings.controller_guid[player], guid, sizeof settings.controller_guid[player] - 1);
  std::strncpy(settings.controller_identity[player], identity, sizeof settings.controller_identity[player] - 1);
}

TEST(PadAssignment, IdentityFirstThenGuidAndEachPadOnce) {
  const std::vector<LauncherInputDevice> pads = {input_device(10, "guid-a", ""), input_device(11, "guid-a", "id-2"),
                                                 input_device(12, "guid-b", "id-3"), input_device(13, "guid-a", "")};
  LauncherSettings settings{};
  wants(settings, 0, "guid-a", "");      // the first free guid-a pad
  wants(settings, 1, "guid-a", "id-2");  // its own pad by identity, though an earlier player wants guid-a too
  wants(settings, 2, "guid-a", "");      // the next free guid-a pad
  wants(settings, 3, "guid-c", "id-9");  // nothing matches
  auto chosen = assign_player_pads(settings, 4, pads);
  EXPECT_EQ(chosen[0], 0);
  EXPECT_EQ(chosen[1], 1);
  EXPECT_EQ(chosen[2], 3);
  EXPECT_EQ(chosen[3], kNoPad);

  // A player on the keyboard takes no pad, and players past the count are not served.
  settings.controller_source[0] = kSourceKeyboard;
  chosen = assign_player_pads(settings, 3, pads);
  EXPECT_EQ(chosen[0], kNoPad);
  EXPECT_EQ(chosen[1], 1);
  EXPECT_EQ(chosen[2], 0);
  EXPECT_EQ(chosen[3], kNoPad);
  // A stable identity that moved to another port still finds its pad.
  const std::vector<LauncherInputDevice> moved = {input_device(20, "guid-b", "id-3"),
                                                  input_device(21, "guid-a", "id-2")};
  chosen = assign_player_pads(settings, 2, moved);
  EXPECT_EQ(chosen[1], 1);
}

}  // namespace
}  // namespace sablon::launch
