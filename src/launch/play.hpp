// What Play does once the launcher has closed on it: the chosen WAD must be the one recorded in boot.cfg
// (its path and SHA-256), else it is imported first; the installed title is then verified, and the game
// run's arguments, environment and launch-decision line are made from it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launch/game_run.hpp"
#include "launch/installation.hpp"
#include "launch/package.hpp"

namespace sablon::launch {

struct PlayDecision {
  InstalledGame game;
  bool imported = false;           // the chosen WAD was imported on the way
  bool disable_home_menu = false;  // the committed gameplay mod, else the package's default
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
  std::string line;
};

// The WAD the user folder remembers choosing (game-wad.cfg), if any.
std::optional<std::filesystem::path> remembered_wad(const std::filesystem::path& user_folder);

// True when boot.cfg records this very WAD: the same absolute path and the same SHA-256.
bool wad_is_recorded(const std::filesystem::path& user_folder, const std::filesystem::path& wad);

// Prepares the run; nothing with one sentence naming the file and the reason. `chosen_wad` is ignored for
// a package that brings its own profile.
std::optional<PlayDecision> prepare_play(const TitlePackage& package, const std::filesystem::path& user_folder,
                                         const std::filesystem::path& chosen_wad, const LaunchOptions& options,
                                         std::string& sentence);

}  // namespace sablon::launch
