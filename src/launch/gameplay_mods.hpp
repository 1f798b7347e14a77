// The game's gameplay mods as the launcher's Mods page lists them: one package holding one feature,
// "HOME button lock", which the machine honours. A commit stores the choice in the user folder's
// gameplay-mods.cfg ("disable-home-menu=0" or "=1"), written atomically, and only when it changes.
#pragma once

#include <filesystem>
#include <optional>

#include "launcher/api/mod_provider.hpp"

namespace sablon::launch {

inline constexpr char kGameplayModsFile[] = "gameplay-mods.cfg";
inline constexpr char kGameplayPackage[] = "sablon-gameplay";
inline constexpr char kDisableHomeMenu[] = "disable-home-menu";

// The committed choice of the user folder, or nothing when none was committed (or the file is not one).
std::optional<bool> read_gameplay_mods(const std::filesystem::path& user_folder);

// The provider for the host descriptor, working on the open host state.
const TrelkLauncherCModProvider* gameplay_mod_provider();

}  // namespace sablon::launch
