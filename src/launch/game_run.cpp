/*
 * Derives from the package, the installed game and the options what the game run is started with.
 * The functions only compute values from their parameters: they set no environment variable and
 * open no window themselves. launch_decision_line builds its list through game_run_arguments, so
 * the recorded arguments match the run's as long as both get the same inputs.
 */
#include "launch/game_run.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "import/common_key.hpp"
#include "launch/json_text.hpp"

namespace sablon::launch {

std::vector<std::string> game_run_arguments(const TitlePackage& package, const std::filesystem::path& user_folder,
                                            const InstalledGame& game, const LaunchOptions& options) {
  // The leading arguments go by position, so a missing MEM1 output is passed as "-" rather than
  // left out.
  std::vector<std::string> arguments{game.boot_content.string(), std::to_string(options.cycles),
                                     options.mem1_output.value_or("-"), "0"};
  // Both DSP paths go in or neither does; the profile, uid and gid follow directly, two places
  // later when they are there.
  if (package.dsp) {
    arguments.push_back(package.dsp->first);
    arguments.push_back(package.dsp->second);
  }
  arguments.push_back(game.profile.string());
  arguments.push_back(std::to_string(package.uid));
  arguments.push_back(std::to_string(package.gid));
  if (package.graphics) {
    arguments.push_back("--gx");
    arguments.push_back(package.graphics->string());
    arguments.push_back((user_folder / "data").string());
    arguments.push_back((user_folder / "cache").string());
  }
  arguments.push_back("--ios-profile");
  arguments.push_back(std::to_string(package.ios));
  return arguments;
}

// A volume above the range is cut, so 130 is passed as "100"; the decision line applies the same
// limit.
std::vector<std::pair<std::string, std::string>> game_run_environment(const TitlePackage& package,
                                                                      const LaunchOptions& options) {
  return {{"SABLON_WINDOW", "1"},
          {"SABLON_WINDOW_TITLE", package.name},
          {"GCN_WINDOW", "1"},
          {"GCN_AUDIO", "1"},
          {"GCN_AUDIO_VOLUME", std::to_string(std::min<u32>(options.volume, 100))},
          {"MORVIK_RENDER_HIDDEN", options.hidden ? "1" : "0"}};
}

// With the launcher at x 100 and 1280 wide, scale 1 gives 100 + (1280 - 640) / 2 = 420. Scale 3 is
// 1920 wide and gives 100 - 320 = -220, so a large game window may start left of the launcher's,
// even at a negative position.
LauncherWindowFrame game_window_frame(const LauncherWindowFrame& launcher, s32 scale) {
  const s32 times = std::clamp(scale, 1, kMaxWindowScale);
  const s32 width = kPictureWidth * times;
  const s32 height = kPictureHeight * times;
  // In 64 bits, so that a frame at the ends of the range does not overflow.
  const auto centred = [](s32 at, s32 extent, s32 inner) {
    return static_cast<s32>(s64{at} + (s64{extent} - inner) / 2);
  };
  return {centred(launcher.x, launcher.width, width), centred(launcher.y, launcher.height, height), width, height};
}

std::string launch_decision_line(const TitlePackage& package, const std::filesystem::path& user_folder,
                                 const InstalledGame& game, const LaunchOptions& options) {
  std::string arguments;
  for (const std::string& argument : game_run_arguments(package, user_folder, game, options))
    arguments += (arguments.empty() ? "" : ",") + json_quoted(argument);
  // Doubled braces print as single ones. The strings arrive already quoted by json_quoted, so the
  // format adds no quotes around them; the title is padded to 16 hexadecimal digits. Without a WAD
  // to import the key name is an empty string.
  return fmt::format(
      "{{\"launch_decision\":\"play\",\"package\":{},\"title\":\"{:016x}\",\"profile\":{},\"boot\":{},"
      "\"common_key\":{},\"cycles\":{},\"volume\":{},\"hidden\":{},\"arguments\":[{}]}}",
      json_quoted(package.name), package.boot_title, json_quoted(game.profile.string()),
      json_quoted(game.boot_content.string()), json_quoted(package.import_wad ? import::kCommonKeyFile : ""),
      options.cycles, std::min<u32>(options.volume, 100), options.hidden ? 1 : 0, arguments);
}

}  // namespace sablon::launch
