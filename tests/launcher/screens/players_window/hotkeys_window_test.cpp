// The hotkeys panel and the assist tools page as a person uses them: a hotkey button clicked and a key
// pressed with Ctrl held, through the launcher's capture routing, stored under [KeyMap] in config.ini
// (read back with Python's configparser); and the assist switch and fast-forward speed on a "psx" host.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_screen/screen_window.hpp"
#include "platform/process.hpp"
#include "players_window.hpp"
#include "support/display_tools.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::HostedModel;
using sablon::testing::ScreenItem;
using sablon::testing::ScreenWindow;
using sablon::testing::TemporaryFolder;

std::string python(const std::string& script) { return sablon::testing::tool_out("/usr/bin/python3", {"-c", script}); }

class HotkeysWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    launcher_theme_for_game(&theme_, "psx");
    config_ = (folder_.path() / "config.ini").string();
    std::ofstream(config_) << "[KeyMap]\n";
    launcher_binds_load(hosted_.model.get(), config_.c_str(), (folder_.path() / "keybinds.ini").string().c_str());
    window_.set_event_filter(
        [this](const SDL_Event& event) { return capture_route_event(hosted_.model.get(), &event); });
  }
  void run(const std::function<void()>& body, const std::vector<std::function<bool()>>& steps) {
    players_window::run_steps(window_, [&] { players_window::page(body); }, steps);
  }
  std::vector<ScreenItem> ending(const std::string& tail) const {
    std::vector<ScreenItem> found;
    for (const auto& item : window_.items().items())
      if (item.label.size() >= tail.size() &&
          item.label.compare(item.label.size() - tail.size(), tail.size(), tail) == 0)
        found.push_back(item);
    return found;
  }

  TemporaryFolder folder_{"hotkeys"};
  std::string config_;
  HostedModel hosted_{"psx"};
  LauncherTheme theme_{};
  ScreenWindow window_{960, 720};
};

TEST_F(HotkeysWindow, AHotkeyCapturedWithCtrlHeldIsStoredWithItsModifier) {
  LauncherModel& m = *hosted_.model;
  const auto panel = [&] { panel_hotkeys_draw(&m, &theme_); };
  run(panel, {
                 [&] { return !ending("##hk").empty(); },
                 [&] {
                   const ScreenItem first = ending("##hk").front();
                   window_.click_at(first.centre_x(), first.centre_y());
                   return true;
                 },
                 [&] { return m.hotkey_capturing && ending("##hk").front().shown() == "[ press... ]"; },
                 [&] {
                   window_.key("ctrl+k");
                   return true;
                 },
                 [&] { return !m.hotkey_capturing && ending("##hk").front().shown() == "Ctrl+K"; },
             });
  // The button keeps the focus that the click gave it though its caption changed: Tab goes on from it.
  EXPECT_EQ(GImGui->NavId, ending("##hk").front().id);
  const std::string values = python(
      "import configparser\nc = configparser.ConfigParser()\nc.optionxform = str\n"
      "c.read('" +
      sablon::testing::display_path(config_) + "')\nprint(sorted(v for v in c['KeyMap'].values()))");
  EXPECT_NE(values.find("'Ctrl+K'"), std::string::npos) << values;
  // Only the captured hotkey changed.
  int changed = 0;
  for (const auto& label : m.hotkey_labels) changed += std::string(label) == "Ctrl+K" ? 1 : 0;
  EXPECT_EQ(changed, 1);
}

