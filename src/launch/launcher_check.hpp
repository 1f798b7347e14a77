// "--launcher-check": verifies the package and its installed title without opening a window, and answers
// one JSON line on standard output with status 0, or with status 2 and the reason.
#pragma once

#include <filesystem>
#include <string>

#include "launch/user_folder.hpp"

namespace sablon::launch {

struct CheckOutcome {
  int status = 2;
  std::string line;  // the JSON line, without its line feed
};

CheckOutcome launcher_check(const std::filesystem::path& executable_folder, const PreferenceFolder& preference_folder);

}  // namespace sablon::launch
