// The launcher run's window driven by keys and pad buttons as a person presses them, and what its tests share.
#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/focus_walk.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "launcher_screen/pad_navigator.hpp"
#include "support/temporary_folder.hpp"
#include "virtual_gamepads.hpp"

namespace sablon::testing {

using Step = std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>;

class PageKeysRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override {
    // A window, not fullscreen, and one file for the browser to find.
    host.settings.fullscreen = 0;
    std::ofstream(folder.file("chosen.bin"), std::ios::binary) << "x";
  }

  // Runs the steps in turn on the launcher run's frames, then closes the window.
  void steps(std::vector<Step> list) {
    TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("Keys test", config_path);
    if (prepare != nullptr) {
      // The Wii host's import of a game WAD.
      config.disc_prepare_progress = prepare;
      config.media_name = "Game WAD";
      config.media_label = "Game files";
      config.media_import_button = "Import game WAD";
    }
    if (mods != nullptr) config.mod_provider = mods;
    if (defaults != nullptr) config.settings_defaults = defaults;
    if (key_block) {
      // The Wii host's common key row on Settings, with no key chosen yet.
      config.media_key_title = "Wii common key";
      config.media_key_help =
          "The Wii common key decrypts your WAD. Select your own 16-byte key file or its 32-digit hexadecimal text.";
      config.media_key_present = 0;
      config.media_key_path = key_path;
      config.media_key_path_size = sizeof key_path;
    }
    run_steps("Keys test", &host.settings, config, std::move(list));
  }

  // Frames in a row that `shown` held, counted on each call.
  int tooltip_frames(bool shown) { return tip_run_ = shown ? tip_run_ + 1 : 0; }
  int gone_frames(bool gone) { return gone_run_ = gone ? gone_run_ + 1 : 0; }
  int tip_run_ = 0, gone_run_ = 0;
  // Dear ImGui's tooltip window when one shows this frame.
  static const ImGuiWindow* tooltip() {
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    return tip != nullptr && tip->Active && tip->WasActive ? tip : nullptr;
  }
  // Opens the built-in browser on the test's folder; its pick or cancel goes to `answer`.
  void open_browser(LauncherModel* m) {
    PickRequest request;
    request.title = "Select a test file";
    request.start_path = folder.path().string();
    request.on_pick = [this](const char* path) { answer = path != nullptr ? path : "(cancel)"; };
    open_builtin_picker(m, std::move(request));
  }

  // A step's condition that presses Tab, one press at a time (each once the last has moved the focus), until
  // `done` holds for the focused item.
  std::function<bool(LauncherModel*)> tab_until(std::function<bool(const ScreenItem*)> done) {
    return [this, done, last = u32{0}, waited = 0](LauncherModel*) mutable {
      const ScreenItem* at = focused();
      if (at != nullptr && done(at)) return true;
      const u32 now = at != nullptr ? at->id : 0;
      if (now == last && waited++ < 30) return false;
      last = now;
      waited = 0;
      key("Tab");
      return false;
    };
  }

  // Walks the dashboard, Settings, the controller page, Mods and the skip dialog, moving by the arrow keys
  // or by the d-pad of a virtual pad.
  void walk_every_page(bool by_pad, sablon::testing::FocusWalk& walk);
  // The start of a run that imports a WAD the host turns down: the WAD's file `wad`, written, and the steps
  // that go into the home page by Tab and on to its import button, where `then` runs.
  std::vector<Step> at_import_of_refused_wad(const std::string& wad, std::function<void(LauncherModel*)> then);
  // Runs the steps of `start`, then those of `rest`.
  void steps(std::vector<Step> start, std::vector<Step> rest) {
    start.insert(start.end(), rest.begin(), rest.end());
    steps(std::move(start));
  }

  TemporaryFolder folder{"page-keys"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
  std::optional<std::string> answer;  // what the browser delivered: unset until it answered, "(cancel)" for a cancel
  TrelkLauncherCPrepareProgressFn prepare = nullptr;  // the host's import, when a test runs one
  const TrelkLauncherCModProvider* mods = nullptr;    // the game's mods, when a test offers them
  bool key_block = false;                             // Settings shows the common key's row
  const LauncherSettings* defaults = nullptr;         // the host's defaults, offering Restore Defaults
  char key_path[512] = {};
};

// A person's pad, plugged in as a step asks: its taps, and conditions held only once no tap takes the frame.
struct PadAtHand {
  sablon::testing::VirtualGamepads pads;
  sablon::testing::PadNavigator pad;
  SDL_Joystick* joystick = nullptr;
  void plug_in() {
    joystick = SDL_OpenJoystick(pads.attach("Keys test pad"));
    pad.use(joystick);
  }
  void unplug() {
    SDL_CloseJoystick(joystick);
    pads.clear();
  }
  std::function<bool(LauncherModel*)> settled(std::function<bool(LauncherModel*)> done) {
    return [this, done](LauncherModel* m) { return !pad.tapping() && done(m); };
  }
};

// The host's import, turning every WAD down, and how many it was given.
// The largest window the tests give the launcher: 1920 x 1080, where the display lets a window be larger
// than itself; under Wine a window stays inside the test display (1280 x 1024), so there the largest is
// one that still draws the home page's panels side by side.
#ifdef _WIN32
inline constexpr int kLargestWidth = 1250, kLargestHeight = 1000;
#else
inline constexpr int kLargestWidth = 1920, kLargestHeight = 1080;
#endif

inline int g_refused = 0;
inline int refuse_wad(const char*, char*, int, char* error, int error_size, TrelkLauncherCProgressFn, void*) {
  ++g_refused;
  std::snprintf(error, static_cast<std::size_t>(error_size), "%s",
                "The WAD does not open with this common key. Choose the key that belongs to it.");
  return 0;
}

// The host's import, turning every WAD down once the test lets it end.
inline std::atomic<bool> g_import_may_end{false};
inline int refuse_wad_when_let(const char* source, char* result, int result_size, char* error, int error_size,
                               TrelkLauncherCProgressFn progress, void* context) {
  while (!g_import_may_end.load()) SDL_Delay(1);
  return refuse_wad(source, result, result_size, error, error_size, progress, context);
}

// The pixels of the focus ring's colour in a capture, in the band just around an item.
inline int ring_pixels(const std::string& picture, const ScreenItem& item) {
  const std::string crop = std::to_string(static_cast<int>(item.x1 - item.x0) + 10) + "x" +
                           std::to_string(static_cast<int>(item.y1 - item.y0) + 10) + "+" +
                           std::to_string(static_cast<int>(item.x0) - 5) + "+" +
                           std::to_string(static_cast<int>(item.y0) - 5);
  const std::string out = sablon::testing::tool_out(
      "/usr/bin/convert", {picture, "-crop", crop, "+repage", "-fuzz", "6%", "-fill", "black", "+opaque", "#38E1E6",
                           "-fill", "white", "-opaque", "#38E1E6", "-format", "%[fx:round(mean*w*h)]", "info:"});
  return std::atoi(out.c_str());
}

// Whether the launcher's window, the one window of the run, is fullscreen.
inline bool launcher_fullscreen() {
  int count = 0;
  SDL_Window** windows = SDL_GetWindows(&count);
  const bool on = count > 0 && (SDL_GetWindowFlags(windows[0]) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_free(windows);
  return on;
}

}  // namespace sablon::testing
