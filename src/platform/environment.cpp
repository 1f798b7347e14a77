#include "platform/environment.hpp"

#include <stdlib.h>

namespace sablon::platform {

bool set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
  if (value) return ::setenv(name.c_str(), value->c_str(), 1) == 0;
  return ::unsetenv(name.c_str()) == 0;
}

}  // namespace sablon::platform
