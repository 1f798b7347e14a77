#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// A click (move, press, release over three frames) at a point of the window's content, measured from where
// its first item starts.
void click(MouseControls& controls, float dx, float dy) {
  ImGuiWindow* window = ImGui::FindWindowByName("Mouse + Keyboard");
  ASSERT_NE(window, nullptr);
  const ImVec2 at(window->DC.CursorStartPos.x + dx, window->DC.CursorStartPos.y + dy);
  ImGuiIO& io = ImGui::GetIO();
  io.AddMousePosEvent(at.x, at.y);
  draw_frame(controls, 800);
  io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
  draw_frame(controls, 800);
  io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
  draw_frame(controls, 800);
}

TEST(MouseSettingsWindow, TheSliderSavesTheSensitivityAndResumeEndsThePause) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("pause-window-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  ImGui::CreateContext();
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  ImGui::GetIO().IniFilename = nullptr;
  MouseControls controls;
  controls.play.paused = true;
  controls.sensitivityFile = folder / "sensitivity.txt";
  draw_frame(controls, 800);
  draw_frame(controls, 800);
  const float row = ImGui::GetFrameHeight();  // the font is known once a frame has run
  const float gap = ImGui::GetStyle().ItemSpacing.y;
  click(controls, 1.0f, row / 2);  // the slider's left end is its minimum
  EXPECT_EQ(controls.settings.sensitivity, 25);
  EXPECT_FALSE(controls.play.saveFailed);
  {
    // Closed before the folder goes: Windows removes no open file.
    std::ifstream in(controls.sensitivityFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "25\n");
  }
  EXPECT_TRUE(controls.play.paused);

  // A file that cannot be written is remembered and its line is shown; a change without a file clears it.
  ImGuiWindow* window = ImGui::FindWindowByName("Mouse + Keyboard");
  const float width = window->ItemWidthDefault;
  const float tall = window->ContentSize.y;
  controls.sensitivityFile = folder / "missing" / "sensitivity.txt";
  click(controls, width - 1.0f, row / 2);
  EXPECT_EQ(controls.settings.sensitivity, 400);
  EXPECT_TRUE(controls.play.saveFailed);
  draw_frame(controls, 800);
  EXPECT_FLOAT_EQ(window->ContentSize.y, tall + ImGui::GetTextLineHeight() + gap);
  controls.sensitivityFile.clear();
  click(controls, width / 2, row / 2);
  EXPECT_FALSE(controls.play.saveFailed);
  EXPECT_GT(controls.settings.sensitivity, 25);
  EXPECT_LT(controls.settings.sensitivity, 400);
  draw_frame(controls, 800);
  EXPECT_FLOAT_EQ(window->ContentSize.y, tall);

  click(controls, 4.0f, row + gap + row / 2);  // "Resume", below the slider
  EXPECT_FALSE(controls.play.paused);
  ImGui::DestroyContext();
  fs::remove_all(folder);
}

}  // namespace
}  // namespace morvik::keyboard_mouse
