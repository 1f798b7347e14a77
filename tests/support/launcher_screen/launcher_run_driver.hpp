// A whole launcher run for window tests, driven from the host's frame hook: after each drawn frame the
// item registry holds that frame's items and `step` runs with the model; clicks, keys and the window's
// close go through xdotool as a person's would. A run that does not end by itself stops after `limit`
// frames and fails the test.
#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "display_tools.hpp"
#include "launcher/api/host_config.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/api/view.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/run/run.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher_screen/item_registry.hpp"
#include "loaded_libraries.hpp"
#include "platform/environment.hpp"
#include "window_capture.hpp"
#include "window_manager.hpp"

namespace sablon::testing {

// Every test program that runs the launcher's window has a window manager to close it through.
inline ::testing::Environment* const kLauncherRunWindowManager = ::testing::AddGlobalTestEnvironment(new WindowManager);

// What Python's configparser reads from an ini file: `body` runs with the file read into `c`.
inline std::string configparser_out(const std::string& path, const std::string& body) {
  return tool_out("/usr/bin/python3", {"-c",
                                       "import configparser,sys\n"
                                       "c=configparser.ConfigParser(interpolation=None)\n"
                                       "c.read(sys.argv[1])\n" +
                                           body,
                                       display_path(path)});
}

// The descriptor the game package gives its launcher run: the console, its players, its bindings and
// config.ini, and no display or sound capability beyond the common rows.
inline TrelkLauncherCConfig wii_test_descriptor(const char* title, const std::string& settings_path) {
  TrelkLauncherCConfig c{};
  c.title = title;
  c.console_name = "NINTENDO WII";
  c.settings_path = settings_path.c_str();
  c.players = 4;
  c.cap_keyboard_mouse = 1;
  c.cap_host_bindings = 1;
  c.media_key_required = 1;
  c.media_key_present = 1;
  return c;
}
// The record keeps a pointer into the path: a temporary would leave it dangling.
TrelkLauncherCConfig wii_test_descriptor(const char* title, std::string&& settings_path) = delete;

class LauncherRunDriver {
 public:
  // Runs the launcher window over the settings and descriptor, with `assets` as its assets folder when
  // it is not empty; answers its result.
  int run_window(const char* title, LauncherSettings* settings, const TrelkLauncherCConfig& config,
                 const char* game = nullptr) {
    platform::set_environment_variable("ZAV_SCRIPT", std::nullopt);
    platform::set_environment_variable("ZAV_SMOKE_FRAMES", std::nullopt);
    frames = 0;
    trelk_launcher_set_host_frame_hook(&LauncherRunDriver::hook, this);
    TrelkLauncherCConfig copy = config;
    const int result = trelk_launcher_run_window(title, settings, &copy, assets.empty() ? nullptr : assets.c_str(),
                                                 game, out, sizeof out);
    items.detach();
    trelk_launcher_set_host_frame_hook(nullptr, nullptr);
    EXPECT_LE(frames, limit) << "the run did not end by itself";
    return result;
  }
  // The item of the last drawn frame that has the keyboard and pad focus, or null when the focus is on
  // no item of that frame.
  const ScreenItem* focused() const {
    for (const auto& item : items.items())
      if (item.id != 0 && item.id == GImGui->NavId) return &item;
    return nullptr;
  }
  // The focused item's label, or "(nothing)".
  std::string focus_label() const { return focused() != nullptr ? focused()->label : "(nothing)"; }
  bool focus_on(std::string_view label) const {
    const ScreenItem* item = focused();
    return item != nullptr && item->named(label);
  }
  void click_item(const ScreenItem& item, int button = 1) const {
    EXPECT_EQ(display_command("xdotool mousemove --window " + std::to_string(window) + " " +
                              std::to_string(static_cast<int>(item.centre_x())) + " " +
                              std::to_string(static_cast<int>(item.centre_y())) + " click " + std::to_string(button)),
              0);
  }
  // The pointer moved onto an item, and a button pressed where it is, as two steps: a text field takes
  // the keyboard on the press, which must come in a frame after the pointer has arrived.
  void point_at(const ScreenItem& item) const {
    EXPECT_EQ(display_command("xdotool mousemove --window " + std::to_string(window) + " " +
                              std::to_string(static_cast<int>(item.centre_x())) + " " +
                              std::to_string(static_cast<int>(item.centre_y()))),
              0);
  }
  // The pointer moved to the window's top-left corner, where it rests on no item.
  void point_at_corner() const {
    ScreenItem corner;
    corner.x0 = corner.x1 = corner.y0 = corner.y1 = 2;
    point_at(corner);
  }
  // Once the dashboard has a focus: the pointer comes to rest in the window's corner, on no item, so that
  // a tip can show only for the keyboard's focus; the text each frame draws is kept, and `view` opens,
  // with the next Tab pressed on whatever has the focus there.
  std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>> rest_pointer_then_open(int view) {
    return {[this](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
            [this, view](LauncherModel* m) {
              items.record_text();
              point_at_corner();
              launcher_model_set_view(m, view);
              tabbed_from = 0;
            }};
  }
  // Tab until `label` has the focus, one press each time the focus has moved; true once it has.
  // `tabbed_from` is the item of the last press (0 to press on whatever has the focus).
  bool tab_to(std::string_view label) {
    if (focus_on(label)) return true;
    if (focused() != nullptr && focused()->id != tabbed_from) {
      tabbed_from = focused()->id;
      key("Tab");
    }
    return false;
  }
  void press(int button = 1) const { EXPECT_EQ(display_command("xdotool click " + std::to_string(button)), 0); }
  // Keys by X keysym names, and typed text, to the launcher window.
  void key(const std::string& keys) const {
    EXPECT_EQ(display_command("xdotool windowfocus --sync " + std::to_string(window) + " key " + keys), 0);
  }
  void type(const std::string& text) const {
    EXPECT_EQ(display_command("xdotool windowfocus --sync " + std::to_string(window) + " type -- " + shell_word(text)),
              0);
  }
  // Waits until SDL holds `count` key presses sent from outside (by `key`), so that the window's next
  // frame takes them in; keys that never arrive are a fault of their own, named.
  static void wait_for_keys(int count) {
    for (int tries = 0; tries < 5000; ++tries) {
      SDL_PumpEvents();
      if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_DOWN) >= count) return;
      SDL_Delay(1);
    }
    ADD_FAILURE() << "the keys sent never reached the window";
  }
  // Asks the window manager to close the window (Alt+F4); callers ask again on later frames until the
  // run ends, as the manager may take a while to manage a new window.
  void close_window() const {
    (void)display_command("timeout 5 xdotool windowactivate --sync " + std::to_string(window) +
                          " key --clearmodifiers alt+F4 2>/dev/null");
  }

