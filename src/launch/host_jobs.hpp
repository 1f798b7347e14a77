// The launcher's jobs and commands for the game's files, working on the open host state: the game WAD's
// import (job kind 0, with progress, answering the imported WAD's path) and the choice of the common key,
// which is stored in the user folder and never quoted in a message.
#pragma once

#include <filesystem>
#include <string>

#include "launcher/api/host_config.hpp"

namespace sablon::launch {

int import_game_wad_job(const char* source, char* result, int result_size, char* error, int error_size,
                        TrelkLauncherCProgressFn progress, void* job);

// Told by the launcher once an import has ended well: the WAD at `path` is the installed one now.
void wad_imported(const char* path);

// Takes the key of the file at `path` into the user folder; an empty path forgets the key and removes the
// kept copy.
int set_common_key(const char* path, char* error, int error_size, void* model);

// Whether the user folder holds a usable common key.
bool common_key_present();

// The file the person chose as the common key, kept beside the key's copy so that the launcher names that
// file on later runs too: the name a person recognises, not the copy's.
inline constexpr char kKeySourceFile[] = "common-key.cfg";
// The chosen file's path when the user folder remembers one, else the kept copy's.
std::string key_row_path(const std::filesystem::path& user_folder);

}  // namespace sablon::launch
