// What Play does once the launcher has closed on it: the chosen WAD must be the one recorded in boot.cfg
// (its path and SHA-256), else it is imported first; the installed title is then verified, and the game
// run's arguments, environment and launch-decision line are made from it. The WAD's size and modification
// time are kept beside the digest (wad-identity.cfg), so that a WAD that has not changed since its import
// is known without reading it; one that has is read again in pieces and hashed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/types.hpp"
#include "import/boot_record.hpp"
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

inline constexpr char kWadIdentityFile[] = "wad-identity.cfg";

// What tells a WAD file unchanged without reading it.
struct WadStat {
  u64 size = 0;
  s64 modified = 0;  // the file system's clock, in its own ticks
  bool operator==(const WadStat&) const = default;
};
std::optional<WadStat> wad_stat(const std::filesystem::path& wad);

// Keeps `stat`, taken of the WAD before it was read for `record`, as the identity of the WAD that boot.cfg
// records; nothing when the file no longer has it (it changed while it was read).
void keep_wad_identity(const std::filesystem::path& user_folder, const std::filesystem::path& wad,
                       const import::BootRecord& record, const WadStat& stat);

// True when boot.cfg records this very WAD: the same absolute path and the same SHA-256, the digest taken
// again only when the file's size or modification time differ from those kept with it.
bool wad_is_recorded(const std::filesystem::path& user_folder, const std::filesystem::path& wad);

// Prepares the run; nothing with one sentence naming the file and the reason. `chosen_wad` is ignored for
// a package that brings its own profile.
std::optional<PlayDecision> prepare_play(const TitlePackage& package, const std::filesystem::path& user_folder,
                                         const std::filesystem::path& chosen_wad, const LaunchOptions& options,
                                         std::string& sentence);

}  // namespace sablon::launch
