// Finding a program as a shell does: a name with a folder in it is that file, a bare name is looked for
// in the folders that PATH lists, in their order.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace sablon::platform {

// Whether `path` is a regular file that may be run (on Windows, any regular file).
bool runnable_file(const std::filesystem::path& path);

// The file that running `program` (UTF-8) would start: itself when it names a folder, else the first
// runnable file of that name in PATH's folders (an empty entry being the current folder; on Windows a name
// without an extension also with each of PATHEXT's); nothing when there is none, or for an empty name.
std::optional<std::filesystem::path> find_program(std::string_view program);

}  // namespace sablon::platform
