// The launcher's own file browser walked without the mouse on the launcher run's real window, as a person
// walks it: by xdotool keys, and by an SDL virtual gamepad's buttons alone. The list is one stop for Tab,
// the arrows move inside it and name the file they come to, Enter or A on a file takes it, Enter or A on
// a folder opens it with the focus on its first row, and A on the File box takes what the box names.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/api/settings.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/builtin_browser.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "launcher_screen/pad_navigator.hpp"
#include "launcher_screen/screen_window.hpp"
#include "platform/environment.hpp"
#include "support/temporary_folder.hpp"
#include "support/window_capture.hpp"
#include "virtual_gamepads.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ScreenItem;
using sablon::testing::TemporaryFolder;

using Step = std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>;

class BrowserRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override {
    host.settings.fullscreen = 0;
    // The folder as the browser lists it: the folders "inner" (holding deep.bin) and "void" (empty), then
    // a, b and c.
    std::filesystem::create_directory(folder.file("inner"));
    std::filesystem::create_directory(folder.file("void"));
    for (const char* name : {"a.bin", "b.bin", "c.bin", "inner/deep.bin"})
      std::ofstream(folder.file(name), std::ios::binary) << "x";
  }

  void steps(std::vector<Step> list) {
    run_steps("Browser test", &host.settings, sablon::testing::wii_test_descriptor("Browser test", config_path),
              std::move(list));
  }

  // Opens the browser at `start` (a folder, or a file in it); `answer` holds what it answers.
  void open_browser(LauncherModel* m, const std::string& start) {
    answer.reset();
    PickRequest request;
    request.title = "Select a test file";
    request.start_path = start;
    request.on_pick = [this](const char* path) { answer = path != nullptr ? path : "(cancel)"; };
    open_builtin_picker(m, std::move(request));
  }
  bool browsing() const { return g_picker.open && items.find("Use selected file") != nullptr; }
  std::string named_file() const { return g_picker.name; }

  sablon::testing::BuiltinBrowserOnly builtin_only;
  TemporaryFolder folder{"browser-run"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
  std::optional<std::string> answer;
};

// By keys: Shift+Tab from the File box comes to the list's first row, the arrows go down it naming each
// file in the box, Tab leaves the list for the File box and Shift+Tab comes back to the row it left, and
// Enter on that row takes its file. Enter on a folder opens it with its first row focused, Enter there
// takes that file.
TEST_F(BrowserRun, KeysWalkTheListAndEnterOnAFileTakesIt) {
  const std::string b = folder.file("b.bin");
  // As the browser joins a folder's path and a row's name, with the system's own separator.
  const std::string deep = sablon::platform::path_to_utf8(folder.path() / "inner" / "deep.bin");
  int shown = 0;
  const auto key_when = [&](std::string_view label, const char* keys) -> Step {
    return {[&, label](LauncherModel*) { return focus_on(label); }, [&, keys](LauncherModel*) { key(keys); }};
  };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) { open_browser(m, folder.path().string()); }},
      {[&](LauncherModel*) { return browsing() && GImGui->ActiveId != 0 && focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) { key("shift+Tab"); }},
      {[&](LauncherModel*) { return focused() != nullptr && !focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) {
         EXPECT_EQ(focus_label(), "[Folder] inner##row") << "Shift+Tab from the File box comes to the list's first row";
         key("Down");
       }},
      key_when("[Folder] void##row", "Down"),
      {[&](LauncherModel*) { return focus_on("a.bin##row"); },
       [&](LauncherModel*) {
         EXPECT_EQ(named_file(), folder.file("a.bin")) << "an arrow onto a file names it";
         key("Down");
       }},
      {[&](LauncherModel*) { return focus_on("b.bin##row") && named_file() == b; },
       [&](LauncherModel*) { key("Tab"); }},
      {[&](LauncherModel*) { return !focus_on("b.bin##row"); },
       [&](LauncherModel*) {
         EXPECT_EQ(focus_label(), "##builtin_picker_selected") << "Tab leaves the list for the File box";
         key("shift+Tab");
       }},
      {[&](LauncherModel*) { return !focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) {
         EXPECT_EQ(focus_label(), "b.bin##row") << "Shift+Tab comes back to the row Tab left";
         key("Return");
       }},
      {[&](LauncherModel*) { return answer.has_value() && !g_picker.open; },
       [&](LauncherModel* m) {
         EXPECT_EQ(*answer, b);
         open_browser(m, folder.path().string());
       }},
      // Into the folder by Enter: its first row takes the focus, its ring shown.
      {[&](LauncherModel*) { return browsing() && focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) { key("shift+Tab"); }},
      key_when("[Folder] inner##row", "Return"),
      // A few frames of the new folder's rows, for the focus to land.
      {[&](LauncherModel*) { return items.find("deep.bin##row") != nullptr && ++shown > 4; },
       [&](LauncherModel*) {
         EXPECT_EQ(focus_label(), "deep.bin##row") << "the opened folder's first row has the focus";
         EXPECT_TRUE(GImGui->NavCursorVisible);
         key("Return");
       }},
      {[&](LauncherModel*) { return answer.has_value(); }, [&](LauncherModel*) { EXPECT_EQ(*answer, deep); }},
  });
}

