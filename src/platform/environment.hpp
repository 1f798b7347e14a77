// The process environment: setting and removing variables (reading them is std::getenv).
#pragma once

#include <optional>
#include <string>

namespace sablon::platform {

// Sets `name` to `value`, or removes it when there is no value; false when the system refused. Windows
// cannot hold an empty value: there one is refused and the variable stays as it was.
bool set_environment_variable(const std::string& name, const std::optional<std::string>& value);

}  // namespace sablon::platform
