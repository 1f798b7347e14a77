// The built-in browser in a real window, used with the mouse and keyboard through xdotool.
#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>
#include <optional>

#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_screen/screen_window.hpp"
#include "platform/path_text.hpp"
#include "support/scoped_environment.hpp"
#include "temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;
using sablon::testing::ScreenWindow;
using sablon::testing::TemporaryFolder;

// Grey for every surface and white for every text and accent colour keep labels legible. The
// value-initialised struct leaves any field not set here at zero.
LauncherTheme plain_theme() {
  LauncherTheme t{};
  const ZavColor grey{0.5f, 0.5f, 0.5f, 1}, white{1, 1, 1, 1};
  t.background = t.background2 = t.panel = t.panel_hovered = t.control = t.control_hovered = t.border = grey;
  t.accent = t.accent_dim = t.accent_text = t.accent2 = t.text = t.text_muted = t.good = t.warn = t.focus_ring = white;
  t.font_size = 16;
  return t;
}

// Tests act on the browser through its on-screen labels and read the result from the global
// `g_picker` or from `chosen_`. Nothing is drawn between calls, so a click's effect is visible
// only after `until` has run more frames.
class BrowserWindow : public ::testing::Test {
 protected:
  // `g_picker` outlives each fixture, and a failed ASSERT can leave it open. Resetting on both
  // sides keeps one test's folder, name and callbacks out of the next.
  void SetUp() override { builtin_picker_reset(); }
  void TearDown() override { builtin_picker_reset(); }

  void draw() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(960, 720));
    ImGui::Begin("##host", nullptr, ImGuiWindowFlags_NoDecoration);
    // Once a choice or a cancel closes the browser, the host window goes on being drawn empty, so
    // a wait for the callback's result can still run its frames.
    if (g_picker.open) draw_builtin_rom_picker_contents(nullptr, theme_, false);
    ImGui::End();
  }
  // Draws frames until `done` holds; the result is false if the wait ends without it, so callers
  // wrap it in ASSERT_TRUE.
  bool until(const std::function<bool()>& done) {
    return window_.frames_until([&] { draw(); }, done);
  }
  bool shown(std::string_view label) {
    return until([&] { return window_.items().find(label) != nullptr; });
  }
  // Waits for the label first, since a button may appear or be renamed only some frames after the
  // previous action. The ASSERT leaves this helper alone, not the calling test, which carries on
  // after a failure here.
  void click(std::string_view label) {
    ASSERT_TRUE(shown(label)) << label;
    window_.click(label);
  }

  // Opens the browser in the test's folder for one path, kept in `chosen_` ("(cancel)" for none).
  void open_single(s32 mode) {
    PickRequest request;
    request.mode = mode;
    request.start_path = tree_.path().string();
    request.on_pick = [this](const char* path) { chosen_ = path != nullptr ? path : "(cancel)"; };
    open_builtin_picker(nullptr, std::move(request));
  }

  // Empty means that the callback has not run, which differs from a cancel; tests use this to
  // prove that a warning delivered nothing.
  std::optional<std::string> chosen_;
  ScreenWindow window_;
  LauncherTheme theme_ = plain_theme();
  TemporaryFolder tree_{"browser-window"};
};

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST_F(BrowserWindow, SaveModeWarnsAgainForEveryOtherExistingFile) {
  touch(tree_.path() / "a.bin");
  touch(tree_.path() / "b.bin");
  open_single(kPickSaveFile);
  const std::string a = (tree_.path() / "a.bin").string(), b = (tree_.path() / "b.bin").string();

  click("a.bin");
  // A clicked row puts the file's full path into the name. Waiting for it makes sure that the
  // button press applies to a.bin.
  ASSERT_TRUE(until([&] { return g_picker.name == a; }));
  click("Save here");
  ASSERT_TRUE(shown("Overwrite"));
  EXPECT_STREQ(g_picker.message, "That file already exists. Press Overwrite to replace it.");

  click("b.bin");
  ASSERT_TRUE(until([&] { return g_picker.name == b; }));
  // The button's label shows the state: "Overwrite" while a warning is armed, "Save here"
  // otherwise. Choosing b.bin has to turn it back.
  ASSERT_TRUE(shown("Save here")) << "the warning given for a.bin must not cover b.bin";
  click("Save here");
  ASSERT_TRUE(shown("Overwrite"));
  // Two presses have been made by now, one per file, and both only raised the warning. The third,
  // on "Overwrite", delivers the path.
  EXPECT_FALSE(chosen_.has_value());
  click("Overwrite");
  ASSERT_TRUE(until([&] { return chosen_.has_value(); }));
  EXPECT_EQ(*chosen_, b);
  EXPECT_FALSE(g_picker.open);
}

