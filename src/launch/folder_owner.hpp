// One program at a time on a user folder and on a NAND profile. A launcher start holds its user folder
// and the package's own profile, a direct game run its profile, the user folder that profile is managed in
// and the user folder it was given, each from before anything in them is written until the process ends.
// A second start finds them held and ends at once, having changed nothing in them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launch/package.hpp"
#include "platform/folder_lock.hpp"

namespace sablon::launch {

struct HeldFolders {
  std::vector<platform::FolderLock> locks;
};

// A launcher start's folders. With `make_missing` a missing user folder is prepared first, so that two
// first starts at once still meet at its lock; without it a missing folder is not held. Nothing, with one
// sentence ("<Name> is already running." when another start holds one), when a folder cannot be held.
std::optional<HeldFolders> hold_launcher_folders(const TitlePackage& package, const std::filesystem::path& user_folder,
                                                 bool make_missing, std::string& sentence);

// A direct run's folders: its profile and, for a profile managed in a user folder's nand folder, that user
// folder; and `user_folder` when it is given and there. Nothing, with one sentence naming the folder,
// when one cannot be held.
std::optional<HeldFolders> hold_run_folders(const std::optional<std::filesystem::path>& profile,
                                            const std::optional<std::filesystem::path>& user_folder,
                                            std::string& sentence);

}  // namespace sablon::launch
