// The path of this process's own program, as a child that is this program started again needs it.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

namespace sablon::platform::win32 {

inline std::wstring this_program() {
  std::wstring path(512, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw std::runtime_error("this program's path is not known");
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace sablon::platform::win32
