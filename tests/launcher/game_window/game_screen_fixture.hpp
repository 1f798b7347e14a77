// What the game screen tests share: a test host posing as one console, the model built over it, a real
// window, the user's own folder as HOME, and the ways a person reads and uses a frame: its drawn text,
// its items, clicks, hovers and picks in the built-in browser.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "../model/model_fixture.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/screen_window.hpp"
#include "plain_theme.hpp"
#include "scoped_environment.hpp"
#include "support/display_tools.hpp"
#include "temporary_folder.hpp"
#include "virtual_gamepads.hpp"

namespace sablon::testing {

class GameScreenTest : public ::testing::Test {
 protected:
  GameScreenTest(std::string_view console, std::string_view folder, int width = 960, int height = 720)
      : host_(console), folder_(std::string(folder)), window_(width, height), width_(width), height_(height) {}

  void SetUp() override {
    builtin_picker_reset();
    home_.emplace("HOME", folder_.path().string());
  }
  void TearDown() override {
    builtin_picker_reset();
    home_.reset();
  }
  void start() { m_.init(&host_.settings, &host_.config); }

  // The page under test, drawn inside the full-window page.
  virtual void page(LauncherModel* m) = 0;
  // Called after the frame's modals, with the frame still open.
  virtual void after_modals() {}

