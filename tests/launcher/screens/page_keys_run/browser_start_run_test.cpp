// Where the launcher's own browser opens, on the launcher run's real window driven by keys: the key's
// browser at the key chosen before, never beside the game with the game's file named, and with the focus
// in its list when a pad opened it.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "launcher/screens/widgets/pickers.hpp"
#include "launcher_screen/pad_navigator.hpp"
#include "page_run_names.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "virtual_gamepads.hpp"

namespace {

// HOME for a test's length, given back however it ends.
struct HomeFor {
  std::optional<std::string> kept = sablon::platform::environment_variable("HOME");
  explicit HomeFor(const std::string& home) { sablon::platform::set_environment_variable("HOME", home); }
  ~HomeFor() { sablon::platform::set_environment_variable("HOME", kept); }
};

// With a game WAD chosen, "Select key file..." on Settings opens the browser in the folder of the key chosen
// before, that key's path in the File box; with the key cleared, in the home folder with the box empty. The
// WAD is never named: Enter would refuse it.
TEST_F(PageViewRun, TheKeysBrowserStartsAtTheKeyChosenBeforeNotAtTheGame) {
  std::filesystem::create_directories(folder.file("games"));
  std::filesystem::create_directories(folder.file("keys"));
  std::filesystem::create_directories(folder.file("home"));
  const std::string wad = folder.file("games/game.wad"), kept_key = folder.file("keys/common.bin");
  std::ofstream(wad, std::ios::binary) << "wad";
  std::ofstream(kept_key, std::ios::binary) << "0123456789abcdef";
  std::snprintf(key_path, sizeof key_path, "%s", kept_key.c_str());
  const HomeFor home(folder.file("home"));
  int closed_at = 0;
  const auto browsing = [&] { return g_picker.open && focus_on("##builtin_picker_selected"); };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel* m) {
         std::snprintf(m->rom_path, sizeof m->rom_path, "%s", wad.c_str());
         m->rom_loaded = true;
         launcher_model_set_view(m, kViewSettings);
         tabbed_from = 0;
       }},
      {[&](LauncherModel*) { return tab_to("Select key file..."); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return browsing(); },
       [&](LauncherModel*) {
         EXPECT_EQ(std::filesystem::path(g_picker.dir), folder.path() / "keys");
         EXPECT_EQ(std::string(g_picker.name), kept_key) << "the key chosen before is named";
         key_path[0] = '\0';
         key("Escape");
         tabbed_from = 0;
       }},
      {[&](LauncherModel*) { return !g_picker.open && tab_to("Select key file..."); },
       [&](LauncherModel*) { closed_at = frames; }},
      // Some frames on, as a person presses the next key.
      {[&](LauncherModel*) { return frames > closed_at + 10; }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return browsing(); },
       [&](LauncherModel*) {
         EXPECT_EQ(std::filesystem::path(g_picker.dir), folder.path() / "home") << "with no key chosen";
         EXPECT_EQ(std::string(g_picker.name), "") << "the game's WAD is named in the key's browser";
         key("Escape");
       }},
      {[&](LauncherModel*) { return !g_picker.open; }, [](LauncherModel*) {}},
  });
}

// The key file the host was last given.
std::string g_key_given;
int note_key(const char* path, char*, int, void*) {
  g_key_given = path;
  return 1;
}

// By a pad alone, "Select key file..." opens the browser with the focus in its list, on the row of the key
// chosen before: a pad cannot type into the File box. A on that row takes it.
TEST_F(PageViewRun, APadOpensTheBrowserWithTheFocusInItsList) {
  std::filesystem::create_directories(folder.file("keys"));
  const std::string kept_key = folder.file("keys/common.bin");
  for (const char* name : {"another.bin", "common.bin", "zeta.bin"})
    std::ofstream(folder.file(std::string("keys/") + name), std::ios::binary) << "0123456789abcdef";
  std::snprintf(key_path, sizeof key_path, "%s", kept_key.c_str());
  key_set = note_key;
  g_key_given.clear();
  sablon::testing::VirtualGamepads pads;
  sablon::testing::PadNavigator pad;
  SDL_Joystick* joystick = nullptr;
  int waited = 0;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel* m) {
         joystick = SDL_OpenJoystick(pads.attach("Browser start pad"));
         pad.use(joystick);
         launcher_model_set_view(m, kViewSettings);
       }},
      {[&](LauncherModel*) { return !pad.tapping() && pad.reach(items, items.find("Select key file...")); },
       [&](LauncherModel*) { pad.tap(SDL_GAMEPAD_BUTTON_SOUTH); }},
      // A few frames of the browser, for the focus to land.
      {[&](LauncherModel*) { return !pad.tapping() && g_picker.open && focused() != nullptr && ++waited > 5; },
       [&](LauncherModel*) {
         EXPECT_EQ(focus_label(), "common.bin##row") << "the pad's browser opened with the focus there";
         EXPECT_EQ(GImGui->ActiveId, 0u) << "the File box takes keys under the pad";
         EXPECT_TRUE(GImGui->NavCursorVisible);
         pad.tap(SDL_GAMEPAD_BUTTON_SOUTH);
       }},
      {[&](LauncherModel*) { return !pad.tapping() && !g_picker.open; },
       [&](LauncherModel*) {
         // The browser joins its folder and the row with the system's separator: the same file, by its parts.
         EXPECT_EQ(sablon::platform::path_from_utf8(g_key_given), sablon::platform::path_from_utf8(kept_key))
             << "A on the row";
         SDL_CloseJoystick(joystick);
         pads.clear();
       }},
  });
}

}  // namespace
