// What the built-in browser's drawing shares with its files: paths as UTF-8 text, the rows a folder lists
// in the browser's order, and where a typed name lies.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"

namespace builtin_browser {

std::string utf8_of(const std::filesystem::path& path);
std::filesystem::path path_of(const char* utf8);
// The text cut to fit `size` bytes with its terminator.
void copy_text(char* out, u64 size, std::string_view text);
bool is_dir(const std::filesystem::path& path);
bool is_file(const std::filesystem::path& path);
// The path an environment variable names, read as UTF-8; none when it is unset or not a path.
std::optional<std::filesystem::path> environment_path(const char* name);

// One listed entry by name: the browser makes paths only of the rows it shows, since a folder of ten
// thousand files is read, filtered and sorted again every frame.
struct PickerRow {
  std::string name;  // as listed
  std::string key;   // the name with A-Z lowered: the order of `builtin_picker_less`
  bool is_dir = false;
};
// The rows of the folder `dir` that a request of `mode` with `filters` lists, in the browser's order. A
// folder that cannot be opened (for another reason than a refused access) lists nothing and, where no
// warning shows, sets "Unable to open this folder." in `message`.
std::vector<PickerRow> picker_rows(const char* dir, int mode, const std::vector<std::string>& filters, char* message,
                                   u64 message_size);

// A folder's path written plainly: "a/./b/../c/" is "a/c".
std::filesystem::path plain_folder(const std::filesystem::path& folder);
// A name typed in the File or Save as box: taken as it is when absolute, else in the folder shown, never
// in the process's current folder.
std::filesystem::path in_folder_shown(const std::filesystem::path& named, const char* dir);

}  // namespace builtin_browser
