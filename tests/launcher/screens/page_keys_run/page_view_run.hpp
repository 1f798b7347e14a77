// What a person sees of a page on the launcher run's window driven by keys, and what its tests share.
#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "launcher/api/mod_provider.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/builtin_browser.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "launcher_screen/screen_window.hpp"
#include "platform/environment.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {

using Step = std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>;

// The region every page's body scrolls in.
inline ImGuiWindow* body() {
  for (ImGuiWindow* window : GImGui->Windows)
    if (std::string_view(window->Name).starts_with("##launcher/body_") && window->Active) return window;
  return nullptr;
}

// Whether an item lies whole in the visible part of the page's body.
inline bool seen_in_body(const ScreenItem& item) {
  const ImGuiWindow* region = body();
  if (region == nullptr) return false;
  const ImRect shown = region->InnerClipRect;
  return item.y0 >= shown.Min.y - 1 && item.y1 <= shown.Max.y + 1;
}

// Whether an item was added in the page's body or in a region inside it.
inline bool in_body(const ScreenItem& item) {
  const ImGuiWindow* region = body();
  for (const ImGuiWindow* w = ImGui::FindWindowByID(item.window); w != nullptr && region != nullptr;
       w = w->ParentWindow)
    if (w == region) return true;
  return false;
}

// The host's key check, refusing every file as a person's too short file is refused.
inline constexpr const char* kRefusal = "The key file holds 10 bytes; a common key holds 16.";
inline int refuse_key(const char*, char* error, int error_size, void*) {
  std::snprintf(error, static_cast<std::size_t>(error_size), "%s", kRefusal);
  return 0;
}

// The WAD the host names as installed, as the Wii host names the one its import installed.
inline char g_installed[512] = "";
inline void name_installed(const char* path) { std::snprintf(g_installed, sizeof g_installed, "%s", path); }

class PageViewRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override {
    host.settings.fullscreen = 0;
    g_installed[0] = '\0';
    // No desktop file dialog: the launcher's own browser answers, as on a desktop without one.
    sablon::platform::set_environment_variable("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.file("no-bus"));
    std::ofstream(short_key, std::ios::binary) << "0123456789";
  }

  void steps(std::vector<Step> list) {
    std::size_t state = 0;
    const std::size_t count = list.size();
    step_through(std::move(list), state);
    TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("View test", config_path);
    config.media_key_path = key_path;
    config.media_key_path_size = sizeof key_path;
    config.media_key_set = key_set;
    config.media_key_present = key_present ? 1 : 0;
    if (prepare != nullptr) {
      config.media_label = "Game WAD";
      config.media_import_button = "Import game WAD";
      config.disc_prepare = prepare;
      config.media_imported = name_installed;
      config.media_source_path = g_installed;
    }
    config.mod_provider = mods;
    config.in_game = in_game ? 1 : 0;
    if (media_name != nullptr) config.media_name = media_name;
    if (key_title != nullptr) config.media_key_title = key_title;
    config.pgo_words = optimize_words;
    // The host's optimisation, offered with its words; never run here.
    if (optimize_words.title != nullptr) config.pgo_optimize = [](auto...) { return 0; };
    // Closed over a running game, the launcher goes back to it.
    EXPECT_EQ(run_window("View test", &host.settings, config), in_game ? kRunLaunch : kRunQuit);
    EXPECT_EQ(state, count) << "stopped at step " << state;
  }

  // The window at the smallest size, as a person drags it there, asked again until it has the size.
  bool small(LauncherModel*) const {
    const ImVec2 shown = ImGui::GetMainViewport()->Size;
    if (shown.x == 640.0f && shown.y == 600.0f) return true;
    if (frames % 30 == 1)
      (void)sablon::testing::display_command("xdotool windowsize " + std::to_string(window) + " 640 600");
    return false;
  }
  // Shift+Tab, one press each time the focus has moved (from `tabbed_from`, 0 to press on whatever has the
  // focus), until the focus is in the page's body; true once it is, on the body's last item in Tab's order
  // where it started below the body.
  bool shift_tab_into_body() {
    if (focused() == nullptr) return false;
    if (in_body(*focused())) return true;
    if (focused()->id != tabbed_from) {
      tabbed_from = focused()->id;
      key("shift+Tab");
    }
    return false;
  }
  // Once `ready` holds, with the focus on PLAY: Up, and, some frames on, `landed` looks at the item it went
  // to; then Shift+Tab from PLAY into the page's body, which must reach the same item, the body's last.
  std::vector<Step> up_from_play_to_the_body_end(std::function<bool()> ready,
                                                 std::function<void(const ScreenItem&)> landed) {
    return {
        {[ready](LauncherModel*) { return ready(); },
         [this](LauncherModel*) {
           ASSERT_TRUE(focus_on("PLAY##play")) << focus_label();
           pressed_at_ = frames;
           key("Up");
         }},
        {[this](LauncherModel*) { return frames >= pressed_at_ + 20; },
         [this, landed](LauncherModel*) {
           ASSERT_NE(focused(), nullptr);
           up_ = *focused();
           EXPECT_TRUE(GImGui->NavCursorVisible);
           landed(up_);
           key("BackSpace");
         }},
        {[this](LauncherModel*) { return focus_on("PLAY##play"); }, [this](LauncherModel*) { tabbed_from = 0; }},
        {[this](LauncherModel*) { return shift_tab_into_body(); },
         [this](LauncherModel*) {
           EXPECT_EQ(up_.id, focused()->id) << "Up from PLAY went to " << up_.label << ", not " << focused()->label;
         }},
    };
  }
  int pressed_at_ = 0;
  ScreenItem up_;

