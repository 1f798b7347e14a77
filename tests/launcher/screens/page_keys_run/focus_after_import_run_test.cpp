// Where the focus is once an import of a game WAD has ended, on the launcher run's real window driven by keys
// and a pad: on PLAY after one that installed the game, where the person left it after one that failed, and
// keys pressed as the import starts go to its window in their order.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launcher_screen/builtin_browser.hpp"
#include "page_run_names.hpp"
#include "support/scoped_environment.hpp"

namespace sablon::testing {

std::vector<Step> PageKeysRun::at_import_of_refused_wad(const std::string& wad,
                                                        std::function<void(LauncherModel*)> then) {
  g_refused = 0;
  std::ofstream(wad, std::ios::binary) << "not a wad";
  return {
      // Each Tab once the one before has moved the focus: none still on its way as the import starts, to
      // land on the page as it comes back.
      {[this](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [this](LauncherModel*) { tabbed_from = 0; }},
      {[this](LauncherModel*) { return tab_to("Import game WAD"); }, std::move(then)},
  };
}

}  // namespace sablon::testing

namespace {

// After an import that failed, the focus is where the person left it, on the import button with its ring:
// not on the greyed-out PLAY, whose tooltip would show over the failure; and Tab goes on from there.
TEST_F(PageKeysRun, AFailedImportLeavesTheFocusWhereThePersonWas) {
  prepare = refuse_wad;
  u32 tabbed_from = 0;
  const std::string wad = folder.file("game.wad");
  steps(
      at_import_of_refused_wad(wad, [&](LauncherModel* m) { launcher_model_start_prepare_disc(m, wad.c_str()); }),
      {
          {[&](LauncherModel* m) { return g_refused == 1 && !m->job_busy && items.find("Import game WAD") != nullptr; },
           [&](LauncherModel*) {
             EXPECT_TRUE(focus_on("Import game WAD")) << (focused() != nullptr ? focused()->label : "no focus");
             EXPECT_TRUE(GImGui->NavCursorVisible);
             EXPECT_EQ(tooltip(), nullptr);
             EXPECT_FALSE(focus_on("PLAY##play"));
             tabbed_from = focused() != nullptr ? focused()->id : 0;
             key("Tab");
           }},
          // Tab goes on in reading order from the item given back: to the failure's help mark beside it, not
          // round to the page's first item.
          {[&](LauncherModel*) { return focused() != nullptr && focused()->id != tabbed_from; },
           [&](LauncherModel*) {
             EXPECT_EQ(focused()->label,
                       "(?)##The WAD does not open with this common key. Choose the key that belongs to it.");
           }},
      });
}

// A Tab pressed as the import's window goes, taken in with the frame the home page comes back on, goes on
// from the item the person left, the import button, to the failure's help mark beside it: not from
// wherever the closed window left Dear ImGui's focus, which would land after the focus given back.
TEST_F(PageKeysRun, ATabPressedAsAFailedImportEndsGoesOnFromTheImportButton) {
  prepare = refuse_wad_when_let;
  through_jobs = true;
  g_import_may_end = false;
  g_refused = 0;
  int job_frames = 0;
  const std::string wad = folder.file("game.wad");
  std::ofstream(wad, std::ios::binary) << "not a wad";
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Import game WAD"); },
       [&](LauncherModel* m) { launcher_model_start_prepare_disc(m, wad.c_str()); }},
      {[&](LauncherModel* m) {
         if (m->job_busy) ++job_frames;
         return job_frames >= 5;
       },
       [&](LauncherModel*) { g_import_may_end = true; }},
      // The import's end is taken in, the page not drawn yet: the Tab comes with the page's first frame back.
      {[&](LauncherModel* m) { return g_refused == 1 && !m->job_busy; },
       [&](LauncherModel*) {
         EXPECT_EQ(items.find("Import game WAD"), nullptr);
         key("Tab");
         wait_for_keys(1);
       }},
      {[&](LauncherModel*) { return ++job_frames >= 5 + 12; },
       [&](LauncherModel*) {
         EXPECT_EQ(focus_label(),
                   "(?)##The WAD does not open with this common key. Choose the key that belongs to it.");
       }},
  });
}

