// What the player-screen window tests share: one window manager for the test program, and file picks
// that go to the built-in browser, as on a desktop without a dialog service.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <vector>

#include "launcher/screens/widgets/pickers.hpp"
#include "launcher_screen/builtin_browser.hpp"
#include "launcher_screen/screen_window.hpp"
#include "window_manager.hpp"

namespace players_window {

inline ::testing::Environment* const kWindowManager =
    ::testing::AddGlobalTestEnvironment(new sablon::testing::WindowManager);

using sablon::testing::BuiltinBrowserOnly;

// The built-in browser while a pick is open, as the page's modal stack draws it.
inline void builtin_browser_modal(LauncherModel* m, const LauncherTheme& theme) {
  const bool browsing = g_picker.open;
  if (browsing && !ImGui::IsPopupOpen("##browser")) ImGui::OpenPopup("##browser");
  ImGui::SetNextWindowSize(ImVec2(720, 560));
  if (ImGui::BeginPopupModal("##browser")) {
    if (browsing) draw_builtin_rom_picker_contents(m, theme, true);
    ImGui::EndPopup();
  }
}

// Draws `body` on a page that fills the window, as the launcher's pages do.
inline void page(const std::function<void()>& body) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
  body();
  ImGui::End();
}

// Draws frames until each step in turn answers true; a step that never does fails the test.
inline void run_steps(sablon::testing::ScreenWindow& window, const std::function<void()>& draw,
                      const std::vector<std::function<bool()>>& steps, int limit = 400) {
  for (std::size_t i = 0; i < steps.size(); ++i)
    ASSERT_TRUE(window.frames_until(draw, steps[i], limit)) << "step " << i;
}

// A step that lets a few frames pass, so that what the last input started has settled.
inline std::function<bool()> settle(int frames = 4) {
  auto left = std::make_shared<int>(frames);
  return [left] { return --*left <= 0; };
}

}  // namespace players_window