// Tab and Shift+Tab onto a file of the list name it in the File box, as an arrow or the d-pad onto it
// does: the row the focus is on is the file Return would take. In the folder "inner", whose one row is
// deep.bin, the browser opens with the box taking keys and empty; Shift+Tab comes back to the row, and Tab
// round the dialog (the buttons, the Folder box, Up and Home) comes to it from the other side. Enter on
// the folder "inner" opens it with the focus on that row, a move the browser made, not the person: the
// File box stays empty, as a folder opens.
TEST_F(BrowserRun, TabOntoAFileNamesItAsAnArrowDoes) {
  const std::string deep = sablon::platform::path_to_utf8(folder.path() / "inner" / "deep.bin");
  for (const char* keys : {"shift+Tab", "Tab", "Return on the folder"}) {
    SCOPED_TRACE(keys);
    std::string from;  // the item the last press left
    const auto on_row = [&] { return focus_on("deep.bin##row"); };
    if (std::string_view(keys) == "Return on the folder") {
      steps({
          {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
           [&](LauncherModel* m) { open_browser(m, folder.path().string()); }},
          {[&](LauncherModel*) { return browsing() && GImGui->ActiveId != 0 && focus_on("##builtin_picker_selected"); },
           [&](LauncherModel*) { key("shift+Tab"); }},
          {[&](LauncherModel*) { return focus_on("[Folder] inner##row"); }, [&](LauncherModel*) { key("Return"); }},
          {[&](LauncherModel*) { return on_row(); },
           [&](LauncherModel*) {
             EXPECT_EQ(named_file(), "") << "opening the folder named the file the browser put the focus on";
             key("Escape");
           }},
          {[&](LauncherModel*) { return answer.has_value(); }, [&](LauncherModel*) { EXPECT_EQ(*answer, "(cancel)"); }},
      });
      continue;
    }
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
         [&](LauncherModel* m) { open_browser(m, folder.file("inner")); }},
    };
    // One press a step, each once the focus has left the item the press before it left; none once the
    // focus is on the row.
    for (int press = 0; press < 7; ++press)
      list.push_back({[&, press](LauncherModel*) {
                        return on_row() || (browsing() && focused() != nullptr && focus_label() != from &&
                                            (press > 0 || (GImGui->ActiveId != 0 && named_file().empty())));
                      },
                      [&, keys](LauncherModel*) {
                        if (on_row()) return;
                        from = focus_label();
                        key(keys);
                      }});
    list.push_back({[&](LauncherModel*) { return on_row() || focus_label() != from; },
                    [&](LauncherModel*) {
                      EXPECT_TRUE(on_row()) << "the keys came to " << focus_label() << ", not to the row";
                      EXPECT_EQ(named_file(), deep) << "the file the focus came to is not named in the File box";
                      key("Escape");
                    }});
    list.push_back(
        {[&](LauncherModel*) { return answer.has_value(); }, [&](LauncherModel*) { EXPECT_EQ(*answer, "(cancel)"); }});
    steps(std::move(list));
  }
}

// Moving through the list by the arrows leaves alone what a person typed to save as, and a warning stays
// until a file is clicked or pressed; in a request to open a file the arrows name the file they come to.
TEST_F(BrowserRun, TheArrowsKeepATypedSaveNameAndTheWarning) {
  const std::string b = folder.file("b.bin");
  std::string warning;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) {
         answer.reset();
         PickRequest request;
         request.mode = kPickSaveFile;
         request.start_path = folder.path().string();
         request.on_pick = [this](const char* path) { answer = path != nullptr ? path : "(cancel)"; };
         open_builtin_picker(m, std::move(request));
       }},
      {[&](LauncherModel*) { return g_picker.open && focus_on("##builtin_picker_selected") && GImGui->ActiveId != 0; },
       [&](LauncherModel*) { key("type --delay 20 a.bin"); }},
      {[&](LauncherModel*) { return std::string_view(g_picker.name) == "a.bin"; },
       [&](LauncherModel*) { key("Return"); }},
      // The file is there: the save asks before it overwrites.
      {[&](LauncherModel*) { return g_picker.overwrite_armed; },
       [&](LauncherModel*) {
         warning = g_picker.message;
         key("shift+Tab");
       }},
      // The list is entered at the file the name typed names.
      {[&](LauncherModel*) { return focused() != nullptr && !focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) {
         EXPECT_EQ(focus_label(), "a.bin##row");
         key("Down");
       }},
      {[&](LauncherModel*) { return focus_on("b.bin##row"); },
       [&](LauncherModel*) {
         EXPECT_EQ(std::string_view(g_picker.name), "a.bin") << "the arrows replaced the name typed to save as";
         EXPECT_EQ(std::string_view(g_picker.message), warning) << "the arrows took the warning away";
         key("Escape");
       }},
      {[&](LauncherModel*) { return answer.has_value(); },
       [&](LauncherModel* m) {
         EXPECT_EQ(*answer, "(cancel)");
         open_browser(m, folder.path().string());
       }},
      // Opening a file: a wrong name's warning stays while the arrows name each file they come to.
      {[&](LauncherModel*) { return browsing() && focus_on("##builtin_picker_selected") && GImGui->ActiveId != 0; },
       [&](LauncherModel*) { key("type --delay 20 none.bin"); }},
      {[&](LauncherModel*) { return std::string_view(g_picker.name) == "none.bin"; },
       [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return g_picker.message[0] != '\0'; }, [&](LauncherModel*) { key("shift+Tab"); }},
      {[&](LauncherModel*) { return focused() != nullptr && !focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) { key("Down Down Down"); }},
      {[&](LauncherModel*) { return focus_on("b.bin##row"); },
       [&](LauncherModel*) {
         EXPECT_EQ(named_file(), b);
         EXPECT_NE(g_picker.message[0], '\0') << "an arrow took the warning away";
         key("Escape");
       }},
      {[&](LauncherModel*) { return answer.has_value(); }, [](LauncherModel*) {}},
  });
}

