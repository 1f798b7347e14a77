// The launcher modes of the command line: no argument with a game.ini beside the executable,
// "--launcher" and "--launcher-settings" (on its settings page) open the launcher and run the game the user
// starts in the same process (no argument boots the installed game straight in when the user chose to skip
// the launcher on boot); "--launcher-check" verifies the package without a window; the System Menu forms are not
// offered by this build. Each may be followed by "--cycles N MEM1-OUTPUT".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "launcher/screens/frame/host_controls.hpp"

namespace sablon::app {

// The exit status when `arguments` name one of those modes; nothing for any other command line (and for
// no argument without a game.ini, which prints the usage line).
std::optional<int> run_launcher_mode(const std::vector<std::string>& arguments);

// Called on every launcher frame after the host's own part of it, with the stage of the launcher's frame
// hook; null for none. Programs that watch or drive the launcher (tests, benchmarks) set it.
void set_launcher_frame_observer(TrelkLauncherCHostFrameHook observer, void* context);

}  // namespace sablon::app
