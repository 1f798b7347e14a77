// The command line of a game run:
//   sablon-native ORIGINAL-DOL MAX-CYCLES MEM1-OUTPUT STOP-PC [DSP-ROM DSP-COEF] [NAND-PROFILE UID GID]
//                 [--gx LIB DATA CACHE] [--ios-profile 4|35|37|80] [--disc ISO COMMON-KEY]
// STOP-PC is hexadecimal, with or without 0x, and word-aligned (0 names no stop); MEM1-OUTPUT "-" asks
// for no dump. UID and GID are decimal or 0x-prefixed hexadecimal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/types.hpp"
#include "launcher/api/window_frame.hpp"

struct LauncherSettings;

namespace sablon::app {

inline constexpr const char* kUsage =
    "usage: sablon-native [--launcher|--launcher-settings|--launcher-check] ORIGINAL-DOL MAX-CYCLES MEM1-OUTPUT "
    "STOP-PC [DSP-ROM DSP-COEF] [NAND-PROFILE UID GID] [--gx LIB DATA CACHE] [--ios-profile 4|35|37|80] "
    "[--disc ISO COMMON-KEY]";

inline constexpr u64 kMaxCycles = 500'000'000'000ull;
inline constexpr u64 kMaxWindowCycles = 62'985'600'000'000ull;
// DSP-ROM and DSP-COEF both given as this run the DSP on its high-level engine without images.
inline constexpr const char* kDspHle = "@hle";

struct NandGroup {
  std::string profile;
  u32 uid = 0;
  u16 gid = 0;
};

struct GxGroup {
  std::string library;
  std::string data_dir;
  std::string cache_dir;
};

struct DiscGroup {
  std::string image;
  std::string common_key;
};

struct GameRunArgs {
  std::string dol;
  u64 max_cycles = 0;
  std::optional<std::string> mem1_output;
  std::optional<u32> stop_pc;
  std::optional<std::pair<std::string, std::string>> dsp;  // ROM, coefficients
  std::optional<NandGroup> nand;
  std::optional<GxGroup> gx;
  u32 ios_profile = 37;
  std::optional<DiscGroup> disc;
  // The committed "HOME button lock" of a launcher start; no command-line form sets it.
  bool disable_home_menu = false;
  // A launcher start: the guest's return to the System Menu ends the run, to reopen the launcher.
  bool watch_menu_return = false;
  // A launcher start's committed settings (players, window scale, fullscreen), valid for the run; null
  // for a direct run.
  const LauncherSettings* committed = nullptr;
  // A launcher start: where the game's window opens, at its size (the launcher's place, at the Window
  // scale); without it the system places the window.
  std::optional<LauncherWindowFrame> window_frame;
  // Given, it is set to where the game's window was when the run ended, for the launcher to open there.
  std::optional<LauncherWindowFrame>* last_window_frame = nullptr;
};

struct ParseResult {
  std::optional<GameRunArgs> args;
  std::string error;  // one sentence when args is empty
};

// `window_run` allows the longer cycle limit of a windowed run.
ParseResult parse_game_run(const std::vector<std::string>& arguments, bool window_run);

}  // namespace sablon::app