TEST_F(HotkeysWindow, TheAssistPageSwitchesTheModeAndSetsTheSpeedInWholeMultiples) {
  LauncherModel& m = *hosted_.model;
  m.fast_forward_step = 1;
  m.fast_forward_min = 2;
  m.fast_forward_max = 5;
  m.settings.fast_forward_speed = 2;
  m.settings.assist_enabled = 0;
  const auto page = [&] { draw_assist_tools(&m, &theme_); };
  run(page, {
                [&] { return window_.items().find("Enable Assist Tools / Cheats") != nullptr; },
                [&] {
                  window_.click("Enable Assist Tools / Cheats");
                  return true;
                },
                [&] { return m.settings.assist_enabled == 1; },
                [&] {
                  const ScreenItem* slider = window_.items().find("##assist_fast_forward_speed");
                  if (slider == nullptr) return false;
                  window_.click_at(slider->x1 - 2, slider->centre_y());
                  return true;
                },
                [&] { return m.settings.fast_forward_speed == 5; },
            });
  // Hosts that count speed in finer units get no slider here.
  m.fast_forward_step = 10;
  window_.frame(page);
  window_.frame(page);
  EXPECT_EQ(window_.items().find("##assist_fast_forward_speed"), nullptr);
}

// Every offered hotkey has its button, whatever the number of columns the width gives: each button
// stands right of its own name, inside its own cell and inside the window. Pictures of the panel at each
// width go to SABLON_TEST_CAPTURES when it names a folder.
TEST(HotkeysPanelWidths, EveryCellOfEveryColumnHasItsButton) {
  struct Case {
    int width;
    int columns;
  };
  for (const Case c : {Case{560, 1}, {700, 2}, {1200, 3}}) {
    HostedModel hosted{"psx"};
    LauncherModel& m = *hosted.model;
    m.cap_solar = true;
    m.cap_open_launcher_hotkey = true;
    m.cap_screenshot_hotkey = true;
    // Hotkeys 0..10 as well: every hotkey but the few no host here offers.
    LauncherSystemProfile profile = *m.system_profile;
    profile.hotkey_mask = 0x7FFu;
    m.system_profile = &profile;
    LauncherTheme theme{};
    launcher_theme_for_game(&theme, "psx");
    ScreenWindow window{c.width, 600};
    window.record_text();
    const auto draw = [&] { players_window::page([&] { panel_hotkeys_draw(&m, &theme); }); };
    const u32 offered = (m.system_profile->hotkey_mask | 0x7u << 11 | 1u << 16 | 1u << 20) & ((1u << 21) - 1);
    std::vector<std::string> names;
    for (int i = 0; i < kLauncherHotkeys; ++i)
      if ((offered >> i & 1u) != 0) names.emplace_back(launcher_hotkey_name(i));
    ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().shows_text(names.back()); }));
    window.frame(draw);
    std::vector<ScreenItem> buttons;
    for (const auto& item : window.items().items())
      if (item.label.ends_with("##hk")) buttons.push_back(item);
    ASSERT_GE(names.size(), 15u);
    ASSERT_EQ(buttons.size(), names.size()) << c.width;
    // The cells fill the rows left to right: the button of cell k sits in column k % columns.
    float column_left[3] = {1e9f, 1e9f, 1e9f};
    for (std::size_t k = 0; k < buttons.size(); ++k) {
      const int column = static_cast<int>(k % c.columns);
      column_left[column] = std::min(column_left[column], buttons[k].x0);
      EXPECT_LE(buttons[k].x1, static_cast<float>(c.width)) << names[k] << " at " << c.width;
      if (column > 0) {
        EXPECT_GT(buttons[k].x0, buttons[k - 1].x1) << names[k] << " at " << c.width;
      }
    }
    for (int column = 1; column < c.columns; ++column)
      EXPECT_GT(column_left[column], column_left[column - 1] + 130) << "column " << column << " at " << c.width;
    if (const char* keep = std::getenv("SABLON_TEST_CAPTURES"); keep != nullptr && keep[0] != '\0') {
      EXPECT_EQ(
          sablon::testing::display_command(
              "import -window " + std::to_string(window.x11_window()) + " " +
              sablon::testing::shell_word("png:" + sablon::testing::display_path(std::string(keep) + "/hotkeys-" +
                                                                                 std::to_string(c.width) + ".png"))),
          0);
    }
  }
}

}  // namespace
