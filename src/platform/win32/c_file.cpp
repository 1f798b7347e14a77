/*
 * Opens and reopens C streams on Windows, passing paths in their native wide form so that names
 * outside the code page work. Failures come back as a null stream or false with the reason in
 * errno. The plain opener leaves most modes to the C runtime and builds exclusive creation itself;
 * the regular-file opener starts from a Windows handle, so that it can inspect what it opened
 * before any stream exists.
 */
#include "platform/c_file.hpp"

#include <windows.h>
// after windows.h, which they need
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win32/errors.hpp"

namespace sablon::platform {

std::FILE* open_c_file(const std::filesystem::path& path, const char* mode) {
  // A null, empty or malformed mode all become an empty string here, so one test refuses them and
  // the code below may read mode freely.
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
  // "w+bx" gives the stream mode "w+b" and the flags _O_RDWR, _O_CREAT, _O_EXCL and _O_BINARY.
  // _O_EXCL makes the test for an existing file and the creation one step.
  const int flags = (update ? _O_RDWR : _O_WRONLY) | _O_CREAT | _O_EXCL | (binary ? _O_BINARY : _O_TEXT);
  const int descriptor = _wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return nullptr;
  std::FILE* file = _wfdopen(descriptor, stream_mode.c_str());
  // The descriptor still belongs to this function when no stream was made. The new file is removed
  // too, or a retry would meet EEXIST, and errno is saved because the cleanup can overwrite it.
  if (file == nullptr) {
    const int saved = errno;
    _close(descriptor);
    _wremove(path.c_str());
    errno = saved;
  }
  return file;
}

// Ownership moves from handle to descriptor to stream, and each failure closes just the outermost
// layer reached so far.
std::FILE* open_regular_c_file(const std::filesystem::path& path, const char* mode) {
  if (mode == nullptr || std::strchr("rwa", mode[0]) == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const bool update = std::strchr(mode, '+') != nullptr;
  const bool exclusive = mode[0] != 'r' && std::strchr(mode, 'x') != nullptr;
  DWORD access = mode[0] == 'r' ? GENERIC_READ : mode[0] == 'w' ? GENERIC_WRITE : FILE_APPEND_DATA;
  if (update) access |= GENERIC_READ | GENERIC_WRITE;
  // "w" empties an existing file, "wx" and "ax" insist on a new one, and "a" opens or creates. An
  // "x" after "r" has no effect.
  const DWORD disposition = mode[0] == 'r'   ? OPEN_EXISTING
                            : exclusive      ? CREATE_NEW
                            : mode[0] == 'w' ? CREATE_ALWAYS
                                             : OPEN_ALWAYS;
  HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // The error is fetched first because the attribute query can replace it. That query tells a
    // folder, which CREATE_ALWAYS cannot open, from an ordinary refusal.
    const DWORD why = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    errno = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                ? EISDIR
                : win32::error_from(why).default_error_condition().value();
    return nullptr;
  }
  // A folder opens with backup semantics; a pipe or a device such as CON would hold a read.
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool folder =
      disk && GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  if (folder || !disk) {
    CloseHandle(handle);
    errno = folder ? EISDIR : EINVAL;
    return nullptr;
  }
  int flags = _O_BINARY | (mode[0] == 'a' ? _O_APPEND : 0) | (mode[0] == 'r' && !update ? _O_RDONLY : 0);
  // From here the descriptor owns the handle: _close ends both, and a further CloseHandle would
  // hit a handle already closed.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  // The mode is rebuilt from what was understood: "rt+" becomes "r+b". The stream is binary
  // whatever the caller wrote.
  std::string stream_mode(1, mode[0]);
  if (update) stream_mode += '+';
  stream_mode += 'b';
  std::FILE* file = _fdopen(descriptor, stream_mode.c_str());
  if (file == nullptr) {
    const int saved = errno;
    _close(descriptor);
    errno = saved;
  }
  return file;
}

// A mode refused here leaves the stream as it was; once _wfreopen runs, the stream's old file is
// closed even if the new one cannot be opened.
bool reopen_c_file(const std::filesystem::path& path, const char* mode, std::FILE* stream) {
  const std::wstring wide_mode = win32::to_utf16(mode ? mode : "");
  if (wide_mode.empty()) {
    errno = EINVAL;
    return false;
  }
  return _wfreopen(path.c_str(), wide_mode.c_str(), stream) != nullptr;
}

}  // namespace sablon::platform
