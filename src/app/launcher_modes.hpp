// The launcher modes of the command line that this build answers itself: "--launcher-check", which
// verifies the game package beside the executable without a window, and the System Menu forms, which it
// does not offer.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sablon::app {

// The exit status when `arguments` name one of those modes (what is printed goes to standard output and
// error); nothing for any other command line.
std::optional<int> run_launcher_mode(const std::vector<std::string>& arguments);

}  // namespace sablon::app
