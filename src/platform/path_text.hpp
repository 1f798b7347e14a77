// Paths as UTF-8 text and back. Paths cross every interface as UTF-8; a host whose file names are UTF-16
// (Windows) sees them so only inside this layer, and a char-based outside library gets them through here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sablon::platform {

std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace sablon::platform