// By a pad alone: A on a folder opens it with its first row focused (or "Up" when it lists nothing),
// A on "Up" goes back, the focus staying on "Up"; in the list the d-pad names the file it comes to and A takes it; and
// A on the File box, come to by the d-pad, takes the file the box names.
TEST_F(BrowserRun, APadTakesTheFileOfTheListOrOfTheFileBox) {
  sablon::testing::VirtualGamepads pads;
  sablon::testing::PadNavigator pad;
  SDL_Joystick* joystick = nullptr;
  const std::string c = folder.file("c.bin");
  const auto settled = [&](const std::function<bool(LauncherModel*)>& done) {
    return [&, done](LauncherModel* m) { return !pad.tapping() && done(m); };
  };
  const auto reach = [&](const char* label) {
    return [&, label](LauncherModel*) { return !pad.tapping() && pad.reach(items, items.find(label)); };
  };
  const auto tap = [&](SDL_GamepadButton button) { return [&, button](LauncherModel*) { pad.tap(button); }; };
  int shown = 0, emptied = 0, waited = 0;
  std::string in_box;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) {
         joystick = SDL_OpenJoystick(pads.attach("Browser test pad"));
         pad.use(joystick);
         open_browser(m, folder.path().string());
       }},
      {reach("[Folder] inner##row"), tap(SDL_GAMEPAD_BUTTON_SOUTH)},
      // A few frames of the new folder's rows, for the focus to land.
      {settled([&](LauncherModel*) { return items.find("deep.bin##row") != nullptr && ++shown > 4; }),
       [&](LauncherModel*) {
         EXPECT_EQ(focus_label(), "deep.bin##row") << "the opened folder's first row has the focus";
       }},
      {reach("Up"), tap(SDL_GAMEPAD_BUTTON_SOUTH)},
      {settled([&](LauncherModel*) { return items.find("c.bin##row") != nullptr; }),
       [&](LauncherModel*) {
         EXPECT_EQ(std::filesystem::path(g_picker.dir), folder.path());
         EXPECT_EQ(focus_label(), "Up");
       }},
      // Into a folder that lists nothing: "Up" has the focus, to go back by.
      {reach("[Folder] void##row"), tap(SDL_GAMEPAD_BUTTON_SOUTH)},
      {settled([&](LauncherModel*) { return items.find("c.bin##row") == nullptr && ++emptied > 4; }),
       [&](LauncherModel*) { EXPECT_EQ(focus_label(), "Up") << "in the empty folder"; }},
      {reach("Up"), tap(SDL_GAMEPAD_BUTTON_SOUTH)},
      {settled([&](LauncherModel*) { return items.find("c.bin##row") != nullptr; }), [](LauncherModel*) {}},
      {reach("c.bin##row"), [&](LauncherModel*) { EXPECT_EQ(named_file(), c) << "the d-pad onto a file names it"; }},
      {settled([](LauncherModel*) { return true; }), tap(SDL_GAMEPAD_BUTTON_SOUTH)},
      {settled([&](LauncherModel*) { return answer.has_value(); }),
       [&](LauncherModel* m) {
         EXPECT_EQ(*answer, c) << "A on a file";
         open_browser(m, folder.file("a.bin"));
       }},
      // The box takes keys as the browser opens; the d-pad leaves it for the list and comes back.
      {settled([&](LauncherModel*) { return browsing() && focus_on("##builtin_picker_selected") && ++waited > 5; }),
       [&](LauncherModel*) {
         EXPECT_FALSE(answer.has_value()) << "the browser opened under the pad took " << answer.value_or("");
         pad.tap(SDL_GAMEPAD_BUTTON_DPAD_UP);
       }},
      {settled([&](LauncherModel*) { return focused() != nullptr && !focus_on("##builtin_picker_selected"); }),
       [](LauncherModel*) {}},
      {reach("##builtin_picker_selected"),
       [&](LauncherModel*) {
         EXPECT_EQ(GImGui->ActiveId, 0u) << "the box is focused, not taking keys";
         in_box = named_file();
         pad.tap(SDL_GAMEPAD_BUTTON_SOUTH);
       }},
      {settled([&](LauncherModel*) { return answer.has_value() || ++waited > 120; }),
       [&](LauncherModel*) {
         EXPECT_EQ(answer.value_or("(no answer)"), in_box) << "A on the File box";
         EXPECT_TRUE(std::string_view(in_box).starts_with(folder.path().string())) << in_box;
         SDL_CloseJoystick(joystick);
         pads.clear();
       }},
  });
}

// Each press of a walk in turn, once the press before it has moved the focus: the item it lands on, named
// where it is another.
struct Press {
  std::string press;     // xdotool keys, or the pad's button by name
  std::string lands_on;  // the label of the item the focus goes to
};