TEST_F(BrowserWindow, ChangingFolderDisarmsTheOverwriteWarning) {
  touch(tree_.path() / "a.bin");
  fs::create_directory(tree_.path() / "sub");
  touch(tree_.path() / "sub" / "a.bin");
  open_single(kPickSaveFile);
  click("##builtin_picker_selected");
  window_.type("a.bin");
  // A typed name stays bare, unlike a clicked row's full path, so the file it refers to depends on
  // the current folder.
  ASSERT_TRUE(until([&] { return std::string(g_picker.name) == "a.bin"; }));
  click("Save here");
  ASSERT_TRUE(shown("Overwrite"));
  // Typing the other folder keeps the name but names another file.
  std::snprintf(g_picker.dir, sizeof g_picker.dir, "%s", sablon::platform::path_to_utf8(tree_.path() / "sub").c_str());
  // The target is now sub/a.bin, which exists too, so the next press must warn again instead of
  // saving under the earlier warning.
  ASSERT_TRUE(shown("Save here"));
  click("Save here");
  ASSERT_TRUE(shown("Overwrite"));
  EXPECT_FALSE(chosen_.has_value());
}

TEST_F(BrowserWindow, SeveralFilesAreTickedAcrossFoldersInOrder) {
  touch(tree_.path() / "a.wad");
  touch(tree_.path() / "skip.txt");
  fs::create_directory(tree_.path() / "sub");
  touch(tree_.path() / "sub" / "c.wad");
  std::optional<std::vector<std::string>> chosen;
  PickRequest request;
  request.mode = kPickManyFiles;
  request.filters = {"*.wad"};
  request.start_path = tree_.path().string();
  request.on_pick_many = [&](std::vector<std::string> paths) { chosen = std::move(paths); };
  open_builtin_picker(nullptr, std::move(request));

  ASSERT_TRUE(shown("a.wad"));
  // The check follows the wait for a.wad, when the listing is known to be drawn; before that, a
  // missing skip.txt would prove nothing.
  EXPECT_EQ(window_.items().find("skip.txt"), nullptr);
  click("a.wad");
  // In this mode a click on a file adds it to the selection and leaves the browser open.
  ASSERT_TRUE(until([&] { return g_picker.selected.size() == 1; }));
  click("[Folder] sub");
  click("c.wad");
  // The count reaches 2 only if the tick on a.wad survived the move into sub.
  ASSERT_TRUE(until([&] { return g_picker.selected.size() == 2; }));
  click("Up");
  ASSERT_TRUE(until([&] { return fs::path(g_picker.dir) == tree_.path(); }));
  click("Add selected");
  ASSERT_TRUE(until([&] { return chosen.has_value(); }));
  // The paths come back in full and in the order ticked, including the one from sub although the
  // view has returned to its parent.
  EXPECT_EQ(*chosen,
            (std::vector<std::string>{(tree_.path() / "a.wad").string(), (tree_.path() / "sub" / "c.wad").string()}));
}

