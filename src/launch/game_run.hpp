// The hand-off from a launcher start to the game run in the same process: the argument vector of the run,
// built in memory from game.ini and the installed title, the environment the run reads, and the one JSON
// line that records the decision. The common key is named by its file only. Also where the game's window
// opens, so that it takes the launcher's place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/types.hpp"
#include "launch/installation.hpp"
#include "launch/package.hpp"
#include "launcher/api/window_frame.hpp"

namespace sablon::launch {

// The longest cycle limit a launcher start allows, and its default.
inline constexpr u64 kLauncherCycleLimit = 62'985'600'000'000ull;

struct LaunchOptions {
  u64 cycles = kLauncherCycleLimit;
  std::optional<std::string> mem1_output;  // from "--cycles N MEM1-OUTPUT"
  u32 volume = 100;                        // 0 to 100
  bool hidden = false;                     // the game window stays hidden (tests)
};

// ORIGINAL-DOL MAX-CYCLES MEM1-OUTPUT STOP-PC [DSP-ROM DSP-COEF] NAND-PROFILE UID GID [--gx LIB DATA CACHE]
// --ios-profile 37, without the program's name.
std::vector<std::string> game_run_arguments(const TitlePackage& package, const std::filesystem::path& user_folder,
                                            const InstalledGame& game, const LaunchOptions& options);

// SABLON_WINDOW, SABLON_WINDOW_TITLE, GCN_WINDOW, GCN_AUDIO, GCN_AUDIO_VOLUME and MORVIK_RENDER_HIDDEN.
std::vector<std::pair<std::string, std::string>> game_run_environment(const TitlePackage& package,
                                                                      const LaunchOptions& options);

// The console's picture, which Window scale multiplies.
inline constexpr s32 kPictureWidth = 640;
inline constexpr s32 kPictureHeight = 480;
inline constexpr s32 kMaxWindowScale = 8;

// The game's window at Window scale `scale` (taken into 1 to 8): the picture times the scale, centred
// where the launcher's window was centred.
LauncherWindowFrame game_window_frame(const LauncherWindowFrame& launcher, s32 scale);

std::string launch_decision_line(const TitlePackage& package, const std::filesystem::path& user_folder,
                                 const InstalledGame& game, const LaunchOptions& options);

}  // namespace sablon::launch
