#include "app/launcher_modes.hpp"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_messagebox.h>
#include <SDL3/SDL_stdinc.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/command_line.hpp"
#include "app/game_run.hpp"
#include "import/title_install.hpp"
#include "launch/folder_owner.hpp"
#include "launch/game_run.hpp"
#include "launch/host_state.hpp"
#include "launch/launcher_check.hpp"
#include "launch/package.hpp"
#include "launch/play.hpp"
#include "launch/user_folder.hpp"
#include "launch/wii_bindings.hpp"
#include "launch/wii_descriptor.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/run/run.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/settings/settings_file.hpp"
#include "platform/environment.hpp"
#include "platform/held_keys.hpp"
#include "platform/library.hpp"
#include "platform/pages.hpp"
#include "platform/path_text.hpp"

namespace sablon::app {

namespace {

namespace fs = std::filesystem;

constexpr const char* kGenericFailure = "The game could not start. See game.log in its preferences folder for details.";

// The launcher run's results that the host acts on; every other one is a failed launch.
constexpr int kLauncherPlay = 0;
constexpr int kLauncherQuit = 1;

// The windowing library's preference folder of the package, named after it alone.
std::optional<fs::path> preference_folder(const std::string& name) {
  char* path = SDL_GetPrefPath("", name.c_str());
  if (!path) return std::nullopt;
  fs::path folder = platform::path_from_utf8(path);
  SDL_free(path);
  return folder;
}

bool environment_is(const char* name, std::string_view value) {
  const char* text = std::getenv(name);
  return text && value == text;
}

// "--cycles N MEM1-OUTPUT" after a mode, or nothing; false with a sentence for anything else.
bool parse_tail(const std::vector<std::string>& arguments, launch::LaunchOptions& options, std::string& sentence) {
  if (arguments.size() <= 1) return true;
  if (arguments.size() != 4 || arguments[1] != "--cycles") {
    sentence = arguments[0] + " takes only \"--cycles N MEM1-OUTPUT\" after it.";
    return false;
  }
  const std::string& text = arguments[2];
  u64 cycles = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), cycles);
  if (error != std::errc{} || end != text.data() + text.size() || cycles == 0 || cycles > launch::kLauncherCycleLimit) {
    sentence =
        "the cycle limit " + text + " is not a number from 1 to " + std::to_string(launch::kLauncherCycleLimit) + ".";
    return false;
  }
  options.cycles = cycles;
  if (arguments[3] != "-") options.mem1_output = arguments[3];
  return true;
}

// A failed start's message box, titled with the package name, unless the run is hidden. What it says,
// or why it could not be shown, goes to standard error (game.log once it is open).
void show_failure(const std::string& title, const std::string& text) {
  if (environment_is("MORVIK_RENDER_HIDDEN", "1") || environment_is("ZAV_TEST_HIDDEN", "1")) return;
  std::string line = text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(stderr, "sablon-native: shown in a message box: %s\n", line.c_str());
  std::fflush(stderr);
  if (!SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr)) {
    std::fprintf(stderr, "sablon-native: the message box could not be shown: %s\n", SDL_GetError());
    std::fflush(stderr);
  }
}

// A failed launcher start: the sentence on standard error and in the message box.
int refuse(const std::string& title, const std::string& sentence, bool box_text_is_sentence) {
  std::fprintf(stderr, "sablon-native: %s\n", sentence.c_str());
  std::fflush(stderr);
  show_failure(title, box_text_is_sentence ? sentence : kGenericFailure);
  return 2;
}

// The host's part of every launcher frame: "--launcher-settings" turns the first frame to the settings
// page; an observer set by the program sees each frame after that.
struct FrameHook {
  bool settings_pending = false;
  TrelkLauncherCHostFrameHook observer = nullptr;
  void* observer_context = nullptr;
};

FrameHook& frame_hook() {
  static FrameHook hook;
  return hook;
}

void host_frame(void*, LauncherModel* model, LauncherPlatform* platform, s32 stage) {
  FrameHook& hook = frame_hook();
  if (stage == 0 && hook.settings_pending && model) {
    launcher_model_set_view(model, kViewSettings);
    hook.settings_pending = false;
  }
  if (hook.observer) hook.observer(hook.observer_context, model, platform, stage);
}

