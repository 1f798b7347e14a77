// The Wii controller page in the launcher run as the game package's host calls it: a binding captured
// from a real key, config.ini read back with Python's configparser after the window closed, and a second
// run that reads the code from the file and shows it on the page.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/run/run.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/capture_change.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "launcher_screen/reading_walk.hpp"
#include "platform/process.hpp"
#include "support/display_tools.hpp"
#include "support/temporary_folder.hpp"
#include "window_manager.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::TemporaryFolder;

using sablon::testing::tool_out;

class PlayersRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override {
    std::ofstream(config_path, std::ios::binary) << "[Sound]\nVolume=80\n";
    host.settings.window_scale = 2;
    host.settings.fullscreen = 0;
    host.settings.controller_source[0] = kSourceKeyboard;
    host.settings.keyboard_mouse = 0;
  }

  int run() {
    TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("Controller test", config_path);
    config.players = 1;
    return run_window("Controller test", &host.settings, config);
  }

  const sablon::testing::ScreenItem* ending(const std::string& tail) const {
    for (const auto& item : items.items())
      if (item.label.size() >= tail.size() &&
          item.label.compare(item.label.size() - tail.size(), tail.size(), tail) == 0)
        return &item;
    return nullptr;
  }
  void click(const sablon::testing::ScreenItem* item) {
    ASSERT_NE(item, nullptr);
    click_item(*item);
  }
  // Runs each step once its condition holds on a frame, then closes the window.
  void steps(std::vector<std::pair<std::function<bool(LauncherModel*)>, std::function<void()>>> list) {
    std::size_t state = 0;
    const std::size_t count = list.size();
    step_through(std::move(list), state);
    EXPECT_EQ(run(), kRunQuit);
    EXPECT_EQ(state, count) << "stopped at step " << state;
  }

  TemporaryFolder folder{"players-run"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
};

TEST_F(PlayersRun, ACapturedKeyIsWrittenToConfigIniAndShownAgainByTheNextRun) {
  steps({
      {[&](LauncherModel*) { return items.find("Configure") != nullptr; }, [&] { click(items.find("Configure")); }},
      {[&](LauncherModel* m) { return m->view == kViewController && ending("##bind8_0") != nullptr; },
       [&] { click(ending("##bind8_0")); }},
      // Keys and mouse buttons both bind here, so the button asks for either.
      {[&](LauncherModel* m) { return m->capturing && ending("##bind8_0")->shown() == "Press key or click"; },
       [&] { key("k"); }},
      {[&](LauncherModel* m) { return !m->capturing && m->settings.binding_key[0][8] == SDL_SCANCODE_K; }, [] {}},
  });
  EXPECT_EQ(tool_out("/usr/bin/python3", {"-c",
                                          "import configparser,sys\n"
                                          "c=configparser.ConfigParser(interpolation=None)\n"
                                          "c.read(sys.argv[1])\n"
                                          "print(c['BindingsP1']['Key8'])",
                                          sablon::testing::display_path(config_path)}),
            std::to_string(SDL_SCANCODE_K) + "\n");

  // The next run starts from other values; the page shows what config.ini holds.
  host.settings.binding_key[0][8] = 0;
  std::string shown;
  steps({
      {[&](LauncherModel*) { return items.find("Configure") != nullptr; }, [&] { click(items.find("Configure")); }},
      {[&](LauncherModel* m) { return m->view == kViewController && ending("##bind8_0") != nullptr; },
       [&] { shown = ending("##bind8_0")->shown(); }},
  });
  EXPECT_EQ(shown, SDL_GetScancodeName(SDL_SCANCODE_K));
}

// "Auto Map All" walks the rows in turn; a key held down long enough to repeat binds the first row only.
TEST_F(PlayersRun, AHeldKeyBindsOneRowOfTheAutoMapWalk) {
  int repeats = 0;
  const SDL_EventFilter count = [](void* user, SDL_Event* event) {
    if (event->type == SDL_EVENT_KEY_DOWN && event->key.repeat) ++*static_cast<int*>(user);
    return true;
  };
  SDL_AddEventWatch(count, &repeats);
  steps({
      {[&](LauncherModel*) { return items.find("Configure") != nullptr; }, [&] { click(items.find("Configure")); }},
      {[&](LauncherModel* m) { return m->view == kViewController && items.find("Auto Map All") != nullptr; },
       [&] { click(items.find("Auto Map All")); }},
      {[&](LauncherModel* m) { return m->capturing && m->capture_index == 0; },
       [&] {
         ASSERT_EQ(
             sablon::testing::display_command("xdotool windowfocus --sync " + std::to_string(window) + " keydown j"),
             0);
       }},
      // The key repeats while held; the walk has moved on to the second row and waits there.
      {[&](LauncherModel* m) { return repeats >= 5 && m->capturing && m->capture_index == 1; },
       [&] {
         ASSERT_EQ(sablon::testing::display_command("xdotool keyup --window " + std::to_string(window) + " j"), 0);
       }},
      {[&](LauncherModel* m) { return items.find("Cancel Auto Map") != nullptr && m->capture_index == 1; },
       [&] { key("Escape"); }},
      {[&](LauncherModel* m) { return !m->capturing && items.find("Auto Map All") != nullptr; }, [] {}},
  });
  SDL_RemoveEventWatch(count, &repeats);
  EXPECT_EQ(host.settings.binding_key[0][0], SDL_SCANCODE_J);
  for (int row = 1; row < 15; ++row) EXPECT_NE(host.settings.binding_key[0][row], SDL_SCANCODE_J) << row;
}