// The list is one stop, entered where Tab enters it whichever way the focus comes: at the selected row (the
// file the browser opened on, or the row the focus last left), else at the file the File box names (a bare
// name typed there is one of the folder shown), else at the first, by Tab and Shift+Tab, by
// the arrows or the d-pad from the File box below it and from Home above it, also when that row is out of
// sight; inside it the arrows, the d-pad, Page Up, Page Down, Home and End move, and a tip says so to a
// person on the keys or the pad. (Up from the File box entered at the last row shown.)
TEST_F(BrowserRun, TheListIsEnteredAtItsSelectedRowFromEverySide) {
  // A folder of its own, which the run's files do not join: the folders "inner" and "void", then a, b and c;
  // and one of forty files, more than the list shows at once.
  for (const char* name : {"walk", "walk/inner", "walk/void", "many"})
    std::filesystem::create_directory(folder.file(name));
  for (const char* name : {"walk/a.bin", "walk/b.bin", "walk/c.bin"}) std::ofstream(folder.file(name)) << "x";
  for (int i = 0; i < 40; ++i) std::ofstream(folder.file("many/f" + std::to_string(10 + i) + ".bin")) << "x";
  const std::string box = "##builtin_picker_selected";
  struct Walk {
    const char* how;
    std::string start;  // where the browser opens: a folder, or a file in it
    bool by_pad;
    std::vector<Press> presses;
    std::string typed;  // typed into the File box before the first press
  };
  const std::vector<Walk> walks = {
      {"keys, opened on b.bin",
       folder.file("walk/b.bin"),
       false,
       {{"Up", "b.bin##row"},
        {"Tab", box},
        {"shift+Tab", "b.bin##row"},
        {"shift+Tab", "Home"},
        {"Down", "b.bin##row"},
        {"Home", "[Folder] inner##row"},
        {"End", "c.bin##row"},
        {"Prior", "[Folder] inner##row"},
        {"Next", "c.bin##row"},
        {"Up", "b.bin##row"},
        {"Up", "a.bin##row"},
        {"Up", "[Folder] void##row"},
        {"Tab", box},
        {"Up", "[Folder] void##row"}}},
      {"keys, opened on the folder", folder.file("walk"), false, {{"Up", "[Folder] inner##row"}}},
      {"keys, a file's name typed", folder.file("walk"), false, {{"shift+Tab", "b.bin##row"}}, "b.bin"},
      {"keys, a name no file has typed", folder.file("walk"), false, {{"shift+Tab", "[Folder] inner##row"}}, "b"},
      {"keys, opened on a file out of sight",
       folder.file("many/f45.bin"),
       false,
       {{"Up", "f45.bin##row"}, {"Home", "f10.bin##row"}, {"End", "f49.bin##row"}}},
      {"pad, opened on b.bin",
       folder.file("walk/b.bin"),
       true,
       {{"up", "b.bin##row"}, {"up", "a.bin##row"}, {"down", "b.bin##row"}, {"down", "c.bin##row"}, {"down", box}}},
      {"pad, opened on the folder", folder.file("walk"), true, {{"up", "[Folder] inner##row"}}},
  };
  sablon::testing::VirtualGamepads pads;
  sablon::testing::PadNavigator pad;
  SDL_Joystick* joystick = nullptr;
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.how);
    std::string from;
    std::size_t pressed = 0;
    const auto quiet = [&] { return !walk.by_pad || !pad.tapping(); };
    const auto press = [&](const std::string& what) {
      from = focus_label();
      if (!walk.by_pad) return key(what);
      pad.tap(what == "up" ? SDL_GAMEPAD_BUTTON_DPAD_UP : SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    };
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
         [&](LauncherModel* m) {
           items.record_text();
           if (walk.by_pad) {
             joystick = SDL_OpenJoystick(pads.attach("Browser test pad"));
             pad.use(joystick);
           }
           open_browser(m, walk.start);
         }},
        // The File box takes the keys as the browser opens.
        {[&](LauncherModel*) { return quiet() && browsing() && GImGui->ActiveId != 0 && focus_on(box); },
         [&](LauncherModel*) {
           if (!walk.typed.empty()) type(walk.typed);
         }},
        {[&](LauncherModel*) { return named_file() == walk.typed || walk.typed.empty(); },
         [&](LauncherModel*) { press(walk.presses[0].press); }},
    };
    for (std::size_t i = 0; i < walk.presses.size(); ++i)
      list.push_back({[&](LauncherModel*) { return quiet() && focused() != nullptr && focus_label() != from; },
                      [&, i](LauncherModel*) {
                        const Press& now = walk.presses[i];
                        EXPECT_EQ(focus_label(), now.lands_on) << "press " << i + 1 << ", " << now.press;
                        pressed = i + 1;
                        if (now.lands_on.ends_with("##row")) {
                          const ScreenItem* row = focused();
                          const ScreenItem* in = items.child_window("##builtin_picker_entries");
                          ASSERT_NE(in, nullptr);
                          EXPECT_TRUE(row->y0 >= in->y0 && row->y1 <= in->y1) << now.lands_on << " is out of sight";
                        }
                        if (i + 1 < walk.presses.size()) press(walk.presses[i + 1].press);
                      }});
    // Resting on a row of the list, the tip tells the way to move in it.
    const char* tip = walk.by_pad ? "Up and Down on the d-pad move in the list." : "Page Up, Page Down, Home and End";
    int waited = 0;
    if (walk.presses.back().lands_on.ends_with("##row"))
      list.push_back(
          {[&, tip](LauncherModel*) { return (items.shows_text(tip) && focused() != nullptr) || ++waited > 600; },
           [&, tip](LauncherModel*) { EXPECT_TRUE(items.shows_text(tip)) << "no tip on " << focus_label(); }});
    list.push_back({[&](LauncherModel*) { return quiet(); }, [&](LauncherModel*) { key("Escape"); }});
    list.push_back({[&](LauncherModel*) { return answer.has_value(); },
                    [&](LauncherModel*) {
                      if (joystick != nullptr) SDL_CloseJoystick(joystick);
                      joystick = nullptr;
                      pads.clear();
                    }});
    steps(std::move(list));
    EXPECT_EQ(pressed, walk.presses.size());
  }
}

}  // namespace

