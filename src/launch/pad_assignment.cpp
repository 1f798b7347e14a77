#include "launch/pad_assignment.hpp"

#include <algorithm>
#include <string_view>

namespace sablon::launch {

namespace {

template <std::size_t N>
std::string_view text_of(const char (&field)[N]) {
  return {field, std::find(field, field + N, '\0')};
}

}  // namespace

std::array<int, kLauncherMaxPlayers> assign_player_pads(const LauncherSettings& settings, int players,
                                                        std::span<const LauncherInputDevice> pads) {
  std::array<int, kLauncherMaxPlayers> chosen;
  chosen.fill(kNoPad);
  std::array<bool, kLauncherMaxPads> taken{};
  const std::size_t count = std::min<std::size_t>(pads.size(), kLauncherMaxPads);
  const int wanted = std::clamp(players, 0, kLauncherMaxPlayers);
  // Identities first for every player, so that a pad found by its identity is never taken by an earlier
  // player's GUID match.
  for (const bool by_identity : {true, false}) {
    for (int player = 0; player < wanted; ++player) {
      if (settings.controller_source[player] != kSourceGamepad || chosen[player] != kNoPad) continue;
      const std::string_view want =
          by_identity ? text_of(settings.controller_identity[player]) : text_of(settings.controller_guid[player]);
      if (want.empty()) continue;
      for (std::size_t i = 0; i < count; ++i) {
        const std::string_view have = by_identity ? text_of(pads[i].identity) : text_of(pads[i].guid);
        if (!taken[i] && have == want) {
          chosen[player] = static_cast<int>(i);
          taken[i] = true;
          break;
        }
      }
    }
  }
  return chosen;
}

}  // namespace sablon::launch
