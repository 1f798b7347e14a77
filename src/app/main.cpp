// sablon-native: runs a Wii program on this machine.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// On Windows the program is a windowed one, entered through SDL's own entry, which then calls main.
#include <SDL3/SDL_main.h>

#include "app/command_line.hpp"
#include "app/game_run.hpp"
#include "app/launcher_modes.hpp"
#include "platform/environment.hpp"
#include "runtime/overlay_module.hpp"

int main(int argc, char** argv) {
  // Before anything that may run code shared with the translated pages.
  if (const char* refusal = sablon::runtime::overlay_processor_refusal()) {
    std::fprintf(stderr, "sablon-native: %s\n", refusal);
    return 1;
  }
  // UTF-8 on every host: on Windows main's own are the ANSI code page's text, which names no file beyond it.
  std::vector<std::string> arguments = sablon::platform::program_arguments(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  if (const auto status = sablon::app::run_launcher_mode(arguments)) return *status;
  const char* window = std::getenv("SABLON_WINDOW");
  const bool window_run = window && std::string{window} == "1";
  const sablon::app::ParseResult parsed = sablon::app::parse_game_run(arguments, window_run);
  if (!parsed.args) {
    if (!arguments.empty()) std::fprintf(stderr, "sablon-native: %s\n", parsed.error.c_str());
    std::fprintf(stderr, "%s\n", sablon::app::kUsage);
    return 2;
  }
  return sablon::app::run_game(*parsed.args);
}