// The File box by keys as a desktop file dialog's, and the Save as box alike: opened on a file chosen
// before, its text is selected, so that a typed path replaces it, also when the browser opens a second
// time; Enter on a name the browser does not take (a missing file to open, a file in a missing folder to save,
// a file already there before its overwrite is asked for) leaves the box taking keys, its text selected again, and the
// next path typed and entered is the answer. A bare file name is one in the folder shown, answered by its full
// path: one that lies only in the process's current folder is refused.
TEST_F(BrowserRun, TheFileBoxTakesATypedPathOverTheOneShownAndAfterARefusal) {
  const std::string a = folder.file("a.bin"), b = folder.file("b.bin"), c = folder.file("c.bin"),
                    d = folder.file("d.bin"), e = folder.file("e.bin");
  // The process runs in another folder, holding a file the folder shown does not.
  TemporaryFolder elsewhere{"browser-run-elsewhere"};
  std::ofstream(elsewhere.file("only-here.bin"), std::ios::binary) << "x";
  const std::filesystem::path was_in = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  struct BackIn {
    std::filesystem::path folder;
    ~BackIn() { std::filesystem::current_path(folder); }
  } back_in{was_in};
  struct Case {
    PickMode mode;
    const char* main_button;
    std::string refused, taken, taken_again;
    const char* refusal;                             // what the browser says of the refused name
    std::string answered = {}, answered_again = {};  // the answers, when not the names typed
  };
  const Case cases[] = {
      {kPickOpenFile, "Use selected file", folder.file("missing.bin"), c, b, "Select an existing file"},
      {kPickOpenFile, "Use selected file", "only-here.bin", "c.bin", "b.bin", "Select an existing file", c, b},
      // New names to save as, so that no overwrite is asked for; the refused one lies in a missing folder,
      // or is a file already there, which asks first whether to overwrite it.
      {kPickSaveFile, "Save here", folder.file("missing/x.bin"), d, e, "That folder does not exist."},
      {kPickSaveFile, "Save here", c, d, e, "That file already exists. Press Overwrite to replace it."},
  };
  for (const Case& at : cases) {
    SCOPED_TRACE(std::string(at.main_button) + " " + at.taken);
    const std::string& answered = at.answered.empty() ? at.taken : at.answered;
    const std::string& answered_again = at.answered_again.empty() ? at.taken_again : at.answered_again;
    const auto open = [&](LauncherModel* m, const std::string& start) {
      answer.reset();
      PickRequest request;
      request.mode = at.mode;
      request.title = "Select a test file";
      request.start_path = start;
      request.on_pick = [this](const char* path) { answer = path != nullptr ? path : "(cancel)"; };
      open_builtin_picker(m, std::move(request));
    };
    const auto up = [&] { return g_picker.open && items.find(at.main_button) != nullptr; };
    const auto typing = [&] {
      const ImGuiInputTextState* state = ImGui::GetInputTextState(GImGui->ActiveId);
      return focus_on("##builtin_picker_selected") && state != nullptr;
    };
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
         [&](LauncherModel* m) { open(m, a); }},
        {[&](LauncherModel*) { return up() && typing(); }, [&](LauncherModel*) { type(b); }},
        {[&](LauncherModel*) { return named_file() == b || named_file().size() > b.size(); },
         [&](LauncherModel*) {
           EXPECT_EQ(named_file(), b) << "the path typed replaces the one shown";
           key("ctrl+a");
           type(at.refused);
           key("Return");
         }},
        {[&](LauncherModel*) { return g_picker.message[0] != '\0' || answer.has_value(); },
         [&](LauncherModel*) {
           EXPECT_TRUE(std::string_view(g_picker.message).starts_with(at.refusal)) << g_picker.message;
           EXPECT_FALSE(answer.has_value()) << "the refused name was taken: " << answer.value_or("");
         }},
        {[&](LauncherModel*) { return typing(); }, [&](LauncherModel*) { type(at.taken); }},
        // Typed over the selected text, the box reads the path in full; typed after it instead, longer than
        // either (the refused text may be the longer one, so it alone ends no wait).
        {[&](LauncherModel*) {
           return named_file() == at.taken || named_file().size() > std::max(at.refused.size(), at.taken.size());
         },
         [&](LauncherModel*) {
           EXPECT_EQ(named_file(), at.taken) << "after the refusal the box takes the typed path";
           key("Return");
         }},
        {[&](LauncherModel*) { return answer.has_value(); },
         [&](LauncherModel* m) {
           EXPECT_EQ(*answer, answered);
           open(m, answered);
         }},
        // Opened again on the file chosen, the box's text is selected again.
        {[&](LauncherModel*) { return up() && typing(); }, [&](LauncherModel*) { type(at.taken_again); }},
        {[&](LauncherModel*) { return named_file() == at.taken_again || named_file().size() > at.taken_again.size(); },
         [&](LauncherModel*) {
           EXPECT_EQ(named_file(), at.taken_again) << "the path typed replaces the one shown on a second opening";
           key("Return");
         }},
        {[&](LauncherModel*) { return answer.has_value(); },
         [&](LauncherModel*) { EXPECT_EQ(*answer, answered_again); }},
    });
  }
}

