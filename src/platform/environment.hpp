// The process environment: reading, setting and removing variables, with names and values as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sablon::platform {

// The value of `name`, or none when it is not set. On Windows the value is read as the system holds it
// (UTF-16) and given as UTF-8, where std::getenv would give the ANSI code page's text.
std::optional<std::string> environment_variable(const std::string& name);

// Sets `name` to `value`, or removes it when there is no value; false when the system refused. Windows
// cannot hold an empty value: there one is refused and the variable stays as it was.
bool set_environment_variable(const std::string& name, const std::optional<std::string>& value);

// The program's command line as UTF-8, `main`'s arguments first among them. On Windows they are read as
// the system holds them (UTF-16), where `main`'s would be the ANSI code page's text.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace sablon::platform
