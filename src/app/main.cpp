// sablon-native: runs a Wii program on this machine.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// On Windows the program is a windowed one, entered through SDL's own entry, which then calls main.
#include <SDL3/SDL_main.h>

#include "app/command_line.hpp"
#include "app/game_run.hpp"
#include "app/launcher_modes.hpp"
#include "launch/folder_owner.hpp"
#include "launch/user_folder.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "runtime/overlay_module.hpp"

int main(int argc, char** argv) {
  // Before anything that may run code shared with the translated pages.
  if (const char* refusal = sablon::runtime::overlay_processor_refusal()) {
    std::fprintf(stderr, "sablon-native: %s\n", refusal);
    return 2;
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
  // The run's profile and user folder are its own until it ends, before anything in them is touched.
  std::optional<std::filesystem::path> profile, user_folder;
  if (parsed.args->nand) profile = sablon::platform::path_from_utf8(parsed.args->nand->profile);
  if (const auto user = sablon::platform::environment_variable(sablon::launch::kUserFolderVariable);
      user && !user->empty())
    user_folder = sablon::platform::path_from_utf8(*user);
  std::string sentence;
  const auto held = sablon::launch::hold_run_folders(profile, user_folder, sentence);
  if (!held) {
    std::fprintf(stderr, "sablon-native: %s\n", sentence.c_str());
    return 2;
  }
  return sablon::app::run_game(*parsed.args);
}
