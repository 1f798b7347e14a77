// The launcher's drop-down lists opened without the mouse on the launcher run's real window, as a person
// opens them: by xdotool keys, and by an SDL virtual gamepad. The list opens with the focus on the current
// choice, so that Enter or A keeps it, a move goes on from it to the next one, and Escape or B closes the
// list leaving the choice as it was.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "launcher_screen/pad_navigator.hpp"
#include "page_run_names.hpp"
#include "support/display_tools.hpp"
#include "support/temporary_folder.hpp"
#include "virtual_gamepads.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::TemporaryFolder;

using Step = std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>;

class ComboRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override { host.settings.fullscreen = 0; }

  void steps(std::vector<Step> list) {
    run_steps("Combo test", &host.settings, sablon::testing::wii_test_descriptor("Combo test", config_path),
              std::move(list));
  }

  // Combos report no label: one is found by its id in one of the frame's windows, under the integer id
  // `scope` when one is given (a player panel pushes its player's index).
  const ScreenItem* combo(const char* id, std::optional<int> scope = std::nullopt) const {
    for (const ImGuiWindow* window : GImGui->Windows) {
      const ImGuiID seed = scope ? ImHashData(&*scope, sizeof *scope, window->ID) : window->ID;
      for (const auto& item : items.items())
        if (item.id == ImHashStr(id, 0, seed)) return &item;
    }
    return nullptr;
  }
  bool on(const ScreenItem* item) const { return item != nullptr && focused() != nullptr && focused()->id == item->id; }
  // The list is open and the focus has come to one of its entries.
  bool list_focused(const ScreenItem* list) const {
    return GImGui->OpenPopupStack.Size == 1 && focused() != nullptr && !on(list);
  }
  bool list_closed_on(const ScreenItem* list) const { return GImGui->OpenPopupStack.Size == 0 && on(list); }

  TemporaryFolder folder{"combo-run"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
};

// Player 1's input list by keys: Space opens it on "Keyboard + Mouse", the current choice, and Return keeps
// it; opened again, Down goes to "Keyboard" and Return takes that.
TEST_F(ComboRun, KeysOpenPlayerOnesInputListOnItsChoice) {
  host.settings.controller_source[0] = kSourceKeyboard;
  host.settings.keyboard_mouse = 1;
  u32 last = 0;
  int waited = 0;
  const auto keyboard_mouse = [](const LauncherModel* m) {
    return m->settings.controller_source[0] == kSourceKeyboard && m->settings.keyboard_mouse != 0;
  };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && combo("##src", 0) != nullptr; },
       [](LauncherModel*) {}},
      // Tab, one press at a time, until the focus is on the list.
      {[&](LauncherModel*) {
         if (on(combo("##src", 0))) return true;
         const u32 now = focused() != nullptr ? focused()->id : 0;
         if (now == last && waited++ < 30) return false;
         last = now;
         waited = 0;
         key("Tab");
         return false;
       },
       [&](LauncherModel*) { key("space"); }},
      {[&](LauncherModel*) { return list_focused(combo("##src", 0)); },
       [&](LauncherModel*) {
         EXPECT_EQ(focus_label(), "Keyboard + Mouse") << "the list opens on the current choice";
         key("Return");
       }},
      {[&](LauncherModel*) { return list_closed_on(combo("##src", 0)); },
       [&](LauncherModel* m) {
         EXPECT_TRUE(keyboard_mouse(m)) << "Return on the opened list keeps the choice";
         key("space");
       }},
      {[&](LauncherModel*) { return list_focused(combo("##src", 0)); },
       [&](LauncherModel*) {
         EXPECT_EQ(focus_label(), "Keyboard + Mouse");
         key("Down");
       }},
      {[&](LauncherModel*) { return focus_on("Keyboard"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return list_closed_on(combo("##src", 0)); },
       [&](LauncherModel* m) {
         EXPECT_EQ(m->settings.controller_source[0], kSourceKeyboard);
         EXPECT_EQ(m->settings.keyboard_mouse, 0) << "Down, Return takes the next choice";
       }},
  });
}