// A folder typed into the File or Save as box and entered opens, as in a desktop file dialog: the box is
// emptied and keeps the keys, and the next name entered is taken in that folder. Entered in the Folder box,
// a folder clears the File box of a file in another folder.
TEST_F(BrowserRun, AFolderTypedInTheFileBoxOpensOnEnter) {
  const std::string inner = sablon::platform::path_to_utf8(folder.path() / "inner");
  const std::string deep = sablon::platform::path_to_utf8(folder.path() / "inner" / "deep.bin");
  const std::string saved = sablon::platform::path_to_utf8(folder.path() / "inner" / "new.bin");
  struct Case {
    PickMode mode;
    std::string typed;  // the folder, as a person types it
    std::string then;   // the name typed in it
    std::string answer;
  };
  const Case cases[] = {
      {kPickOpenFile, inner, "deep.bin", deep},
      {kPickOpenFile, inner + "/", "deep.bin", deep},
      {kPickSaveFile, "inner", "new.bin", saved},
  };
  const auto typing = [&] {
    return g_picker.open && focus_on("##builtin_picker_selected") && ImGui::GetInputTextState(GImGui->ActiveId);
  };
  for (const Case& at : cases) {
    SCOPED_TRACE(at.typed);
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
         [&](LauncherModel* m) {
           answer.reset();
           PickRequest request;
           request.mode = at.mode;
           request.start_path = folder.path().string();
           request.on_pick = [this](const char* path) { answer = path != nullptr ? path : "(cancel)"; };
           open_builtin_picker(m, std::move(request));
         }},
        {[&](LauncherModel*) { return typing(); },
         [&](LauncherModel*) {
           type(at.typed);
           key("Return");
         }},
        {[&](LauncherModel*) {
           return std::filesystem::path(g_picker.dir) == folder.path() / "inner" || answer || g_picker.message[0];
         },
         [&](LauncherModel*) {
           EXPECT_FALSE(answer.has_value()) << "the folder was answered";
           EXPECT_STREQ(g_picker.dir, inner.c_str());
           EXPECT_STREQ(g_picker.name, "") << "the File box keeps the folder typed";
           EXPECT_STREQ(g_picker.message, "");
         }},
        {[&](LauncherModel*) { return typing(); },
         [&](LauncherModel*) {
           type(at.then);
           key("Return");
         }},
        {[&](LauncherModel*) { return answer.has_value(); }, [&](LauncherModel*) { EXPECT_EQ(*answer, at.answer); }},
    });
  }
  // The Folder box: opened on a.bin, Tab round to the box, the folder "inner" typed and entered.
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) { open_browser(m, folder.file("a.bin")); }},
      {[&](LauncherModel*) { return browsing() && focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) { tabbed_from = 0; }},
      // Tab onto a text box gives it the keys.
      {[&](LauncherModel*) { return tab_to("##builtin_picker_directory") && GImGui->ActiveId != 0; },
       [&](LauncherModel*) {
         EXPECT_EQ(named_file(), folder.file("a.bin"));
         key("ctrl+a BackSpace");
         type(inner);
         key("Return");
       }},
      {[&](LauncherModel*) { return std::string_view(g_picker.dir) == inner && GImGui->ActiveId == 0; },
       [&](LauncherModel*) {
         EXPECT_EQ(named_file(), "") << "the File box still names a file of the folder left";
         key("Escape");
       }},
      {[&](LauncherModel*) { return answer.has_value(); }, [](LauncherModel*) {}},
  });
}

// A browser whose request names no start opens in the folder of the file the last one took, reached by
// walking the list, not at home; a chosen game file still comes first.
TEST_F(BrowserRun, ABrowserGoesBackToTheFolderJustUsed) {
  const std::string deep = sablon::platform::path_to_utf8(folder.path() / "inner" / "deep.bin");
  const std::optional<std::string> kept_home = sablon::platform::environment_variable("HOME");
  sablon::platform::set_environment_variable("HOME", folder.path().string());
  const auto open = [&](LauncherModel* m) {
    answer.reset();
    PickRequest request;
    request.on_pick = [this](const char* path) { answer = path != nullptr ? path : "(cancel)"; };
    open_builtin_picker(m, std::move(request));
  };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) { open(m); }},
      {[&](LauncherModel*) { return browsing() && GImGui->ActiveId != 0 && focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) {
         EXPECT_EQ(std::filesystem::path(g_picker.dir), folder.path()) << "the first browser opens at home";
         key("shift+Tab");
       }},
      {[&](LauncherModel*) { return focus_on("[Folder] inner##row"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return focus_on("deep.bin##row"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return answer.has_value(); },
       [&](LauncherModel* m) {
         EXPECT_EQ(*answer, deep);
         open(m);
       }},
      {[&](LauncherModel*) { return browsing(); },
       [&](LauncherModel* m) {
         EXPECT_EQ(std::filesystem::path(g_picker.dir), folder.path() / "inner") << "the next browser";
         EXPECT_STREQ(g_picker.name, "");
         std::snprintf(m->rom_path, sizeof m->rom_path, "%s", folder.file("a.bin").c_str());
         key("Escape");
       }},
      {[&](LauncherModel*) { return answer.has_value(); }, [&](LauncherModel* m) { open(m); }},
      {[&](LauncherModel*) { return browsing(); },
       [&](LauncherModel* m) {
         EXPECT_EQ(std::filesystem::path(g_picker.dir), folder.path()) << "with a game file chosen";
         EXPECT_EQ(named_file(), folder.file("a.bin"));
         m->rom_path[0] = '\0';
         key("Escape");
       }},
      {[&](LauncherModel*) { return answer.has_value(); }, [](LauncherModel*) {}},
  });
  sablon::platform::set_environment_variable("HOME", kept_home);
}

