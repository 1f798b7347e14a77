#include "platform/c_file.hpp"

#include <cerrno>

#include "platform/win32/errors.hpp"

namespace sablon::platform {

std::FILE* open_c_file(const std::filesystem::path& path, const char* mode) {
  const std::wstring wide_mode = win32::to_utf16(mode ? mode : "");
  if (wide_mode.empty()) {
    errno = EINVAL;
    return nullptr;
  }
  return _wfopen(path.c_str(), wide_mode.c_str());
}

bool reopen_c_file(const std::filesystem::path& path, const char* mode, std::FILE* stream) {
  const std::wstring wide_mode = win32::to_utf16(mode ? mode : "");
  if (wide_mode.empty()) {
    errno = EINVAL;
    return false;
  }
  return _wfreopen(path.c_str(), wide_mode.c_str(), stream) != nullptr;
}

}  // namespace sablon::platform