// Settings' window scale by a pad alone: A opens the list on 3x, the current scale, and A keeps it; opened
// again, Down goes to 4x and B closes the list with the scale still 3x.
TEST_F(ComboRun, APadOpensWindowScaleOnItsChoice) {
  host.settings.window_scale = 3;
  sablon::testing::VirtualGamepads pads;
  sablon::testing::PadNavigator pad;
  SDL_Joystick* joystick = nullptr;
  const auto settled = [&](const std::function<bool(LauncherModel*)>& done) {
    return [&, done](LauncherModel* m) { return !pad.tapping() && done(m); };
  };
  const auto tap = [&](SDL_GamepadButton button) { return [&, button](LauncherModel*) { pad.tap(button); }; };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) {
         joystick = SDL_OpenJoystick(pads.attach("Combo test pad"));
         pad.use(joystick);
         launcher_model_set_view(m, kViewSettings);
       }},
      {[&](LauncherModel* m) {
         return !pad.tapping() && m->view == kViewSettings && pad.reach(items, combo("##Window scale"));
       },
       tap(SDL_GAMEPAD_BUTTON_SOUTH)},
      {settled([&](LauncherModel*) { return list_focused(combo("##Window scale")); }),
       [&](LauncherModel*) {
         EXPECT_EQ(focus_label(), "3x") << "the list opens on the current choice";
         pad.tap(SDL_GAMEPAD_BUTTON_SOUTH);
       }},
      {settled([&](LauncherModel*) { return list_closed_on(combo("##Window scale")); }),
       [&](LauncherModel* m) {
         EXPECT_EQ(m->settings.window_scale, 3) << "A on the opened list keeps the choice";
         pad.tap(SDL_GAMEPAD_BUTTON_SOUTH);
       }},
      {settled([&](LauncherModel*) { return list_focused(combo("##Window scale")); }),
       [&](LauncherModel*) {
         EXPECT_EQ(focus_label(), "3x");
         pad.tap(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
       }},
      {settled([&](LauncherModel*) { return focus_on("4x"); }), tap(SDL_GAMEPAD_BUTTON_EAST)},
      {settled([&](LauncherModel*) { return list_closed_on(combo("##Window scale")); }),
       [&](LauncherModel* m) {
         EXPECT_EQ(m->settings.window_scale, 3) << "B closes the list without a change";
         SDL_CloseJoystick(joystick);
         pads.clear();
       }},
  });
}

