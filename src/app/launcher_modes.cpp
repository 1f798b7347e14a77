#include "app/launcher_modes.hpp"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>

#include <cstdio>

#include "launch/launcher_check.hpp"
#include "platform/library.hpp"

namespace sablon::app {

namespace {

// The windowing library's preference folder of the package, named after it alone.
std::optional<std::filesystem::path> preference_folder(const std::string& name) {
  char* path = SDL_GetPrefPath("", name.c_str());
  if (!path) return std::nullopt;
  std::filesystem::path folder{path};
  SDL_free(path);
  return folder;
}

// A launcher mode may be followed by "--cycles N MEM1-OUTPUT" and nothing else.
bool valid_tail(const std::vector<std::string>& arguments) {
  return arguments.size() == 1 || (arguments.size() == 4 && arguments[1] == "--cycles");
}

}  // namespace

std::optional<int> run_launcher_mode(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  const std::string& mode = arguments[0];
  if (mode == "--menu-launcher" || mode == "--menu-launcher-settings" || mode == "--menu-launcher-check") {
    std::fprintf(stderr, "sablon-native: %s is not available: the System Menu package is not part of this build.\n",
                 mode.c_str());
    return 2;
  }
  if (mode != "--launcher-check") return std::nullopt;
  if (!valid_tail(arguments)) {
    std::fprintf(stderr, "sablon-native: --launcher-check takes only \"--cycles N MEM1-OUTPUT\" after it.\n");
    return 2;
  }
  const launch::CheckOutcome outcome = launch::launcher_check(platform::executable_folder(), preference_folder);
  std::printf("%s\n", outcome.line.c_str());
  std::fflush(stdout);
  return outcome.status;
}

}  // namespace sablon::app
