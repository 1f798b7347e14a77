#include "platform/c_file.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win32/errors.hpp"

namespace sablon::platform {

std::FILE* open_c_file(const std::filesystem::path& path, const char* mode) {
  const std::wstring wide_mode = win32::to_utf16(mode ? mode : "");
  if (wide_mode.empty()) {
    errno = EINVAL;
    return nullptr;
  }
  if (std::strchr(mode, 'x') == nullptr) return _wfopen(path.c_str(), wide_mode.c_str());
  // The C runtime's fopen knows no "x" (a new file only) and would truncate one that exists: the file is
  // made here, refused with EEXIST when it is there, and the stream is opened over it.
  if (mode[0] != 'w') {
    errno = EINVAL;
    return nullptr;
  }
  std::wstring stream_mode;
  for (const wchar_t c : wide_mode) {
    if (c != L'x') stream_mode.push_back(c);
  }
  const bool update = stream_mode.find(L'+') != std::wstring::npos;
  const bool binary = stream_mode.find(L'b') != std::wstring::npos;
  const int flags = (update ? _O_RDWR : _O_WRONLY) | _O_CREAT | _O_EXCL | (binary ? _O_BINARY : _O_TEXT);
  const int descriptor = _wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return nullptr;
  std::FILE* file = _wfdopen(descriptor, stream_mode.c_str());
  if (file == nullptr) {
    const int saved = errno;
    _close(descriptor);
    _wremove(path.c_str());
    errno = saved;
  }
  return file;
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
