// The title package: game.ini beside the executable, one [Game] section that says which title the package
// runs and with what. Boot (16 hexadecimal digits), Uid and Gid (the ids the run mounts its profile
// with), Ios (37) and Name are required, and exactly one of Nand (a profile folder that comes with the
// package) and Import=wad (a managed profile made from the user's WAD); Graphics (the renderer library, or
// "software"), DspRom and DspCoef ("@hle" or image files, both or neither) and DisableHomeMenu (0 or 1)
// may be given.
// Relative paths are taken from the executable's folder, never the working folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.hpp"

namespace sablon::launch {

inline constexpr char kPackageFile[] = "game.ini";
inline constexpr u32 kGameIos = 37;
// Graphics=software names the software renderer, as the game's command line names it, not a file.
inline constexpr std::string_view kSoftwareGraphics = "software";

struct TitlePackage {
  std::filesystem::path ini;     // the game.ini read
  std::filesystem::path folder;  // the executable's folder
  std::string name;
  u64 boot_title = 0;
  u32 uid = 0;
  u16 gid = 0;
  u32 ios = kGameIos;
  std::optional<std::filesystem::path> graphics;
  std::optional<std::pair<std::string, std::string>> dsp;  // ROM and coefficients: "@hle" or paths
  std::optional<std::filesystem::path> nand;               // the package's own profile
  bool import_wad = false;
  bool disable_home_menu = false;
};

// Reads the text of a game.ini found at `ini`, relative paths taken from `folder`; nothing with one
// sentence naming the file and the reason.
std::optional<TitlePackage> parse_title_package(std::string_view text, const std::filesystem::path& ini,
                                                const std::filesystem::path& folder, std::string& sentence);

// The game.ini in `folder` (the executable's folder), or nothing with a sentence; `missing` is set when
// there is no game.ini at all.
std::optional<TitlePackage> open_title_package(const std::filesystem::path& folder, std::string& sentence,
                                               bool* missing = nullptr);

}  // namespace sablon::launch
