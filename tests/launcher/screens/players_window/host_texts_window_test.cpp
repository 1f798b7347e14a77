// Host texts with no terminator, as a careless host leaves them: the microphone test's message and
// status fill their whole buffers, and the panel reads them within their fields (run under the address
// sanitizer this reads nothing past them).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>
#include <utility>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_screen/screen_window.hpp"
#include "players_window.hpp"

namespace {

using sablon::testing::HostedModel;
using sablon::testing::ScreenWindow;

int g_mic_calls = 0;

int mic_test_filling_everything(void*, int, int, TrelkLauncherCMicStatus* out) {
  ++g_mic_calls;
  std::memset(out, 'x', sizeof *out);
  out->active = 1;
  return 1;
}

TrelkLauncherCMicStatus g_mic_status{};

int mic_test_reporting(void*, int operation, int, TrelkLauncherCMicStatus* out) {
  if (operation == 1) g_mic_status.active = 1;
  if (operation == 2) g_mic_status.active = 0;
  *out = g_mic_status;
  return 1;
}

TEST(HostTextsWindow, TheMicrophoneTestsTextsAreReadWithinTheirBuffers) {
  HostedModel hosted("gba", [](sablon::testing::LauncherTestHost& host) {
    host.fixed_controller.port = 0;  // the player the panel shows first
    host.fixed_controller.mic_test = mic_test_filling_everything;
  });
  LauncherModel& m = *hosted.model;
  ASSERT_NE(launcher_model_fixed_controller(&m, 0), nullptr);
  LauncherTheme theme{};
  launcher_theme_for_game(&theme, "gba");
  ScreenWindow window(960, 720);
  const auto panel = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
    panel_controller_draw(&m, &theme);
    ImGui::End();
  };
  window.record_text();
  ASSERT_TRUE(window.frames_until(panel, [&] { return window.items().find("Stop microphone test") != nullptr; }));
  EXPECT_GT(g_mic_calls, 0);
  // Each text ends in its buffer's last byte: the message is not read on into the status behind it.
  const std::string& text = window.items().text();
  const std::string message(sizeof g_mic_status.message - 1, 'x');
  EXPECT_NE(text.find(message), std::string::npos);
  EXPECT_EQ(text.find(message + "x"), std::string::npos);
}

// The microphone card: a boost slider over the host's value, clamped to 0..30 dB, and the input level
// of a running test as a bar.
TEST(HostTextsWindow, TheMicrophoneBoostIsClampedAndARunningTestShowsItsLevel) {
  s32 boost = 45;
  g_mic_status = {};
  HostedModel hosted("gba", [&](sablon::testing::LauncherTestHost& host) {
    host.fixed_controller.port = 0;
    host.fixed_controller.mic_test = mic_test_reporting;
    host.fixed_controller.mic_boost_db = &boost;
  });
  LauncherModel& m = *hosted.model;
  LauncherTheme theme{};
  launcher_theme_for_game(&theme, "gba");
  ScreenWindow window(960, 720);
  const auto panel = [&] { players_window::page([&] { panel_controller_draw(&m, &theme); }); };
  window.record_text();
  ASSERT_TRUE(window.frames_until(panel, [&] { return window.items().find("##fixed_input_gain") != nullptr; }));
  ASSERT_TRUE(window.frames_until(panel, [&] { return window.items().shows_text("+30 dB"); }));
  EXPECT_EQ(boost, 30) << "a boost above the range is clamped";
  EXPECT_TRUE(window.items().shows_text("Microphone boost"));
  // A click at the slider's left end sets no boost.
  const auto* slider = window.items().find("##fixed_input_gain");
  window.click_at(slider->x0 + 2, slider->centre_y());
  ASSERT_TRUE(window.frames_until(panel, [&] { return boost == 0 && window.items().shows_text("+0 dB"); }));

  // The level bar sits under the stop button: filled over the level's share of the row, empty beyond.
  g_mic_status.level = 0.5f;
  window.click("Test microphone");
  ASSERT_TRUE(window.frames_until(panel, [&] { return window.items().find("Stop microphone test") != nullptr; }));
  const auto band_colours = [&] {
    const auto* stop = window.items().find("Stop microphone test");
    const auto* row = window.items().find("##fixed_input_gain");
    const auto shot = window.capture();
    const int y = static_cast<int>(stop->y1 + ImGui::GetStyle().ItemSpacing.y + 5);
    const auto at = [&](float x) {
      const auto& p = shot.pixels[static_cast<std::size_t>(y) * shot.width + static_cast<std::size_t>(x)];
      return (p.r << 16) | (p.g << 8) | p.b;
    };
    const float w = row->x1 - row->x0;
    return std::pair{at(row->x0 + w * 0.25f), at(row->x0 + w * 0.75f)};
  };
  window.frame(panel);
  const auto half = band_colours();
  EXPECT_NE(half.first, half.second) << "half the bar is filled";
  g_mic_status.level = 7.0f;  // above the range: full
  window.frame(panel);
  window.frame(panel);
  const auto full = band_colours();
  EXPECT_EQ(full.first, full.second);
  EXPECT_EQ(full.second, half.first);
  window.click("Stop microphone test");
  ASSERT_TRUE(window.frames_until(panel, [&] { return window.items().find("Test microphone") != nullptr; }));
  EXPECT_EQ(g_mic_status.active, 0);
}

}  // namespace