// In the smallest window the launcher allows, a refused name's warning shows inside the dialog without
// moving it: the dialog's title bar and heading stay where they were in the window's pictures, the whole
// dialog stays inside the window, and it needs no scroll bar.
TEST_F(BrowserRun, ARefusalShowsWithoutMovingTheDialogInTheSmallestWindow) {
  SABLON_SKIP_CAPTURE_UNDER_WINE("Wine draws the window's pictures late after a resize");
  struct Case {
    PickMode mode;
    std::string refused;
  };
  const Case cases[] = {{kPickOpenFile, folder.file("missing.bin")}, {kPickSaveFile, folder.file("missing/x.bin")}};
  for (const Case& at : cases) {
    SCOPED_TRACE(at.refused);
    using Capture = sablon::testing::WindowCapture<sablon::testing::Rgb>;
    const auto sdl_window = [] {
      int count = 0;
      SDL_Window** shown = SDL_GetWindows(&count);
      SDL_Window* const window = count > 0 ? shown[0] : nullptr;
      SDL_free(shown);
      return window;
    };
    const auto sized = [&] {
      const ImVec2 size = ImGui::GetMainViewport()->Size;
      if ((size.x != 640 || size.y != 600) && frames % 30 == 0) SDL_SetWindowSize(sdl_window(), 640, 600);
      return size.x == 640 && size.y == 600;
    };
    const auto dialog = []() -> const ImGuiWindow* {
      for (const ImGuiWindow* window : GImGui->Windows)
        if (std::string_view(window->Name).ends_with("###builtin_picker_modal") && window->Active) return window;
      return nullptr;
    };
    const auto typing = [&] {
      return g_picker.open && focus_on("##builtin_picker_selected") &&
             ImGui::GetInputTextState(GImGui->ActiveId) != nullptr;
    };
    int steady = 0;
    const auto settled = [&](bool shown) { return (steady = shown ? steady + 1 : 0) > 6; };
    Capture before;
    ImRect top;  // the dialog's title bar and heading, as the first picture shows them
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
         [&](LauncherModel*) { SDL_SetWindowSize(sdl_window(), 640, 600); }},
        {[&](LauncherModel*) { return sized(); },
         [&](LauncherModel* m) {
           answer.reset();
           PickRequest request;
           request.mode = at.mode;
           request.title = "Select a test file";
           request.start_path = folder.path().string();
           request.on_pick = [this](const char* path) { answer = path != nullptr ? path : "(cancel)"; };
           open_builtin_picker(m, std::move(request));
         }},
        {[&](LauncherModel*) { return settled(sized() && typing() && dialog() != nullptr); },
         [&](LauncherModel*) {
           const ImGuiWindow* shown = dialog();
           // Inside its rounded corners, where the page's moving backdrop shows.
           const float inset = shown->WindowRounding + 2;
           top = ImRect(shown->Pos.x + inset, shown->Pos.y + inset, shown->Pos.x + shown->Size.x - inset,
                        shown->Pos.y + shown->TitleBarHeight + 2 * ImGui::GetTextLineHeightWithSpacing());
           before = sablon::testing::capture_window<sablon::testing::Rgb>(sdl_window(), folder.file("before.rgb"));
           key("ctrl+a");
           type(at.refused);
           key("Return");
         }},
        {[&](LauncherModel*) { return settled(g_picker.message[0] != '\0' && dialog() != nullptr); },
         [&](LauncherModel*) {
           const Capture after =
               sablon::testing::capture_window<sablon::testing::Rgb>(sdl_window(), folder.file("after.rgb"));
           ASSERT_EQ(after.width, before.width);
           ASSERT_EQ(after.height, before.height);
           int moved = 0;
           for (int y = static_cast<int>(top.Min.y); y < static_cast<int>(top.Max.y); ++y) {
             for (int x = static_cast<int>(top.Min.x); x < static_cast<int>(top.Max.x); ++x) {
               const std::size_t i = static_cast<std::size_t>(y) * after.width + static_cast<std::size_t>(x);
               const auto& a = before.pixels[i];
               const auto& b = after.pixels[i];
               if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24) ++moved;
             }
           }
           EXPECT_EQ(moved, 0) << "the dialog's top moved when \"" << g_picker.message << "\" showed";
           const ImGuiWindow* shown = dialog();
           EXPECT_FALSE(shown->ScrollbarY) << "the dialog needs a scroll bar";
           EXPECT_GE(shown->Pos.y, 0.0f);
           EXPECT_LE(shown->Pos.y + shown->Size.y, 600.0f);
           EXPECT_FALSE(answer.has_value());
           key("Escape");
         }},
        {[&](LauncherModel*) { return answer.has_value(); }, [](LauncherModel*) {}},
    });
  }
}
namespace {

// The browser closed by Escape gives the focus back to the page so that Tab goes on from it, also after
// the window was made its smallest under the browser, when the page's layout changed and the item that had
// the focus may be drawn no more: each Tab then shows the ring on another item of the page.
TEST_F(BrowserRun, TabMovesOnThePageAfterTheBrowserClosesAtANewSize) {
  for (const bool resized : {true, false}) {
    SCOPED_TRACE(resized ? "resized under the browser" : "at the same size");
    float width = 0.0f;
    // The items Tab came to, by id: several items share a label (the player tabs).
    std::vector<u32> seen;
    std::string walk;
    const auto note = [&] {
      seen.push_back(focused() != nullptr ? focused()->id : 0);
      walk += focus_label() + " | ";
    };
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel* m) { open_browser(m, folder.path().string()); }},
        {[&](LauncherModel*) { return browsing(); },
         [&](LauncherModel*) {
           width = ImGui::GetMainViewport()->Size.x;
           if (!resized) return;
           EXPECT_EQ(sablon::testing::display_command("xdotool windowsize " + std::to_string(window) + " 400 300"), 0);
         }},
        {[&](LauncherModel*) { return browsing() && (!resized || ImGui::GetMainViewport()->Size.x < width); },
         [&](LauncherModel*) { key("Escape"); }},
        {[&](LauncherModel*) { return !g_picker.open && focused() != nullptr; },
         [&](LauncherModel*) {
           note();
           key("Tab");
         }},
    };
    for (int press = 0; press < 3; ++press)
      list.push_back({[&](LauncherModel*) { return (focused() != nullptr ? focused()->id : 0) != seen.back(); },
                      [&](LauncherModel*) {
                        EXPECT_NE(focused(), nullptr) << "Tab left the focus on no item, after " << walk;
                        EXPECT_TRUE(GImGui->NavCursorVisible) << "Tab shows the ring";
                        note();
                        key("Tab");
                      }});
    steps(std::move(list));
    EXPECT_EQ(seen.size(), 4u) << walk;
  }
}

