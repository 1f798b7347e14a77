/*
 * Wraps the C library's environment calls and copies what they return, so that no caller holds a
 * pointer that a later change could invalidate.
 */
#include "platform/environment.hpp"

#include <stdlib.h>

namespace sablon::platform {

std::optional<std::string> environment_variable(const std::string& name) {
  if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
  const char* value = ::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

bool set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
  // The 1 makes setenv overwrite an existing value.
  if (value) return ::setenv(name.c_str(), value->c_str(), 1) == 0;
  return ::unsetenv(name.c_str()) == 0;
}

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace sablon::platform