  // Makes `step` run each of `list` in turn, once its condition holds on a frame (a key sent on one frame
  // shows on a later one); once all have run, the window is asked to close every sixty frames. `done`
  // counts the steps that ran. An action takes the model or nothing.
  template <typename Action>
  void step_through(std::vector<std::pair<std::function<bool(LauncherModel*)>, Action>> list, std::size_t& done) {
    done = 0;
    step = [this, list = std::move(list), &done, since = 0](LauncherModel* m) mutable {
      ++since;
      if (done >= list.size()) {
        if (since % 60 == 1) close_window();
      } else if (list[done].first(m)) {
        if constexpr (std::is_invocable_v<Action, LauncherModel*>)
          list[done].second(m);
        else
          list[done].second();
        ++done;
      }
    };
  }

  // A step's condition that asks the window manager for the size `want` until the window has it, then
  // holds once `settle` frames have passed at that size; `settled_at` keeps the frame it was reached on.
  std::function<bool(LauncherModel*)> sized(ImVec2 want, int& settled_at, int settle) {
    return [this, want, &settled_at, settle](LauncherModel*) {
      const ImVec2 shown = ImGui::GetMainViewport()->Size;
      if (shown.x != want.x || shown.y != want.y) {
        settled_at = 0;
        if (frames % 30 == 1)
          (void)display_command("xdotool windowsize " + std::to_string(window) + " " +
                                std::to_string(static_cast<int>(want.x)) + " " +
                                std::to_string(static_cast<int>(want.y)));
        return false;
      }
      if (settled_at == 0) settled_at = frames;
      return frames >= settled_at + settle;
    };
  }

  // Runs `list` in turn on the frames of one launcher run opened with `config`, which is closed after the
  // last step and must then end as the person closed it, every step taken.
  void run_steps(
      const char* title, LauncherSettings* settings, const TrelkLauncherCConfig& config,
      std::vector<std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>> list) {
    std::size_t state = 0;
    const std::size_t count = list.size();
    step_through(std::move(list), state);
    EXPECT_EQ(run_window(title, settings, config), kRunQuit);
    EXPECT_EQ(state, count) << "stopped at step " << state;
  }

  ItemRegistry items;
  u32 tabbed_from = 0;
  unsigned long window = 0;
  int frames = 0;
  int limit = 2400;
  std::string assets;  // the launcher's assets folder; empty for none
  char out[1024] = {};
  std::function<void(LauncherModel*)> step;
  // The host's frame hook is not called while a job's view is shown; with this set, every frame from
  // the first on is stepped once Dear ImGui has rendered it, job views included.
  bool through_jobs = false;
  // The host's part of a frame before it draws, once the frame's events are in (the host's stage 0): runs
  // once, on the next frame that has one, when set.
  std::function<void(LauncherModel*)> before_next_frame;

 private:
  static void hook(void* context, LauncherModel* m, LauncherPlatform* platform, s32 stage) {
    auto* self = static_cast<LauncherRunDriver*>(context);
    if (stage == 0 && self->before_next_frame) {
      const auto once = std::move(self->before_next_frame);
      self->before_next_frame = nullptr;
      once(m);
    }
    if (stage != 1) return;
    if (self->items.context() != ImGui::GetCurrentContext()) {
      self->items.install(ImGui::GetCurrentContext());
      if (self->through_jobs) {
        self->model_ = m;
        self->platform_ = platform;
        ImGuiContextHook rendered;
        rendered.Type = ImGuiContextHookType_RenderPost;
        rendered.UserData = self;
        rendered.Callback = [](ImGuiContext*, ImGuiContextHook* h) {
          auto* driver = static_cast<LauncherRunDriver*>(h->UserData);
          driver->frame(driver->model_, driver->platform_);
        };
        ImGui::AddContextHook(ImGui::GetCurrentContext(), &rendered);
      }
    }
    if (!self->through_jobs) self->frame(m, platform);
  }
  void frame(LauncherModel* m, LauncherPlatform* platform) {
    items.next_frame();
    window = x11_window(platform->window);
    ++frames;
    // The GL driver stays loaded, so that the blocks it keeps are not taken for leaks.
    if (frames == 1) keep_loaded_libraries();
    if (step) step(m);
    if (frames > limit) platform->quit_requested = true;
  }
  LauncherModel* model_ = nullptr;
  LauncherPlatform* platform_ = nullptr;
};

}  // namespace sablon::testing
