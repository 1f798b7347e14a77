// The host descriptor of the game package, as a launcher run reads it: the console and its four players
// (host-array bindings, keyboard and mouse for player 1), the game WAD as the game file with its import
// job, the common key as the required key, the selection kept by the host in game-wad.cfg, the defaults
// record of the Wii bindings, the gameplay mods, and the optimisation of its pages where this computer can
// build them again. Every other capability is 0 and every other callback null. The
// descriptor owns the texts it points to; open the host state for the same package and user folder first.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "launch/package.hpp"
#include "launcher/api/host_config.hpp"

namespace sablon::launch {

inline constexpr const char* kWiiConsoleName = "NINTENDO WII";
inline constexpr s32 kWiiPlayers = 4;
inline constexpr std::size_t kKeyPathBufferSize = 32768;
inline constexpr std::size_t kWadPathBufferSize = 4096;

class WiiDescriptor {
 public:
  WiiDescriptor(const TitlePackage& package, const std::filesystem::path& user_folder);
  ~WiiDescriptor();
  WiiDescriptor(const WiiDescriptor&) = delete;
  WiiDescriptor& operator=(const WiiDescriptor&) = delete;

  const TrelkLauncherCConfig& config() const { return config_; }

 private:
  std::string title_;
  std::string settings_path_;
  std::string selection_path_;
  std::vector<char> installed_wad_;
  std::vector<char> key_path_;
  TrelkLauncherCConfig config_{};
};

}  // namespace sablon::launch
