// The user folder: SABLON_USER_DIR when it is set, else the preference folder named after the package. It
// is made for its owner alone and holds the settings, the common key, boot.cfg, game-wad.cfg, game.log and
// the folders nand (the managed profiles), data and cache (the renderer's).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace sablon::launch {

inline constexpr char kUserFolderVariable[] = "SABLON_USER_DIR";
inline constexpr char kGameLogFile[] = "game.log";

// The preference folder of a package name, as the windowing library names it; nothing when it has none.
using PreferenceFolder = std::function<std::optional<std::filesystem::path>(const std::string& package_name)>;

// Where the package's user folder is; nothing with one sentence when neither source names one.
std::optional<std::filesystem::path> choose_user_folder(const std::string& package_name,
                                                        const PreferenceFolder& preference_folder,
                                                        std::string& sentence);

// Makes the user folder and its nand, data and cache folders where they are missing, and restricts the
// user folder to its owner. A link in their place is refused. False with one sentence naming the folder.
bool prepare_user_folder(const std::filesystem::path& user_folder, std::string& sentence);

// One line on standard error (game.log, once it is open) for a file of the user folder that is there but
// cannot be read, and why, when the caller goes on without it; nothing for a file that is missing.
void report_unreadable(const std::filesystem::path& file, std::error_code error);

// Sends standard output and error to the user folder's game.log, emptied first. False with a sentence.
bool redirect_to_game_log(const std::filesystem::path& user_folder, std::string& sentence);

}  // namespace sablon::launch