// The controller page's input list, at the smallest window and at 1920 x 1080, is as wide as its longest
// choice: "Keyboard + Mouse" and, chosen by keys, a pad with a long name stand whole in the box, clear of
// its arrow, as the window shows them.
TEST_F(ComboRun, TheInputSourceBoxFitsItsLongestChoice) {
  constexpr const char* kLongPad = "Wireless Controller of a Long Name";
  host.settings.controller_source[0] = kSourceKeyboard;
  host.settings.keyboard_mouse = 1;
  sablon::testing::VirtualGamepads pads;
  int chosen_at = 0;  // the last frame that did not show what the step waits for
  const auto sized = [&](int width, int height) {
    return [&, width, height](LauncherModel* m) {
      const ImVec2 shown = ImGui::GetMainViewport()->Size;
      // Held for some frames, so that the display shows the page at that size.
      if (m->view == kViewController && shown.x == width && shown.y == height && combo("##csrc") != nullptr)
        return frames >= chosen_at + 3;
      chosen_at = frames;
      if (frames % 30 == 1)
        (void)sablon::testing::display_command("xdotool windowsize " + std::to_string(window) + " " +
                                               std::to_string(width) + " " + std::to_string(height) + " windowmove " +
                                               std::to_string(window) + " 0 0");
      return false;
    };
  };
  // The box as the display shows it, taken from the window (moved to the display's corner, so that a
  // display smaller than the window still shows the box). True once two frames running show it the same:
  // the display has caught up with the page.
  std::vector<char> seen;
  const auto box_settled = [&](const std::string& shot_name) {
    const ScreenItem* box = combo("##csrc");
    if (box == nullptr) return false;
    SDL_Window** shown = SDL_GetWindows(nullptr);
    const unsigned long x11 = sablon::testing::x11_window(shown[0]);
    SDL_free(shown);
    const std::string raw = folder.file(shot_name + ".rgb");
    if (sablon::testing::display_command(
            "import -window " + std::to_string(x11) + " -crop " + std::to_string(static_cast<int>(box->x1 - box->x0)) +
            "x" + std::to_string(static_cast<int>(box->y1 - box->y0)) + "+" +
            std::to_string(static_cast<int>(box->x0)) + "+" + std::to_string(static_cast<int>(box->y0)) + " -depth 8 " +
            sablon::testing::shell_word("rgb:" + sablon::testing::display_path(raw))) != 0)
      return false;
    std::ifstream file(raw, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    const bool same = !bytes.empty() && bytes == seen;
    seen = std::move(bytes);
    return same;
  };
  // The box holds `text` with room before its arrow: the strip just before the arrow is clear of strokes,
  // where a cut text runs up to it.
  const auto whole = [&](const char* text, const std::string& shot_name) {
    const ScreenItem* box = combo("##csrc");
    ASSERT_NE(box, nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float arrow = ImGui::GetFrameHeight();
    EXPECT_GE(box->x1 - box->x0, ImGui::CalcTextSize(text).x + style.FramePadding.x + arrow) << text;
    const int w = static_cast<int>(box->x1 - box->x0), h = static_cast<int>(box->y1 - box->y0);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(w) * h * 3) << "the box is not all on the display";
    sablon::testing::WindowCapture<sablon::testing::Rgb> shot{static_cast<u32>(w), static_cast<u32>(h), {}};
    for (std::size_t i = 0; i + 2 < seen.size(); i += 3)
      shot.pixels.push_back({static_cast<u8>(seen[i]), static_cast<u8>(seen[i + 1]), static_cast<u8>(seen[i + 2])});
    if (const char* keep = std::getenv("SABLON_TEST_CAPTURES"); keep != nullptr && keep[0] != '\0')
      (void)sablon::testing::display_command(
          "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 8 " +
          sablon::testing::shell_word("rgb:" + sablon::testing::display_path(folder.file(shot_name + ".rgb"))) + " " +
          sablon::testing::shell_word(std::string(keep) + "/" + shot_name + ".png"));
    const ImRect strip(w - arrow - style.FramePadding.x * 0.5f, 3, w - arrow, h - 3);
    EXPECT_EQ(sablon::testing::light_pixels(shot, strip), 0) << text << " is cut in " << shot_name;
    seen.clear();
  };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) {
         pads.attach(kLongPad);
         launcher_model_set_view(m, kViewController);
       }},
      {[&](LauncherModel* m) { return sized(640, 600)(m) && box_settled("source-640"); },
       [&](LauncherModel*) { whole("Keyboard + Mouse", "source-640"); }},
      {[&](LauncherModel* m) { return sized(kLargestWidth, kLargestHeight)(m) && box_settled("source-1920"); },
       [&](LauncherModel*) { whole("Keyboard + Mouse", "source-1920"); }},
      // The pad chosen by keys: Tab to the list, Space opens it, Down past "Keyboard" to the pad.
      {[&](LauncherModel*) {
         if (on(combo("##csrc"))) return true;
         if (frames % 10 == 0) key("Tab");
         return false;
       },
       [&](LauncherModel*) { key("space"); }},
      {[&](LauncherModel*) { return list_focused(combo("##csrc")); }, [&](LauncherModel*) { key("Down Down"); }},
      {[&](LauncherModel*) { return focus_on(kLongPad); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) {
         // Some frames on, so that the display shows the box with the pad's name.
         const bool chosen = list_closed_on(combo("##csrc")) && m->settings.controller_source[0] == kSourceGamepad &&
                             combo("##csrc")->label.starts_with(kLongPad);
         if (!chosen) chosen_at = frames;
         return chosen && frames >= chosen_at + 3 && box_settled("source-pad-1920");
       },
       [&](LauncherModel*) { whole(kLongPad, "source-pad-1920"); }},
      {[&](LauncherModel* m) { return sized(640, 600)(m) && box_settled("source-pad-640"); },
       [&](LauncherModel*) { whole(kLongPad, "source-pad-640"); }},
  });
}

}  // namespace
