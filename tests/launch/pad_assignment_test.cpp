// Players find their gamepads by identity, then by GUID, each pad going to one player at most.
#include "launch/pad_assignment.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace sablon::launch {
namespace {

LauncherInputDevice pad(u32 id, const char* guid, const char* identity) {
  LauncherInputDevice device{};
  device.instance_id = id;
  std::strncpy(device.guid, guid, sizeof device.guid - 1);
  std::strncpy(device.identity, identity, sizeof device.identity - 1);
  return device;
}

void wants(LauncherSettings& settings, int player, const char* guid, const char* identity) {
  settings.controller_source[player] = kSourceGamepad;
  std::strncpy(settings.controller_guid[player], guid, sizeof settings.controller_guid[player] - 1);
  std::strncpy(settings.controller_identity[player], identity, sizeof settings.controller_identity[player] - 1);
}

TEST(PadAssignment, IdentityFirstThenGuidAndEachPadOnce) {
  const std::vector<LauncherInputDevice> pads = {pad(10, "guid-a", ""), pad(11, "guid-a", "id-2"),
                                                 pad(12, "guid-b", "id-3"), pad(13, "guid-a", "")};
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
  const std::vector<LauncherInputDevice> moved = {pad(20, "guid-b", "id-3"), pad(21, "guid-a", "id-2")};
  chosen = assign_player_pads(settings, 2, moved);
  EXPECT_EQ(chosen[1], 1);
}

}  // namespace
}  // namespace sablon::launch
