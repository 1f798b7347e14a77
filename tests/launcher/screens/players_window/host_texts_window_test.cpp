// Host texts with no terminator, as a careless host leaves them: the microphone test's message and
// status fill their whole buffers, and the panel reads them within their fields (run under the address
// sanitizer this reads nothing past them).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

#include "launcher/model/model.hpp"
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
  out->state = 1;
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
  ASSERT_TRUE(window.frames_until(panel, [&] { return window.items().find("Stop microphone test") != nullptr; }));
  EXPECT_GT(g_mic_calls, 0);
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