// One launcher window; the game path the user chose on Play.
int run_launcher_window(const launch::TitlePackage& package, const fs::path& user_folder, LauncherSettings& settings,
                        bool on_settings, std::string& game_path) {
  launch::open_host_state(package, user_folder);
  const launch::WiiDescriptor descriptor(package, user_folder);
  std::vector<char> chosen(4096, '\0');
  trelk_launcher_set_preserve_sdl(1);
  const std::string remembered = launch::remembered_wad(user_folder).value_or(fs::path{}).string();
  frame_hook().settings_pending = on_settings;
  trelk_launcher_set_host_frame_hook(host_frame, nullptr);
  const int result =
      trelk_launcher_run_window(package.name.c_str(), &settings, &descriptor.config(), nullptr,
                                remembered.empty() ? nullptr : remembered.c_str(), chosen.data(), chosen.size());
  trelk_launcher_set_host_frame_hook(nullptr, nullptr);
  game_path = chosen.data();
  return result;
}

// The WAD that a start skipping the launcher boots: the user asked for the skip (config.ini's SkipLauncher,
// which "Skip launcher on boot" sets) and did not ask for the launcher, and the installed title is the one
// the user folder remembers choosing, so that Play would boot it without importing anything. Nothing when
// the launcher is to open, as it does whenever there is nothing to boot.
std::optional<fs::path> skipped_launcher_wad(const launch::TitlePackage& package, const fs::path& user_folder,
                                             LauncherSettings& settings, int launcher_choice) {
  launch::open_host_state(package, user_folder);
  const launch::WiiDescriptor descriptor(package, user_folder);
  launcher_settings_load(&settings, &descriptor.config());
  if (!trelk_launcher_cli_should_skip(launcher_choice, settings.skip_launcher)) return std::nullopt;
  // The way back for a person who starts the game from an icon, where no argument can be given.
  if (platform::shift_held()) {
    std::fprintf(stderr, "sablon-native: Shift is held at the start; the launcher opens.\n");
    return std::nullopt;
  }
  const fs::path wad = launch::remembered_wad(user_folder).value_or(fs::path{});
  if (package.import_wad && (wad.empty() || !launch::wad_is_recorded(user_folder, wad))) {
    std::fprintf(stderr, "sablon-native: no game is installed to boot without the launcher; the launcher opens.\n");
    return std::nullopt;
  }
  std::fprintf(stderr,
               "sablon-native: the launcher is skipped on boot; hold Shift as the game starts, or start it with "
               "\"--launcher\", to open it.\n");
  return wad;
}

