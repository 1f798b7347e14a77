// The Alt key on the launcher run's real window, pressed as a person presses it (xdotool keys): Alt pressed
// and let go alone, or held for Alt+Enter, leaves the focus where it was, on a page's panel and in a
// dialog's list alike, so that Tab, Enter and the arrows go on from the item the person was on.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "page_run_names.hpp"

namespace {

class AltKeyRun : public PageKeysRun {
 protected:
  void SetUp() override {
    PageKeysRun::SetUp();
    prepare = sablon::testing::refuse_wad;
  }
  // The frames to wait after keys that SDL already holds: Dear ImGui takes a press and its release on
  // frames of their own.
  std::function<bool(LauncherModel*)> after_frames(int count) {
    return [this, count, start = -1](LauncherModel*) mutable {
      if (start < 0) start = frames;
      return frames >= start + count;
    };
  }
  void keys_now(const std::string& keys, int presses) {
    key(keys);
    wait_for_keys(presses);
  }
  const ScreenItem* game_import() const { return items.find("Import game WAD"); }
  // The steps that Tab to the home page's import button, learn the item Tab goes to from it (`next`) and
  // come back by Shift+Tab, so that the focus is on the button (`item`) once they ran.
  std::vector<sablon::testing::Step> on_import_knowing_next(u32& item_out, u32& next_out) {
    u32* item = &item_out;
    u32* next = &next_out;
    return {
        {tab_until([](const ScreenItem* at) { return at->named("Import game WAD"); }),
         [this, item](LauncherModel*) {
           *item = focused()->id;
           keys_now("Tab", 1);
         }},
        {[this, item](LauncherModel*) { return focused() != nullptr && focused()->id != *item; },
         [this, next](LauncherModel*) {
           *next = focused()->id;
           keys_now("shift+Tab", 1);
         }},
        {[this, item](LauncherModel*) { return focused() != nullptr && focused()->id == *item; },
         [](LauncherModel*) {}},
    };
  }
};

// On the home page's game panel, and on a row of the file browser's list (both inside a region of their
// window), a lone Alt keeps the focus on the item, its ring showing, and Tab then goes on from it.
TEST_F(AltKeyRun, ALoneAltLeavesTheFocusOnTheItem) {
  u32 item = 0, next = 0;
  const std::string picture = folder.file("after-alt.png");
  steps(on_import_knowing_next(item, next),
        {
            {[](LauncherModel*) { return true; }, [&](LauncherModel*) { keys_now("Alt_L", 1); }},
            {after_frames(6),
             [&](LauncherModel*) {
               EXPECT_TRUE(focus_on("Import game WAD")) << "after Alt the focus is on " << focus_label();
               EXPECT_TRUE(GImGui->NavCursorVisible);
               EXPECT_EQ(sablon::testing::display_command("import -window " + std::to_string(window) + " " +
                                                          sablon::testing::shell_word("png:" + picture)),
                         0);
               ASSERT_NE(game_import(), nullptr);
               EXPECT_GT(ring_pixels(picture, *game_import()), 40) << "the ring shows round the import button";
               keys_now("Tab", 1);
             }},
            {after_frames(6),
             [&](LauncherModel* m) {
               EXPECT_TRUE(focused() != nullptr && focused()->id == next) << "Tab after Alt went to " << focus_label();
               open_browser(m);
             }},
            // The browser: a row of its list, which the list's region holds.
            {tab_until([&](const ScreenItem* at) { return g_picker.open && at->label.ends_with("##row"); }),
             [&](LauncherModel*) {
               item = focused()->id;
               keys_now("Alt_L", 1);
             }},
            {after_frames(6),
             [&](LauncherModel*) {
               EXPECT_TRUE(g_picker.open);
               EXPECT_TRUE(focused() != nullptr && focused()->id == item)
                   << "after Alt in the browser the focus is on " << focus_label();
               EXPECT_TRUE(GImGui->NavCursorVisible);
               keys_now("Escape", 1);
             }},
            {[&](LauncherModel*) { return !g_picker.open; }, [](LauncherModel*) {}},
        });
}

// Fullscreen entered and left by Alt+Enter, or by F11, twice: the focus stays on the item it was on, and
// Tab goes on from there.
TEST_F(AltKeyRun, FullscreenInAndOutKeepsTheFocusOnTheItem) {
  for (const char* keys : {"alt+Return", "F11"}) {
    SCOPED_TRACE(keys);
    u32 item = 0, next = 0;
    steps(
        on_import_knowing_next(item, next),
        {
            {[](LauncherModel*) { return true; }, [&](LauncherModel*) { keys_now(keys, 1); }},
            {[&](LauncherModel*) { return launcher_fullscreen() && game_import() != nullptr; },
             [&](LauncherModel*) { keys_now(keys, 1); }},
            {[&](LauncherModel*) { return !launcher_fullscreen() && game_import() != nullptr; }, [](LauncherModel*) {}},
            {after_frames(10),
             [&](LauncherModel*) {
               EXPECT_TRUE(focus_on("Import game WAD")) << "back from fullscreen the focus is on " << focus_label();
               EXPECT_TRUE(GImGui->NavCursorVisible);
               keys_now("Tab", 1);
             }},
            {after_frames(6),
             [&](LauncherModel*) {
               EXPECT_TRUE(focused() != nullptr && focused()->id == next) << "Tab went to " << focus_label();
             }},
        });
  }
}

}  // namespace
