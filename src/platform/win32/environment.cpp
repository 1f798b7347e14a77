#include "platform/environment.hpp"

#include <stdlib.h>

#include "platform/win32/errors.hpp"

namespace sablon::platform {

// The C runtime's own copy of the environment, which std::getenv reads, changes together with the
// process's. It cannot hold an empty value (setting one removes the variable), so that is refused.
bool set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wide_name = win32::to_utf16(name);
  if (wide_name.empty() || (value && win32::to_utf16(*value).empty())) return false;
  return _wputenv_s(wide_name.c_str(), value ? win32::to_utf16(*value).c_str() : L"") == 0;
}

}  // namespace sablon::platform