// `launcher_choice` is what the command line asked of the launcher: 0 nothing (a start with no argument),
// 1 to open it.
int launcher_start(const std::vector<std::string>& arguments, int launcher_choice) {
  const fs::path folder = platform::executable_folder();
  std::string sentence;
  const auto package = launch::open_title_package(folder, sentence);
  if (!package) return refuse("sablon-native", sentence, true);
  launch::LaunchOptions options;
  options.hidden = environment_is("MORVIK_RENDER_HIDDEN", "1");
  if (!parse_tail(arguments, options, sentence)) return refuse(package->name, sentence, true);
  const auto user_folder = launch::choose_user_folder(package->name, preference_folder, sentence);
  const auto held = user_folder ? launch::hold_launcher_folders(*package, *user_folder, true, sentence) : std::nullopt;
  if (!user_folder || !held || !launch::prepare_user_folder(*user_folder, sentence) ||
      !launch::redirect_to_game_log(*user_folder, sentence))
    return refuse(package->name, sentence, true);
  // The window then shows one whole install; what cannot be settled yet is said again at Play.
  if (package->import_wad && !import::settle_cut_short_install(*user_folder, package->boot_title, sentence))
    std::fprintf(stderr, "sablon-native: %s\n", sentence.c_str());

  LauncherSettings settings = launch::wii_default_settings();
  bool on_settings = arguments[0] == "--launcher-settings";
  std::optional<fs::path> skipped = skipped_launcher_wad(*package, *user_folder, settings, launcher_choice);
  while (true) {
    std::optional<launch::PlayDecision> decision;
    if (skipped) {
      options.volume = static_cast<u32>(std::clamp(settings.volume, 0, 100));
      decision = launch::prepare_play(*package, *user_folder, *skipped, options, sentence);
      skipped.reset();
      // A title that no longer verifies is the launcher's to show, as at a start without the skip.
      if (!decision) std::fprintf(stderr, "sablon-native: %s The launcher opens.\n", sentence.c_str());
    }
    if (!decision) {
      std::string game_path;
      const int result = run_launcher_window(*package, *user_folder, settings, on_settings, game_path);
      // What the launcher window freed goes back to the system before the game allocates its own.
      platform::release_free_heap();
      if (result == kLauncherQuit) return 0;
      if (result != kLauncherPlay) {
        return refuse(package->name, "the launcher ended with result " + std::to_string(result) + ".", false);
      }
      options.volume = static_cast<u32>(std::clamp(settings.volume, 0, 100));
      decision = launch::prepare_play(*package, *user_folder, platform::path_from_utf8(game_path), options, sentence);
      if (!decision) return refuse(package->name, sentence, true);
    }
    std::printf("%s\n", decision->line.c_str());
    std::fflush(stdout);
    for (const auto& [name, value] : decision->environment) {
      if (!platform::set_environment_variable(name, value))
        return refuse(package->name, "the game run's setting " + name + " cannot be made.", true);
    }
    ParseResult parsed = parse_game_run(decision->arguments, true);
    if (!parsed.args) return refuse(package->name, "the game run's arguments are refused: " + parsed.error, true);
    parsed.args->disable_home_menu = decision->disable_home_menu;
    parsed.args->watch_menu_return = true;
    parsed.args->committed = &settings;
    // The game's window takes the launcher's place, and the launcher comes back where the game was.
    LauncherWindowFrame launcher_frame{};
    if (trelk_launcher_last_window_frame(&launcher_frame))
      parsed.args->window_frame = launch::game_window_frame(launcher_frame, settings.window_scale);
    std::optional<LauncherWindowFrame> game_frame;
    parsed.args->last_window_frame = &game_frame;
    bool menu_return = false;
    StartFailure failure;
    const int status = run_game(*parsed.args, &menu_return, &failure);
    if (game_frame) trelk_launcher_set_window_anchor(&*game_frame);
    std::fflush(stdout);
    std::fflush(stderr);
    // The launcher's window has gone: a game that did not start says so in a box of its own, its sentence
    // in game.log already.
    if (failure.failed) {
      show_failure(package->name, failure.sentence.empty() ? kGenericFailure : failure.sentence);
      return status;
    }
    if (!menu_return) return status;
    // And what the game run freed, before the launcher opens again.
    platform::release_free_heap();
    // The guest went back to the System Menu: the launcher opens again on its settings page, with the
    // settings it had.
    on_settings = true;
  }
}

}  // namespace

void set_launcher_frame_observer(TrelkLauncherCHostFrameHook observer, void* context) {
  frame_hook().observer = observer;
  frame_hook().observer_context = context;
}

std::optional<int> run_launcher_mode(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    std::string ignored;
    bool missing = false;
    if (!launch::open_title_package(platform::executable_folder(), ignored, &missing) && missing) return std::nullopt;
    return launcher_start({"--launcher"}, 0);
  }
  const std::string& mode = arguments[0];
  if (mode == "--menu-launcher" || mode == "--menu-launcher-settings" || mode == "--menu-launcher-check") {
    std::fprintf(stderr, "sablon-native: %s is not available: the System Menu package is not part of this build.\n",
                 mode.c_str());
    return 2;
  }
  if (mode == "--launcher" || mode == "--launcher-settings") return launcher_start(arguments, 1);
  if (mode != "--launcher-check") return std::nullopt;
  launch::LaunchOptions options;
  std::string sentence;
  if (!parse_tail(arguments, options, sentence)) {
    std::fprintf(stderr, "sablon-native: %s\n", sentence.c_str());
    return 2;
  }
  const launch::CheckOutcome outcome = launch::launcher_check(platform::executable_folder(), preference_folder);
  std::printf("%s\n", outcome.line.c_str());
  std::fflush(stdout);
  return outcome.status;
}

}  // namespace sablon::app