namespace {

// A running game writes its own battery save over an import, so the launcher opened from a game offers
// neither Import nor Clear.
TEST(SaveRowWindow, ImportAndClearAreOffInGame) {
  HostedModel hosted("gba");
  LauncherModel& m = *hosted.model;
  m.native_save_path_for = nullptr;  // the save is the host's one fixed file
  LauncherTheme theme{};
  launcher_theme_for_game(&theme, "gba");
  ScreenWindow window(960, 720);
  const auto disabled = [&](const char* label) {
    const auto* item = window.items().find(label);
    return item != nullptr && (item->item_flags & ImGuiItemFlags_Disabled) != 0;
  };
  const auto row = [&] { players_window::page([&] { draw_save_row(&m, &theme); }); };
  m.in_game = false;
  ASSERT_TRUE(window.frames_until(row, [&] { return window.items().find("Import") != nullptr; }));
  EXPECT_FALSE(disabled("Import"));
  m.in_game = true;
  ASSERT_TRUE(window.frames_until(row, [&] { return disabled("Import"); }));
  EXPECT_TRUE(disabled("Clear"));
}

}  // namespace

namespace {

// Where the pad picture did not load, the player panel of a host that brings its own game files shows
// no empty picture box; a host that plays a plain game image keeps the box, so the layout stays put.
TEST(ControllerPanelWindow, AMissingPadPictureLeavesNoBoxWhereTheHostBringsGameFiles) {
  HostedModel hosted("wii");
  LauncherModel& m = *hosted.model;
  ASSERT_FALSE(launcher_model_dashboard_tabbed(&m));
  ASSERT_EQ(g_pad.id, 0u);
  LauncherTheme theme{};
  launcher_theme_for_game(&theme, "wii");
  ScreenWindow window(960, 720);
  const auto panel = [&] { players_window::page([&] { panel_controller_draw(&m, &theme); }); };
  const auto configure_y = [&] {
    const auto* configure = window.items().find("Configure");
    return configure != nullptr ? configure->y0 : -1.0f;
  };
  ASSERT_NE(m.media_label, nullptr);
  ASSERT_TRUE(window.frames_until(panel, [&] { return configure_y() > 0; }));
  window.frame(panel);
  const float without_box = configure_y();
  m.media_label = nullptr;
  // The panel's height follows its contents a frame later.
  ASSERT_TRUE(window.frames_until(panel, [&] { return configure_y() > without_box; }));
  window.frame(panel);
  EXPECT_NEAR(configure_y() - without_box, 78 + 6 + ImGui::GetStyle().ItemSpacing.y * 2, 2);
}

}  // namespace
