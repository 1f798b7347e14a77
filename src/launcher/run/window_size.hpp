// launcher-window.ini: the launcher window's last size in logical units, kept beside config.ini.
#pragma once

#include <string>
#include <string_view>

#include "base/types.hpp"

struct TrelkLauncherCConfig;

namespace sablon::launcher {

struct WindowSize {
  s32 width, height;
};

inline constexpr WindowSize kDefaultWindowSize{1100, 880};

// A base-10 dimension of 200..16384 followed only by blanks and line ends; 0 for anything else.
int window_dimension(const char* text);

// The file's path beside the host's settings file, or empty when there is none or it would not fit.
std::string window_size_path(const TrelkLauncherCConfig* host);
// The size a file's text holds; the default size unless both dimensions are valid.
WindowSize window_size_parse(std::string_view text);
// The size kept at `path` (the default one when the file is missing or unusable).
WindowSize window_size_read(const std::string& path);
// The file's text for a size, or empty when either dimension is out of range.
std::string window_size_text(WindowSize size);
// Writes the size when it is in range; a file that cannot be written is skipped.
void window_size_write(const std::string& path, WindowSize size);

}  // namespace sablon::launcher

int launcher_window_dimension(const char* text);