TEST_F(BrowserWindow, ATypedFolderIsCheckedOnEnter) {
  open_single(kPickFolder);
  click("##builtin_picker_directory");
  // The field already holds the start folder, so it is emptied before the new path is typed.
  window_.key("ctrl+a BackSpace");
  window_.type((tree_.path() / "nowhere").string());
  window_.key("Return");
  ASSERT_TRUE(
      until([&] { return std::string(g_picker.message) == "That folder does not exist or cannot be opened."; }));
  // Confirming after the failed Enter must not return the earlier folder; it is refused with a
  // message of its own.
  click("Use this folder");
  ASSERT_TRUE(until([&] { return std::string(g_picker.message) == "Open an existing folder first."; }));
  click("Cancel");
  ASSERT_TRUE(until([&] { return chosen_.has_value(); }));
  EXPECT_EQ(*chosen_, "(cancel)");
}

// The browser on a real tree as a person reads it: the pattern line, folders first and then files in
// name order whatever their letter case, a name holding "##" shown whole and chosen by a click, and
// Home and Up moving between folders (Up on the root stays there).
TEST_F(BrowserWindow, ARealTreeReadsInOrderAndHomeAndUpMoveBetweenFolders) {
  // The folders are what test letter case: plain byte order would put "Zeta" before "sub" because
  // capitals sort first, while the expected order is sub, then Zeta.
  for (const char* name : {"b.wad", "A.wad", "x.txt", "odd##name.wad"}) touch(tree_.path() / name);
  fs::create_directory(tree_.path() / "sub");
  fs::create_directory(tree_.path() / "Zeta");
  // HOME is given back however the test ends.
  struct Home {
    // Empty when HOME was not set at all, so that the destructor removes the variable instead of
    // leaving it as an empty string.
    std::optional<std::string> saved;
    explicit Home(const fs::path& home) {
      if (const char* now = std::getenv("HOME"); now != nullptr) saved = now;
      sablon::testing::set_environment("HOME", sablon::platform::path_to_utf8(home));
    }
    ~Home() {
      saved ? sablon::testing::set_environment("HOME", saved->c_str()) : sablon::testing::unset_environment("HOME");
    }
  } home(tree_.path() / "Zeta");
  PickRequest request;
  // The two patterns differ only in case, and the expected line "Showing: Game (.wad)" names the
  // extension once.
  request.filters = {"*.wad", "*.WAD"};
  request.filter_label = "Game";
  request.start_path = tree_.path().string();
  request.on_pick = [this](const char* path) { chosen_ = path != nullptr ? path : "(cancel)"; };
  open_builtin_picker(nullptr, std::move(request));
  window_.record_text();

  ASSERT_TRUE(until([&] { return window_.items().shows_text("Showing: Game (.wad)"); })) << window_.items().text();
  const std::string& text = window_.items().text();
  // Each search starts where the previous row was found, so a row drawn out of order is not found
  // and the ASSERT reports it.
  std::size_t last = 0;
  for (const char* row : {"[Folder] sub", "[Folder] Zeta", "A.wad", "b.wad", "odd##name.wad"}) {
    const std::size_t at = text.find(row, last);
    ASSERT_NE(at, std::string::npos) << row << " is not shown after the row before it in:\n" << text;
    last = at;
  }
  EXPECT_EQ(text.find("x.txt"), std::string::npos);
  // Dear ImGui hides the part of a label after "##", so this file's name can't serve as its label;
  // its row is found under "##row".
  click("##row");
  ASSERT_TRUE(until([&] { return g_picker.name == (tree_.path() / "odd##name.wad").string(); })) << g_picker.name;

  click("Home");
  ASSERT_TRUE(until([&] { return fs::path(g_picker.dir) == tree_.path() / "Zeta"; }));
  EXPECT_STREQ(g_picker.name, "");
  click("Up");
  ASSERT_TRUE(until([&] { return fs::path(g_picker.dir) == tree_.path(); }));
  std::snprintf(g_picker.dir, sizeof g_picker.dir, "/");
  click("Up");
  // There is no change to wait for when Up is pressed on the root, so a few frames are run before
  // checking that the folder stayed.
  for (int i = 0; i < 3; ++i) window_.frame([&] { draw(); });
  EXPECT_STREQ(g_picker.dir, "/");
}

}  // namespace
