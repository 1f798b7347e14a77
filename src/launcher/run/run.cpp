// One launcher run: the window, the settings and the model around the frame loop, and what the host
// reads afterwards.
#include "launcher/run/run.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "launcher/api/host_config.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/run/netplay_handoff.hpp"
#include "launcher/run/window_size.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/settings/settings_file.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/boot_timing.hpp"
#include "launcher/shell/pickers.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher/theme/theme.hpp"
#include "platform/environment.hpp"

namespace {

using namespace sablon::launcher;

constexpr u64 kAssetsRoom = 4096;
// Room for the longest folder, 4095 bytes, plus "/theme_game.ini" and the terminator: 4111 in all.
constexpr u64 kThemePathRoom = 4200;
constexpr auto kJobPollInterval = std::chrono::milliseconds(10);

// Emptied at the start of run_launcher() and filled only by a restart that has a build output
// path, so a path from an earlier run is not reported for a later one.
char g_last_relaunch_exe[512];

void copy_text(char* out, u64 size, const char* text) {
  if (out == nullptr || size == 0) return;
  std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

void load_game_theme(const char* assets_folder) {
  // Overrides already loaded stay as they are, so a further run in the same process does not read
  // the file again.
  if (launcher_theme_game_overrides_loaded() || assets_folder == nullptr) return;
  char folder[kAssetsRoom];
  if (launcher_assets_dir_resolve(assets_folder, folder, sizeof folder) == 0) return;
  char path[kThemePathRoom];
  std::snprintf(path, sizeof path, "%s/theme_game.ini", folder);
  launcher_theme_load_game_overrides(path);
}

// The model's worker may still run a DLC import, or a job the frame loop left behind; a mod import that
// was queued and never started is dropped rather than started with no frame left to collect it.
void wait_for_jobs(LauncherModel* m) {
  launcher_model_drop_pending_mod_import(m);
  // There is no time limit: closing the launcher waits for as long as the job takes. Polling goes
  // on here because the frame loop has ended, and the second test saves a last sleep once the poll
  // has seen the end.
  while (m->dlc_running || m->job_busy) {
    launcher_model_poll_prepare_disc(m);
    if (!m->dlc_running && !m->job_busy) break;
    std::this_thread::sleep_for(kJobPollInterval);
  }
}

// The body of both entry points. A null `host_window` means the launcher opens a window of its
// own, and only then is the size file read and written. The order matters: load settings, build
// the model, run the frames, wait for jobs, release, close the window, then commit and save.
int run_launcher(SDL_Window* host_window, const char* title, LauncherSettings* settings,
                 const TrelkLauncherCConfig* host, const char* assets_folder, const char* game_path, char* out,
                 u64 out_size) {
  g_last_relaunch_exe[0] = '\0';
  if (launcher_file_picker_selftest()) return kRunFailure;
  if (const auto record = sablon::platform::environment_variable(kNetplayLaunchVariable); record && !record->empty()) {
    const std::string path = *record;  // a file's name, as UTF-8
    // Unset before the hand-off, so that a second run in this process opens a window and does not
    // take the same record again.
    sablon::platform::set_environment_variable(kNetplayLaunchVariable, std::nullopt);
    return netplay_handoff(path.c_str(), settings, host, game_path, out, out_size);
  }
  launcher_boot_timing_mark("tkui:run_window:enter");

  LauncherPlatform platform{};
  std::string size_path;
  if (host_window != nullptr) {
    if (!launcher_platform_open_on_window(&platform, host_window)) return kRunFailure;
  } else {
    size_path = window_size_path(host);
    const WindowSize size = window_size_read(size_path);
    if (!launcher_platform_open(&platform, title != nullptr ? title : "Launcher", size.width, size.height))
      return kRunFailure;
    if (host != nullptr) launcher_platform_set_icon(&platform, host->icon_path);
  }

  // While a game is running, the host's settings in memory stand and are not replaced from the
  // file.
  if (host != nullptr && host->in_game == 0) launcher_settings_load(settings, host);
  const auto model = std::make_unique<LauncherModel>();
  LauncherModel* m = model.get();
  launcher_model_init(m, settings, host, game_path);
  m->config_ini_supported = launcher_settings_supported(host);
  launcher_binds_load(m, host != nullptr ? host->settings_path : nullptr,
                      host != nullptr ? host->keybinds_path : nullptr);
  // The settings as they were before the user could change them. The copy must be taken before the
  // frame loop, since the save below receives it next to the edited ones.
  const auto baseline = std::make_unique<LauncherSettings>(m->settings);
  launcher_boot_timing_mark("tkui:model+binds_ready");

  load_game_theme(assets_folder);
  LauncherTheme theme{};
  launcher_theme_for_game(&theme, host != nullptr ? host->console_id : nullptr);

  launcher_backend_set_assets_directory(assets_folder);
  const int result = launcher_backend_run(&platform, m, &theme);
  launcher_backend_set_assets_directory(nullptr);

  // Must come before the release, as a job still running works on this model.
  wait_for_jobs(m);
  // The record itself lives until this function returns: its settings, paths and quit flag are
  // still read below.
  launcher_model_release(m);
  // A window closed in fullscreen is remembered by its windowed size, which the next start opens at.
  if (host_window == nullptr) {
    // Both windowed sizes must be positive, otherwise the logical size is taken. The platform
    // record is read here, before it is closed.
    const bool windowed = platform.windowed_width > 0 && platform.windowed_height > 0;
    window_size_write(size_path, {windowed ? platform.windowed_width : platform.logical_width,
                                  windowed ? platform.windowed_height : platform.logical_height});
  }
  launcher_platform_close(&platform);
  launcher_boot_timing_mark("tkui:platform_closed");

  // Leaves before the commit, so the host's settings, the settings file and `out` stay untouched;
  // the window size has already been written.
  if (m->disc_quit_requested) return kRunEarlyExit;
  // Commit and save happen for a plain quit too, not only for a launch or restart.
  launcher_model_commit(m, settings);
  launcher_settings_save(&m->settings, baseline.get(), host);

  if (result == kExitLaunch || result == kExitRestart) {
    if (out != nullptr && out_size != 0) {
      // An empty path in the model falls back to the one the host passed in.
      const char* effective = launcher_model_effective_rom_path(m);
      copy_text(out, out_size, effective[0] != '\0' ? effective : game_path);
    }
    if (result == kExitLaunch) return kRunLaunch;
    // Only a restart gets this far. Without a build output path the relaunch path stays empty and
    // trelk_launcher_relaunch_exe() answers false.
    if (m->build_output_path[0] != '\0')
      copy_text(g_last_relaunch_exe, sizeof g_last_relaunch_exe, m->build_output_path);
    return kRunRelaunch;
  }
  // Done after the commit, so that a quit leaves no match in the host's record whatever the commit
  // wrote there.
  if (settings != nullptr) std::memset(settings->netplay_match, 0, sizeof settings->netplay_match);
  return kRunQuit;
}

}  // namespace

int trelk_launcher_run_window(const char* title, LauncherSettings* settings, const TrelkLauncherCConfig* host,
                              const char* assets_folder, const char* game_path, char* out, u64 out_size) {
  return run_launcher(nullptr, title, settings, host, assets_folder, game_path, out, out_size);
}

int trelk_launcher_run_on_window(SDL_Window* window, const char* title, LauncherSettings* settings,
                                 const TrelkLauncherCConfig* host, const char* assets_folder, const char* game_path,
                                 char* out, u64 out_size) {
  // Refused here because run_launcher() takes a null window as the request to open its own.
  if (window == nullptr) return kRunFailure;
  return run_launcher(window, title, settings, host, assets_folder, game_path, out, out_size);
}

// The flag is turned round: preserving SDL means not quitting it on close.
void trelk_launcher_set_preserve_sdl(int preserve) { launcher_platform_set_quit_sdl(preserve == 0); }

void trelk_launcher_set_window_hidden(int hidden) { launcher_platform_set_hidden_window(hidden); }

void trelk_launcher_set_window_anchor(const LauncherWindowFrame* frame) { launcher_platform_set_anchor(frame); }

bool trelk_launcher_last_window_frame(LauncherWindowFrame* out) { return launcher_platform_last_frame(out); }

bool trelk_launcher_relaunch_exe(char* out, u64 size) {
  // On false `out` is left as it was. Reading does not clear the path, so it can be asked for
  // again until the next run starts.
  if (out == nullptr || size == 0 || g_last_relaunch_exe[0] == '\0') return false;
  copy_text(out, size, g_last_relaunch_exe);
  return true;
}