// Keys held back for the next frame (Ctrl let go in the batch in which Ctrl+X went down, and Down after it)
// in the frame an import starts go in on the next frame, to the import's window, in their order: not after
// the import, where Down would move the focus off the import button it comes back to.
TEST_F(PageKeysRun, KeysHeldBackAsAnImportStartsGoInOnTheNextFrame) {
  prepare = refuse_wad_when_let;
  through_jobs = true;
  g_import_may_end = false;
  int job_frames = 0, ended_at = 0;
  const std::string wad = folder.file("game.wad");
  steps(at_import_of_refused_wad(wad,
                                 [&](LauncherModel*) {
                                   key("keydown Control_L keydown x keyup Control_L keyup x key Down");
                                   wait_for_keys(3);
                                   // The window's next frame takes the batch in; the import starts before
                                   // that frame draws.
                                   before_next_frame = [&](LauncherModel* m) {
                                     launcher_model_start_prepare_disc(m, wad.c_str());
                                   };
                                 }),
        {
            {[&](LauncherModel* m) {
               if (m->job_busy) ++job_frames;
               return job_frames >= 10;
             },
             [&](LauncherModel*) { g_import_may_end = true; }},
            {[&](LauncherModel* m) {
               if (ended_at == 0 && g_refused == 1 && !m->job_busy && items.find("Import game WAD") != nullptr)
                 ended_at = frames;
               return ended_at != 0 && frames >= ended_at + 20;
             },
             [&](LauncherModel*) { EXPECT_TRUE(focus_on("Import game WAD")) << focus_label(); }},
        });
}

// The host's import, taking every WAD as the game it installs, and how many it was given.
int g_installed = 0;
int install_wad(const char* source, char* result, int result_size, char*, int, TrelkLauncherCProgressFn, void*) {
  ++g_installed;
  std::snprintf(result, static_cast<std::size_t>(result_size), "%s", source);
  return 1;
}

// The WAD chosen from the home page's "Import game WAD" by keys (Return, the file's path typed into the
// browser's name box, Enter) or by the pad (A, the d-pad onto the browser's row of the file, A): once the
// import has installed the game, the home page comes back with the focus on PLAY, the next step, its ring
// showing; after an import that failed (the game installed before still lit on PLAY) the focus stays on
// "Import game WAD", where the person left it.
TEST_F(PageKeysRun, AnImportThatInstalledTheGameLeavesTheFocusOnPlay) {
  struct Road {
    const char* name;
    bool by_pad;
    TrelkLauncherCPrepareProgressFn import;
    const char* focus;  // once the home page is back
  };
  const Road kRoads[] = {
      {"keys, installed", false, install_wad, "PLAY##play"},
      {"pad, installed", true, install_wad, "PLAY##play"},
      {"pad, refused", true, refuse_wad, "Import game WAD"},
  };
  // Every pick opens the built-in browser, on the home folder, which holds the WAD.
  sablon::testing::BuiltinBrowserOnly builtin_only;
  const std::string wad = folder.file("game.wad");
  std::ofstream(wad, std::ios::binary) << "wad";
  const sablon::testing::ScopedEnvironment home("HOME", folder.path().string());
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    prepare = road.import;
    g_installed = g_refused = 0;
    PadAtHand hand;
    int back_at = -1;
    const auto reach = [&](const char* label) {
      return hand.settled([&, label](LauncherModel*) { return hand.pad.reach(items, items.find(label)); });
    };
    const auto press_a = [&](LauncherModel*) { hand.pad.tap(SDL_GAMEPAD_BUTTON_SOUTH); };
    std::vector<Step> list{
        {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Import game WAD") != nullptr; },
         [&](LauncherModel*) {
           if (road.by_pad) hand.plug_in();
         }}};
    if (road.by_pad) {
      list.insert(list.end(), {{reach("Import game WAD"), press_a}, {reach("game.wad##row"), press_a}});
    } else {
      list.insert(list.end(), {{tab_until([](const ScreenItem* at) { return at->label == "Import game WAD"; }),
                                [&](LauncherModel*) { key("Return"); }},
                               {[&](LauncherModel*) { return focus_on("##builtin_picker_selected"); },
                                [&](LauncherModel*) {
                                  type(wad);
                                  key("Return");
                                }}});
    }
    list.insert(list.end(),
                {// The import's window came and went; a few frames of the home page again.
                 {[&](LauncherModel* m) {
                    if (g_installed + g_refused == 0 || m->job_busy || g_picker.open ||
                        items.find("Import game WAD") == nullptr)
                      back_at = -1;
                    else if (back_at < 0)
                      back_at = frames;
                    return back_at >= 0 && frames >= back_at + 4;
                  },
                  [&](LauncherModel* m) {
                    EXPECT_TRUE(launcher_model_can_launch(m));
                    EXPECT_EQ(focus_label(), road.focus);
                    EXPECT_TRUE(GImGui->NavCursorVisible);
                    if (road.by_pad) hand.unplug();
                  }}});
    steps(std::move(list));
  }
}

}  // namespace
