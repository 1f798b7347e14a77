// The launcher modes of the command line: no argument with a game.ini beside the executable,
// "--launcher" and "--launcher-settings" (on its settings page) open the launcher and run the game the user
// starts in the same process; "--launcher-check" verifies the package without a window; the System Menu forms are not
// offered by this build. Each may be followed by "--cycles N MEM1-OUTPUT".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sablon::app {

// The exit status when `arguments` name one of those modes; nothing for any other command line (and for
// no argument without a game.ini, which prints the usage line).
std::optional<int> run_launcher_mode(const std::vector<std::string>& arguments);

}  // namespace sablon::app
