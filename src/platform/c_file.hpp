// C streams opened by path, for the code that writes through <cstdio>: the path reaches the host in its
// own encoding, which a char path to std::fopen would not on Windows.
#pragma once

#include <cstdio>
#include <filesystem>

namespace sablon::platform {

// std::fopen of `path` with the C mode text `mode`; null with errno set when it fails. A mode with "x" makes
// a new file only, on every host: an existing one is refused with EEXIST and left as it was.
std::FILE* open_c_file(const std::filesystem::path& path, const char* mode);
// The same for a file that must be a regular one: the open never waits on a pipe, and anything but a
// regular file is refused, a folder with EISDIR, a pipe, a device or a socket with EINVAL. The stream is
// binary whatever the mode says.
std::FILE* open_regular_c_file(const std::filesystem::path& path, const char* mode);
// std::freopen of `stream` onto `path`; false with errno set when it fails.
bool reopen_c_file(const std::filesystem::path& path, const char* mode, std::FILE* stream);

}  // namespace sablon::platform
