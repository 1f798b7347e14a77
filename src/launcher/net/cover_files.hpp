// The cover's files are named by UTF-8 text, which becomes a path through the platform layer: the narrow
// C calls would read it in the system's code page on Windows and miss a folder whose name goes beyond ASCII.
#pragma once

#include <filesystem>
#include <system_error>

#include "platform/path_text.hpp"

namespace cover_files {

// Text that is not UTF-8 names no file: the empty path, which every file call refuses.
inline std::filesystem::path path(const char* text) {
  std::error_code not_utf8;
  return sablon::platform::path_from_utf8(text, not_utf8);
}

// Removes the file if it is there.
inline void remove(const char* text) {
  std::error_code ignored;
  std::filesystem::remove(path(text), ignored);
}

}  // namespace cover_files