  // On Settings: Tab to the key's button, Enter, the short key's path typed into the browser's name box
  // and accepted with Enter; `refused_at` takes the frame on which the host's refusal stands, the browser
  // closed.
  std::vector<Step> choose_the_short_key_by_keys(int& refused_at) {
    return {
        {[this](LauncherModel*) { return tab_to("Select key file..."); }, [this](LauncherModel*) { key("Return"); }},
        {[this](LauncherModel*) { return focus_on("##builtin_picker_selected"); },
         [this](LauncherModel*) {
           type(short_key);
           key("Return");
         }},
        {[](LauncherModel* m) { return m->media_key_error[0] != '\0' && GImGui->OpenPopupStack.Size == 0; },
         [this, &refused_at](LauncherModel*) { refused_at = frames; }},
    };
  }

  // The pointer moved over the middle of the window, where a page's body is.
  void point_at_middle() const {
    const ImVec2 middle = ImGui::GetMainViewport()->GetCenter();
    EXPECT_EQ(sablon::testing::display_command("xdotool mousemove --window " + std::to_string(window) + " " +
                                               std::to_string(static_cast<int>(middle.x)) + " " +
                                               std::to_string(static_cast<int>(middle.y))),
              0);
  }
  // One notch of the wheel down where the pointer is, held until SDL has it, so that the window's next
  // frame takes it in.
  static void wheel_down() {
    EXPECT_EQ(sablon::testing::display_command("xdotool click 5"), 0);
    for (int tries = 0; tries < 5000; ++tries) {
      SDL_PumpEvents();
      if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_EVENT_MOUSE_WHEEL, SDL_EVENT_MOUSE_WHEEL) > 0) return;
      SDL_Delay(1);
    }
    ADD_FAILURE() << "the wheel never reached the window";
  }

  // Every pick opens the built-in browser, which the test drives (a Windows desktop's own dialog would
  // cover the window and hold the run).
  sablon::testing::BuiltinBrowserOnly builtin_only;
  TemporaryFolder folder{"page-view"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
  std::string short_key = folder.file("short.bin");
  char key_path[512] = "";
  bool key_present = true;
  bool in_game = false;  // the launcher runs over the game
  // The host's words for its game file and its key, where a test gives them as the Wii host does.
  const char* media_name = nullptr;
  const char* key_title = nullptr;
  int (*key_set)(const char*, char*, int, void*) = refuse_key;  // the host's key check
  TrelkLauncherCPrepareFn prepare = nullptr;                    // the host's import of a WAD
  const TrelkLauncherCModProvider* mods = nullptr;              // the game's mods, where it has some
  TrelkLauncherCJobWords optimize_words{};                      // the host's words for its optimisation
};

// The host's import of a WAD that the key does not open.
inline int wad_the_key_does_not_open(const char*, char*, int, char* error, int error_size) {
  std::snprintf(error, static_cast<std::size_t>(error_size), "%s", "The WAD does not open with this common key.");
  return kTrelkPrepareKeyRefused;
}

// The light pixels (a caption's strokes) of a capture in a rectangle.
inline int light_pixels(const sablon::testing::WindowCapture<sablon::testing::Rgb>& shot, const ImRect& r) {
  int count = 0;
  for (int y = static_cast<int>(r.Min.y); y < static_cast<int>(r.Max.y); ++y)
    for (int x = static_cast<int>(r.Min.x); x < static_cast<int>(r.Max.x); ++x) {
      if (x < 0 || y < 0 || x >= static_cast<int>(shot.width) || y >= static_cast<int>(shot.height)) continue;
      const auto& p = shot.pixels[static_cast<std::size_t>(y) * shot.width + static_cast<std::size_t>(x)];
      if (std::max({p.r, p.g, p.b}) > 150) ++count;
    }
  return count;
}

// The launcher's window as a person sees it now, taken from the display; also written as `name`.png to the
// folder SABLON_TEST_CAPTURES names, when it is set.
inline sablon::testing::WindowCapture<sablon::testing::Rgb> window_shot(const TemporaryFolder& folder,
                                                                        const std::string& name) {
  int count = 0;
  SDL_Window** shown = SDL_GetWindows(&count);
  SDL_Window* const window = count > 0 ? shown[0] : nullptr;
  SDL_free(shown);
  EXPECT_NE(window, nullptr);
  if (window == nullptr) return {};
  const std::string raw = folder.file(name + ".rgb");
  const auto shot = sablon::testing::capture_window<sablon::testing::Rgb>(window, raw);
  if (const char* keep = std::getenv("SABLON_TEST_CAPTURES"); keep != nullptr && keep[0] != '\0') {
    EXPECT_EQ(sablon::testing::display_command("convert -size " + std::to_string(shot.width) + "x" +
                                               std::to_string(shot.height) + " -depth 8 " +
                                               sablon::testing::shell_word("rgb:" + raw) + " " +
                                               sablon::testing::shell_word(std::string(keep) + "/" + name + ".png")),
              0);
  }
  return shot;
}

}  // namespace sablon::testing