// Shift+Tab goes back also where Shift is let go a moment before Tab, so that the window takes Tab's press
// and Shift's release together (a quick hand does it, and xdotool's shift+Tab): in the browser after a
// refused typed path, and on the page once the browser has closed. A click in the File box after them in
// the same batch comes after them too: the focus ends in the box the person clicked last, and Shift is up
// by then, so the click selects nothing.
TEST_F(BrowserRun, ShiftTabGoesBackWhenShiftIsLetGoBeforeTab) {
  const auto xdotool = [&](const std::string& keys) {
    EXPECT_EQ(sablon::testing::display_command("xdotool windowfocus --sync " + std::to_string(window) + " " + keys), 0);
  };
  // Whether SDL's queue holds `count` events of `type`, waited for up to five seconds.
  const auto queued = [](SDL_EventType type, int count) {
    for (int tries = 0; tries < 5000; ++tries) {
      SDL_PumpEvents();
      if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type) >= count) return true;
      SDL_Delay(1);
    }
    return false;
  };
  for (const bool then_click : {false, true}) {
    SCOPED_TRACE(then_click ? "then a click in the File box" : "keys alone");
    // Shift down, shown on a frame; then Tab pressed and Shift and Tab let go (and the click), all in one
    // batch of events before the window's next frame.
    std::string from;
    int sent_at = 0;
    const auto shift_tab = [&](std::function<bool()> ready, bool click) -> std::vector<Step> {
      return {{[&, ready](LauncherModel*) { return ready(); },
               [&, click](LauncherModel*) {
                 from = focus_label();
                 std::string point;
                 if (const ScreenItem* box = items.find("##builtin_picker_selected"); click && box != nullptr)
                   point = "mousemove --window " + std::to_string(window) + " " +
                           std::to_string(static_cast<int>(box->x0) + 14) + " " +
                           std::to_string(static_cast<int>(box->centre_y())) + " ";
                 xdotool(point + "keydown Shift_L");
               }},
              {[&](LauncherModel*) { return ImGui::GetIO().KeyShift; },
               [&, click](LauncherModel*) {
                 xdotool(std::string("keydown Tab keyup Shift_L keyup Tab") + (click ? " click 1" : ""));
                 ASSERT_TRUE(queued(SDL_EVENT_KEY_UP, 2)) << "Shift's and Tab's releases did not come in one batch";
                 if (click) {
                   ASSERT_TRUE(queued(SDL_EVENT_MOUSE_BUTTON_UP, 1)) << "the click did not come in the batch";
                 }
                 sent_at = frames;
               }}};
    };
    const auto moved = [&](LauncherModel*) { return focused() != nullptr && focus_label() != from; };
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focus_on("Settings"); },
         [&](LauncherModel* m) { open_browser(m, folder.path().string()); }},
        {[&](LauncherModel*) { return browsing() && focus_on("##builtin_picker_selected") && GImGui->ActiveId != 0; },
         [&](LauncherModel*) { key("type --delay 20 none.bin"); }},
        {[&](LauncherModel*) { return std::string_view(g_picker.name) == "none.bin"; },
         [&](LauncherModel*) { key("Return"); }},
    };
    for (Step& step :
         shift_tab([&] { return g_picker.message[0] != '\0' && focus_on("##builtin_picker_selected"); }, then_click))
      list.push_back(std::move(step));
    if (then_click) {
      list.push_back({[&](LauncherModel*) { return frames >= sent_at + 8; },
                      [&](LauncherModel*) {
                        EXPECT_TRUE(focus_on("##builtin_picker_selected")) << focus_label();
                        EXPECT_FALSE(GImGui->InputTextState.HasSelection()) << "the click was taken with Shift down";
                        key("Escape");
                      }});
    } else {
      list.push_back({moved, [&](LauncherModel*) {
                        EXPECT_TRUE(focus_label().ends_with("##row"))
                            << "from the File box back to the list, not on to " << focus_label();
                        key("Escape");
                      }});
    }
    for (Step& step : shift_tab([&] { return !g_picker.open && focus_on("Settings"); }, false))
      list.push_back(std::move(step));
    list.push_back({moved, [&](LauncherModel*) {
                      EXPECT_EQ(focus_label(), "Skip launcher on boot")
                          << "from the page's first item round to its last";
                    }});
    steps(std::move(list));
  }
}

}  // namespace
