// Escape and a pad's B on the launcher run's real window, and the keys that enter and leave fullscreen: each
// press closes the dialog on top or goes back one page, F11 and Alt+Enter switch fullscreen also while an
// import's window is up, Escape leaves it, and a window closed in fullscreen opens again at its windowed size.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "page_run_names.hpp"

namespace {

// Escape closes the dialog on top with one press, then goes back one page with the next; on the
// dashboard it does nothing. The file browser closes too, answering a cancel.
TEST_F(PageKeysRun, EachEscapeClosesTheDialogOnTopElseGoesBackOnePage) {
  int settings_frames = 0;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Skip launcher on boot") != nullptr; },
       // The box is held back while nothing can be played: its question is asked as its click asks it.
       [&](LauncherModel* m) { launcher_model_request_skip_toggle(m); }},
      {[&](LauncherModel* m) { return m->skip_confirm_open && GImGui->OpenPopupStack.Size == 1; },
       [&](LauncherModel*) { key("Escape"); }},
      {[&](LauncherModel* m) { return GImGui->OpenPopupStack.Size == 0 && !m->skip_confirm_open; },
       [&](LauncherModel* m) {
         EXPECT_EQ(m->settings.skip_launcher, 0) << "Escape answers as Cancel does";
         launcher_model_set_view(m, kViewSettings);
       }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && items.find("Settings") == nullptr; },
       [&](LauncherModel* m) { open_browser(m); }},
      {[&](LauncherModel*) { return g_picker.open && items.find("Use selected file") != nullptr; },
       [&](LauncherModel*) { key("Escape"); }},
      {[&](LauncherModel* m) { return !g_picker.open && answer.has_value() && m->view == kViewSettings; },
       [&](LauncherModel*) {
         EXPECT_EQ(*answer, "(cancel)");
         key("Escape");
       }},
      {[&](LauncherModel* m) { return m->view == kViewDashboard; }, [&](LauncherModel*) { key("Escape"); }},
      // A press on the dashboard goes nowhere; the page stays.
      {[&](LauncherModel* m) { return m->view == kViewDashboard && ++settings_frames > 20; }, [](LauncherModel*) {}},
  });
}

// F11 and Alt+Enter switch fullscreen on and off; Escape on the dashboard leaves it.
TEST_F(PageKeysRun, F11AltEnterAndEscapeLeaveFullscreen) {
  const auto shown = [&](bool on) {
    return [&, on](LauncherModel* m) {
      return m->view == kViewDashboard && items.find("Settings") != nullptr && launcher_fullscreen() == on;
    };
  };
  steps({
      {shown(false), [&](LauncherModel*) { key("F11"); }},
      {shown(true), [&](LauncherModel*) { key("F11"); }},
      {shown(false), [&](LauncherModel*) { key("alt+Return"); }},
      {shown(true), [&](LauncherModel*) { key("Escape"); }},
      {shown(false), [](LauncherModel*) {}},
  });
}

// A Fullscreen hotkey bound to a letter switches fullscreen from a page, but while a text box takes the
// keys the letter is typed and nothing else happens.
TEST_F(PageKeysRun, AFullscreenHotkeyOnALetterTypesInATextBox) {
  const auto shown = [&](bool on) {
    return [&, on](LauncherModel* m) {
      return m->view == kViewDashboard && items.find("Settings") != nullptr && launcher_fullscreen() == on;
    };
  };
  steps({
      {shown(false),
       [&](LauncherModel* m) {
         std::snprintf(m->hotkey_labels[0], sizeof m->hotkey_labels[0], "%s", "F");
         key("f");
       }},
      {shown(true), [&](LauncherModel*) { key("f"); }},
      {shown(false), [&](LauncherModel* m) { open_browser(m); }},
      {[&](LauncherModel*) { return g_picker.open && GImGui->ActiveId != 0 && ImGui::GetIO().WantTextInput; },
       [&](LauncherModel*) { type("fab"); }},
      {[&](LauncherModel*) { return std::string(g_picker.name) == "fab" || launcher_fullscreen(); },
       [&](LauncherModel*) {
         EXPECT_FALSE(launcher_fullscreen()) << "typing F in the File box switched fullscreen";
         EXPECT_EQ(std::string(g_picker.name), "fab");
       }},
  });
}