  void draw() {
    LauncherModel* m = m_.get();
    launcher_model_poll_prepare_disc(m);
    // Every text drawn in the frame, tooltips and modals included, with trees left as they are.
    ImGui::LogToBuffer(0);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width_), static_cast<float>(height_)));
    ImGui::Begin("##page", nullptr, ImGuiWindowFlags_NoDecoration);
    page(m);
    ImGui::End();
    draw_setup_wizard_modal(m, &theme_);
    setup_shown_ = ImGui::IsPopupOpen("First-run setup");
    progress_shown_ = ImGui::IsPopupOpen("Setup progress");
    after_modals();
    text_ = sablon::testing::plain_line_ends(GImGui->LogBuffer.c_str());
    ImGui::LogFinish();
  }
  bool until(const std::function<bool()>& done) {
    return window_.frames_until([&] { draw(); }, done);
  }
  // A few frames for a window that sizes itself over its first ones.
  void settle(int frames = 5) {
    int n = 0;
    until([&] { return ++n > frames; });
  }
  bool shown(std::string_view label) {
    return until([&] { return window_.items().find(label) != nullptr; });
  }
  bool reads(std::string_view text) {
    return until([&] { return text_.find(text) != std::string::npos; });
  }
  void click(std::string_view label) {
    ASSERT_TRUE(shown(label)) << label;
    window_.click(label);
  }
  const ScreenItem& item(std::string_view label) {
    const ScreenItem* found = window_.items().find(label);
    EXPECT_NE(found, nullptr) << label;
    static const ScreenItem none;
    return found != nullptr ? *found : none;
  }
  bool enabled(std::string_view label) {
    const ScreenItem* found = window_.items().find(label);
    return found != nullptr && (found->item_flags & ImGuiItemFlags_Disabled) == 0;
  }
  void hover_at(float x, float y) {
    const std::string command = "xdotool mousemove --sync --window " + std::to_string(window_.x11_window()) + " " +
                                std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
    ASSERT_EQ(sablon::testing::display_command(command), 0);
  }
  void hover(std::string_view label) {
    ASSERT_TRUE(shown(label)) << label;
    hover_at(item(label).centre_x(), item(label).centre_y());
  }
  // The built-in browser in place of the page while it is open; true when it was drawn.
  bool browser_over_page(LauncherModel* m) {
    if (!g_picker.open) return false;
    draw_builtin_rom_picker_contents(m, theme_, false);
    return true;
  }
  // Two panels side by side, as the dashboard and a settings page show them.
  void columns(const char* left_id, const std::function<void()>& left, const char* right_id,
               const std::function<void()>& right) {
    ImGui::BeginChild(left_id, ImVec2(460, 0));
    left();
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild(right_id, ImVec2(460, 0));
    right();
    ImGui::EndChild();
  }
  // Nothing below a game's artwork but its verdict, so that the page leaves the artwork its room.
  void leave_room_for_artwork() {
    host_.config.dlc_import = nullptr;
    host_.config.named_bios_file = nullptr;
    host_.config.native_save_path = nullptr;
    host_.config.native_save_path_for = nullptr;
    host_.config.password_file = nullptr;
    host_.config.password_record_path = nullptr;
    host_.config.cap_msu1 = 0;
  }
  // Moves the navigation focus to the item with this label as a person does: Tab (or a gamepad's d-pad
  // down) between the items of one region, Space (or the gamepad's south face button) into a focused
  // region that holds the item. `press` sends one of the two; true once the item has the focus.
  bool navigate_to(std::string_view label, const std::function<void(bool enter)>& press) {
    for (int presses = 0; presses < 80; ++presses) {
      if (!until([&] { return window_.items().find(label) != nullptr; })) return false;
      const ScreenItem target = item(label);
      if (GImGui->NavId == target.id && GImGui->NavId != 0) return true;
      const ScreenItem* focused = nullptr;
      for (const ScreenItem& candidate : window_.items().items()) {
        if (candidate.id == GImGui->NavId) focused = &candidate;
      }
      const bool holds = focused != nullptr && focused->x0 <= target.x0 && focused->y0 <= target.y0 &&
                         focused->x1 >= target.x1 && focused->y1 >= target.y1;
      // The key is seen once the focus moves: its event may come frames later (under Wine through the X
      // server and the window's message queue).
      const ImGuiID before = GImGui->NavId;
      press(holds);
      window_.frames_until([&] { draw(); }, [&] { return GImGui->NavId != before; }, 60);
    }
    return false;
  }
  // A virtual gamepad that drives the navigation; its buttons are held for two frames.
  class Pad {
   public:
    explicit Pad(GameScreenTest& test) : test_(test) {
      ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
      joystick_ = SDL_OpenJoystick(pads_.attach("game screens pad"));
      EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    }
    ~Pad() {
      if (joystick_ != nullptr) SDL_CloseJoystick(joystick_);
      ImGui::GetIO().ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    }
    bool ready() {
      return test_.until([] { return (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad) != 0; });
    }
    void press(SDL_GamepadButton button) {
      SDL_SetJoystickVirtualButton(joystick_, button, true);
      test_.window_.frames_until([&] { test_.draw(); }, [] { return false; }, 2);
      SDL_SetJoystickVirtualButton(joystick_, button, false);
    }
    // The d-pad down to the item, the south button into regions and then on the item.
    bool activate(std::string_view label) {
      if (!test_.navigate_to(
              label, [&](bool enter) { press(enter ? SDL_GAMEPAD_BUTTON_SOUTH : SDL_GAMEPAD_BUTTON_DPAD_DOWN); })) {
        return false;
      }
      press(SDL_GAMEPAD_BUTTON_SOUTH);
      return true;
    }

   private:
    GameScreenTest& test_;
    VirtualGamepads pads_;
    SDL_Joystick* joystick_ = nullptr;
  };

  // Picks one file of the browser's folder.
  void pick_file(const std::string& name) {
    ASSERT_TRUE(until([] { return g_picker.open; }));
    click(name + "##row");
    click("Use selected file");
    ASSERT_TRUE(until([] { return !g_picker.open; }));
  }

  LauncherTestHost host_;
  ModelHolder m_;
  TemporaryFolder folder_;
  ScreenWindow window_;
  int width_, height_;
  LauncherTheme theme_ = plain_theme();
  std::string text_;
  std::optional<sablon::testing::ScopedEnvironment> home_;
  bool setup_shown_ = false, progress_shown_ = false;
};

}  // namespace sablon::testing