// A key that drives two remote buttons is marked on its rows: hovering either names the other.
TEST_F(PlayersRun, AKeyBoundToTwoRemoteButtonsNamesTheOtherOnEachRow) {
  host.settings.binding_key[0][8] = SDL_SCANCODE_K;
  host.settings.binding_key[0][9] = SDL_SCANCODE_K;
  std::string a_row, b_row, tip;
  steps({
      {[&](LauncherModel*) { return items.find("Configure") != nullptr; },
       [&] {
         items.record_text();
         click(items.find("Configure"));
       }},
      {[&](LauncherModel* m) {
         if (m->view != kViewController || ending("##bind8_0") == nullptr || ending("##bind9_0") == nullptr)
           return false;
         const std::string a = ending("##bind8_0")->label, b = ending("##bind9_0")->label;
         a_row = a.substr(a.find("###") + 3, a.rfind("##bind") - a.find("###") - 3);
         b_row = b.substr(b.find("###") + 3, b.rfind("##bind") - b.find("###") - 3);
         return true;
       },
       [&] { point_at(*ending("##bind8_0")); }},
      {[&](LauncherModel*) { return items.shows_text("Also bound to:"); },
       [&] {
         const std::string& text = items.text();
         tip = text.substr(text.find("Also bound to:"));
         tip = tip.substr(0, std::min(tip.find('\n'), tip.find(" |")));
       }},
  });
  EXPECT_EQ(tip, "Also bound to: " + b_row) << a_row;
}

// The same mark reached by Tab: its tip sits next to the focused button, where a person reads it as that
// button's, and does not cover it. In the grid every place next to the button covers a neighbour; the
// nearest place clear of them lay two rows down, beside another row's button. The window's pictures
// before and while the tip shows differ only there.
TEST_F(PlayersRun, TheAlsoBoundTipOfAFocusedButtonSitsNextToIt) {
  host.settings.binding_key[0][8] = SDL_SCANCODE_K;
  host.settings.binding_key[0][9] = SDL_SCANCODE_K;
  ImRect button, tip;
  float spacing = 0;
  int steady = 0;
  u32 last = 0;
  const std::string before = folder.file("before-tip.png"), after = folder.file("with-tip.png");
  const auto on_button = [&] { return ending("##bind8_0") != nullptr && GImGui->NavId == ending("##bind8_0")->id; };
  const auto capture = [&](const std::string& file) {
    EXPECT_EQ(sablon::testing::display_command("import -window " + std::to_string(window) + " " +
                                               sablon::testing::shell_word("png:" + file)),
              0);
  };
  steps({
      {[&](LauncherModel*) { return items.find("Configure") != nullptr; },
       [&] {
         items.record_text();
         click(items.find("Configure"));
       }},
      {[&](LauncherModel* m) { return m->view == kViewController && ending("##bind8_0") != nullptr; },
       // The pointer away from the grid, as after a person's last click.
       [&] { point_at(*items.find("< Back")); }},
      // Tab, once each press has moved the focus, until the button has it; its tip is held back until the
      // page, steady, is captured without it.
      {[&](LauncherModel*) {
         GImGui->HoverItemDelayTimer = -1000.0f;
         for (ImGuiWindow* w : GImGui->Windows)
           if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0) w->HiddenFramesCannotSkipItems = 2;
         if (!on_button()) {
           steady = 0;
           if (focused() != nullptr && focused()->id != last) {
             last = focused()->id;
             key("Tab");
           }
           return false;
         }
         return ++steady > 5;
       },
       [&] {
         capture(before);
         GImGui->HoverItemDelayTimer = 0.0f;
         steady = 0;
       }},
      // The tip shown, and steady, for the focus.
      {[&](LauncherModel*) {
         const ImGuiWindow* shown = ImGui::FindWindowByName("##Tooltip_00");
         const bool up = shown != nullptr && shown->Active && items.shows_text("Also bound to:") && on_button();
         steady = up ? steady + 1 : 0;
         return steady > 5;
       },
       [&] {
         const sablon::testing::ScreenItem& b = *ending("##bind8_0");
         button = ImRect(b.x0, b.y0, b.x1, b.y1);
         tip = ImGui::FindWindowByName("##Tooltip_00")->Rect();
         spacing = ImGui::GetStyle().ItemSpacing.y;
         capture(after);
         if (const char* keep = std::getenv("SABLON_TEST_CAPTURES"); keep != nullptr && keep[0] != '\0')
           std::filesystem::copy_file(after, std::string(keep) + "/also-bound-tip.png",
                                      std::filesystem::copy_options::overwrite_existing);
       }},
  });
  ASSERT_GT(tip.GetArea(), 0.0f);
  const float dx = std::max({0.0f, button.Min.x - tip.Max.x, tip.Min.x - button.Max.x});
  const float dy = std::max({0.0f, button.Min.y - tip.Max.y, tip.Min.y - button.Max.y});
  EXPECT_FALSE(tip.Overlaps(button));
  EXPECT_LE(dx + dy, 2 * spacing + 1) << "the tip is " << dx << " across and " << dy << " down from the button";
  // On the screen: what the tip changed lies within the tip, none of it on the button.
  const ImRect drawn = sablon::testing::changed_box(before, after);
  ASSERT_GT(drawn.GetArea(), 0.0f) << "the captures show no tip";
  ImRect within = tip;
  within.Expand(2.0f);
  EXPECT_TRUE(within.Contains(drawn)) << "the window changed at " << drawn.Min.x << "," << drawn.Min.y << " "
                                      << drawn.Max.x << "," << drawn.Max.y;
  EXPECT_FALSE(drawn.Overlaps(button)) << "the tip is drawn over the button";
}

}  // namespace
