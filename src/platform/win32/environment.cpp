#include "platform/environment.hpp"

#include <stdlib.h>
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "platform/win32/errors.hpp"

namespace sablon::platform {

// The process's own block, which children inherit and which every setter changes, read as UTF-16.
std::optional<std::string> environment_variable(const std::string& name) {
  const std::wstring wide_name = win32::to_utf16(name);
  if (wide_name.empty() || wide_name.find(L'=') != std::wstring::npos) return std::nullopt;
  std::wstring value(64, L'\0');
  while (true) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      // An empty value, which a parent may hand down, reads as empty; a missing one as none.
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return win32::to_utf8(value);
    }
    // Too small: the answer is the size needed, its terminating zero included.
    value.resize(length);
  }
}

// The C runtime's own copy of the environment, which std::getenv reads, changes together with the
// process's. It cannot hold an empty value (setting one removes the variable), so that is refused.
bool set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wide_name = win32::to_utf16(name);
  if (wide_name.empty() || (value && win32::to_utf16(*value).empty())) return false;
  return _wputenv_s(wide_name.c_str(), value ? win32::to_utf16(*value).c_str() : L"") == 0;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(win32::to_utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace sablon::platform
