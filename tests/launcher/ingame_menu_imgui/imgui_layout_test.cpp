// The ImGui menu's sizes and its real-time status on a context of its own, where the test sets the
// display size and each frame's time.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <vector>

#include "launcher/ingame_menu/menu_record.hpp"
#include "recording_host.hpp"

namespace {

using sablon::testing::item;
using sablon::testing::RecordingHost;

struct MenuDeleter {
  void operator()(TrelkRuntimeUi* ui) const { trelk_runtime_ui_destroy(ui); }
};

class HeadlessImgui : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  }
  void TearDown() override { ImGui::DestroyContext(context_); }
  void frame(TrelkRuntimeUi* ui, float width, float height, float seconds) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = seconds;
    ImGui::NewFrame();
    trelk_runtime_ui_render_imgui(ui);
    ImGui::Render();
  }
  ImVec2 window_size(const char* name) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window != nullptr ? window->Size : ImVec2(-1, -1);
  }
  ImGuiContext* context_ = nullptr;
};

TEST_F(HeadlessImgui, SizesTheWindowAndColumnsToTheDisplay) {
  RecordingHost host;
  const std::vector items = {item("a", "Display", kTrelkUiToggle), item("b", "Audio", kTrelkUiRange, 0, 10)};
  TrelkRuntimeUiConfig config = host.config(items.data(), items.size());
  std::unique_ptr<TrelkRuntimeUi, MenuDeleter> ui(trelk_runtime_ui_create(&config));
  trelk_runtime_ui_open(ui.get());
  const struct {
    float w, h;
    ImVec2 window;
    float sections;
  } cases[] = {
      {1280, 720, {780, 672}, 190},     // the display less 48, at most 780 x 680
      {2560, 1440, {1560, 1344}, 380},  // twice that at twice the size
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 2; ++i) frame(ui.get(), c.w, c.h, 1.0f / 60);
    EXPECT_EQ(window_size("##trelk-runtime-ui").x, c.window.x) << c.w;
    EXPECT_EQ(window_size("##trelk-runtime-ui").y, c.window.y) << c.w;
    ImGuiWindow* sections = nullptr;
    for (ImGuiWindow* w : GImGui->Windows) {
      if (std::string_view(w->Name).find("##sections") != std::string_view::npos) sections = w;
    }
    ASSERT_NE(sections, nullptr) << "two columns at " << c.w;
    EXPECT_EQ(sections->Size.x, c.sections) << c.w;
  }
  // The touch layout at 1080 lines: metrics grow by 92 / 44, the window keeps a 27-pixel margin, and the
  // sections column is a fifth of the window.
  TrelkRuntimeUiConfig touch_config = host.config(items.data(), items.size());
  touch_config.layout_flags = kTrelkUiTouchLayout;
  std::unique_ptr<TrelkRuntimeUi, MenuDeleter> touch(trelk_runtime_ui_create(&touch_config));
  trelk_runtime_ui_open(touch.get());
  for (int i = 0; i < 2; ++i) frame(touch.get(), 1920, 1080, 1.0f / 60);
  EXPECT_FLOAT_EQ(window_size("##trelk-runtime-ui").x, 1920 - 2 * 27.0f);
  EXPECT_FLOAT_EQ(window_size("##trelk-runtime-ui").y, 1080 - 2 * 27.0f);
  ImGuiWindow* sections = nullptr;
  for (ImGuiWindow* w : GImGui->Windows) {
    if (std::string_view(w->Name).find("##sections") != std::string_view::npos) sections = w;
  }
  ASSERT_NE(sections, nullptr);
  EXPECT_NEAR(sections->Size.x, 0.2f * (1920 - 2 * 27.0f), 1.0f);  // child sizes are whole pixels

  // Nothing at all on a display without a size, not even the toast.
  trelk_runtime_ui_set_toast(ui.get(), "T", "");
  frame(ui.get(), 0, 0, 1.0f / 60);
  EXPECT_EQ(ImGui::GetDrawData()->TotalVtxCount, 0);
}

TEST_F(HeadlessImgui, TheStatusRunsOnRealTime) {
  RecordingHost host;
  const std::vector items = {item("a", "Display", kTrelkUiToggle)};
  TrelkRuntimeUiConfig config = host.config(items.data(), items.size());
  std::unique_ptr<TrelkRuntimeUi, MenuDeleter> ui(trelk_runtime_ui_create(&config));
  trelk_runtime_ui_open(ui.get());
  trelk_runtime_ui_enter_section(ui.get(), 0);
  trelk_runtime_ui_adjust_current(ui.get(), 1, 1, 0);
  ASSERT_EQ(ui->status_ticks, 90u);
  for (int i = 0; i < 44; ++i) frame(ui.get(), 1280, 720, 1.0f / 30);
  EXPECT_GT(ui->status_ticks, 0u);
  frame(ui.get(), 1280, 720, 1.0f / 30);
  EXPECT_EQ(ui->status_ticks, 0u) << "90 ticks are 45 frames of 1/30 s";
}

}  // namespace