// A pad alone: the d-pad moves the focus, A presses the focused item, B closes the dialog on top and
// then goes back one page.
TEST_F(PageKeysRun, APadsAPressesTheFocusedItemAndBClosesTheDialogThenGoesBack) {
  sablon::testing::VirtualGamepads pads;
  sablon::testing::PadNavigator pad;
  SDL_Joystick* joystick = nullptr;
  const auto reach = [&](const char* label) {
    return [&, label](LauncherModel*) { return !pad.tapping() && pad.reach(items, items.find(label)); };
  };
  const auto tap = [&](SDL_GamepadButton button) { return [&, button](LauncherModel*) { pad.tap(button); }; };
  const auto settled = [&](const std::function<bool(LauncherModel*)>& done) {
    return [&, done](LauncherModel* m) { return !pad.tapping() && done(m); };
  };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel*) {
         joystick = SDL_OpenJoystick(pads.attach("Keys test pad"));
         pad.use(joystick);
       }},
      {reach("Settings"), tap(SDL_GAMEPAD_BUTTON_SOUTH)},
      {settled([](LauncherModel* m) { return m->view == kViewSettings; }), [&](LauncherModel* m) { open_browser(m); }},
      {settled([&](LauncherModel*) { return g_picker.open && items.find("Use selected file") != nullptr; }),
       tap(SDL_GAMEPAD_BUTTON_EAST)},
      {settled([&](LauncherModel* m) { return !g_picker.open && m->view == kViewSettings; }),
       [&](LauncherModel*) {
         EXPECT_EQ(answer.value_or(""), "(cancel)");
         pad.tap(SDL_GAMEPAD_BUTTON_EAST);
       }},
      // Back on the dashboard, the item that opened the page has the focus again, whichever page it was.
      {settled([](LauncherModel* m) { return m->view == kViewDashboard; }),
       [&](LauncherModel*) { EXPECT_TRUE(focus_on("Settings")) << "back from Settings"; }},
      // The player's configuration, opened from the dashboard's "Configure".
      {reach("Configure"), tap(SDL_GAMEPAD_BUTTON_SOUTH)},
      {settled([](LauncherModel* m) { return m->view == kViewController; }), tap(SDL_GAMEPAD_BUTTON_EAST)},
      {settled([](LauncherModel* m) { return m->view == kViewDashboard; }),
       [&](LauncherModel*) {
         EXPECT_TRUE(focus_on("Configure"))
             << "back from the player's configuration, the focus is on " << focus_label();
         SDL_CloseJoystick(joystick);
         pads.clear();
       }},
  });
}

// While an import's window is up, F11 and Alt+Enter still enter and leave fullscreen; Escape there neither
// goes back a page nor cancels the import, which ends as it would have.
TEST_F(PageKeysRun, TheFullscreenKeysWorkWhileAnImportsWindowIsUp) {
  prepare = refuse_wad_when_let;
  through_jobs = true;
  g_refused = 0;
  g_import_may_end = false;
  const std::string wad = folder.file("game.wad");
  std::ofstream(wad, std::ios::binary) << "not a wad";
  const auto importing = [&](bool on) {
    return [&, on](LauncherModel* m) {
      // A key that never took leaves the import to end before the run's last frame, which closes the window.
      if (frames >= limit - 60) g_import_may_end = true;
      return m->job_busy && launcher_fullscreen() == on;
    };
  };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) { launcher_model_start_prepare_disc(m, wad.c_str()); }},
      {importing(false), [&](LauncherModel*) { key("F11"); }},
      {importing(true), [&](LauncherModel*) { key("F11"); }},
      {importing(false), [&](LauncherModel*) { key("alt+Return"); }},
      {importing(true), [&](LauncherModel*) { key("Escape alt+Return"); }},
      {importing(false), [&](LauncherModel*) { g_import_may_end = true; }},
      {[&](LauncherModel* m) { return !m->job_busy && g_refused == 1 && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) {
         EXPECT_EQ(m->view, kViewDashboard);
         EXPECT_FALSE(launcher_fullscreen());
       }},
  });
}

// A window closed in fullscreen is remembered by the size it had before F11, and the next run opens at it.
TEST_F(PageKeysRun, AWindowClosedInFullscreenOpensAgainAtItsWindowedSize) {
  const std::string size_file = folder.file("launcher-window.ini");
  std::ofstream(size_file) << "logical_width=900\nlogical_height=700\n";
  const auto window_size = [] {
    const ImVec2 size = ImGui::GetMainViewport()->Size;
    return std::pair{static_cast<int>(size.x), static_cast<int>(size.y)};
  };
  const auto on_dashboard = [&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; };
  steps({
      {on_dashboard,
       [&](LauncherModel*) {
         EXPECT_EQ(window_size(), (std::pair{900, 700}));
         key("F11");
       }},
      {[&](LauncherModel*) { return launcher_fullscreen() && window_size() != std::pair{900, 700}; },
       [](LauncherModel*) {}},
  });
  EXPECT_EQ(sablon::testing::read_text(size_file),
            "# Launcher dimensions in logical UI units.\nlogical_width=900\nlogical_height=700\n");
  steps({
      {on_dashboard,
       [&](LauncherModel*) {
         EXPECT_FALSE(launcher_fullscreen());
         EXPECT_EQ(window_size(), (std::pair{900, 700}));
       }},
  });
}

}  // namespace
