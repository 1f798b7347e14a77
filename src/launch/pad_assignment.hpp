// Which connected gamepad drives which remote: each player whose committed input source is a gamepad
// takes the pad whose stable identity matches the one the settings keep for that player, else the first
// pad with the kept GUID, never one an earlier player took.
#pragma once

#include <array>
#include <span>

#include "launcher/api/input_device.hpp"
#include "launcher/api/settings.hpp"

namespace sablon::launch {

inline constexpr int kNoPad = -1;

// For players 1 to `players` (at most 8), the index into `pads` of each one's gamepad, or kNoPad.
std::array<int, kLauncherMaxPlayers> assign_player_pads(const LauncherSettings& settings, int players,
                                                        std::span<const LauncherInputDevice> pads);

}  // namespace sablon::launch
