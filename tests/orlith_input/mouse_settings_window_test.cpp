#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "renderer/orlith/input/play_mode.hpp"

namespace morvik::keyboard_mouse {
namespace {

// One UI frame of the given display size with the pause window drawn into it.
ImGuiWindow* draw_frame(MouseControls& controls, float width) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(width, 600);
  io.DeltaTime = 1.0f / 60;
  ImGui::NewFrame();
  draw_mouse_settings(controls);
  ImGui::EndFrame();
  return ImGui::FindWindowByName("Mouse + Keyboard");
}

TEST(MouseSettingsWindow, ShowsOnlyWhilePausedCentredAndAtMost380Wide) {
  MouseControls controls;
  draw_mouse_settings(controls);  // no UI context: nothing happens
  ImGui::CreateContext();
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  ImGui::GetIO().IniFilename = nullptr;

  ImGuiWindow* window = draw_frame(controls, 800);
  EXPECT_TRUE(window == nullptr || !window->Active);
  controls.play.paused = true;
  window = draw_frame(controls, 800);
  window = draw_frame(controls, 800);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Active);
  EXPECT_FLOAT_EQ(window->Size.x, 380.0f);
  EXPECT_NEAR(window->Pos.x + window->Size.x / 2, 400.0f, 1.0f);
  window = draw_frame(controls, 300);
  window = draw_frame(controls, 300);
  EXPECT_FLOAT_EQ(window->Size.x, 270.0f);  // 0.9 of a narrow display
  EXPECT_TRUE(controls.play.paused);
  ImGui::DestroyContext();
}

}  // namespace
}  // namespace morvik::keyboard_mouse
