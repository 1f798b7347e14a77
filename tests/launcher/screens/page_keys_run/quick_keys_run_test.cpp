// Keys pressed quickly, in the one frame in which the launcher goes from one state to the next, on the
// launcher run's real window: each acts as it does a few frames later, none is lost.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <tuple>

#include "launcher/screens/widgets/pickers.hpp"
#include "page_run_names.hpp"

namespace {

// What a key did: the page shown, whether the browser is open, and the focused item.
using Outcome = std::tuple<int, bool, std::string>;

// Escape closing the key's browser on Settings, and Escape going back from Settings to the home page: a key
// pressed in the first frame drawn after the change does what it does ten frames on.
TEST_F(PageViewRun, AKeyPressedAsADialogClosesOrAPageChangesActsAsLater) {
  struct Change {
    const char* name;
    bool browser;  // Escape closes the browser; else it goes back from Settings
  };
  const Change kChanges[] = {{"browser closed", true}, {"page changed", false}};
  for (const Change& change : kChanges)
    for (const char* pressed : {"Return", "Tab"}) {
      Outcome outcome[2];
      for (const int wait : {0, 10}) {
        SCOPED_TRACE(std::string(change.name) + ", " + pressed + " after " + std::to_string(wait) + " frames");
        int sent_at = 0, changed_at = 0;
        const auto send = [&] {
          key(pressed);
          wait_for_keys(1);
          sent_at = frames;
        };
        // On the first frame drawn after the change, the key comes in with the next frame; or ten frames on.
        const auto changed = [&, wait](LauncherModel*) {
          changed_at = frames;
          if (wait == 0) send();
        };
        std::vector<Step> list{
            {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
             [&](LauncherModel*) { tabbed_from = 0; }},
            {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
            {[&](LauncherModel* m) { return m->view == kViewSettings && focused() != nullptr; },
             [&](LauncherModel*) { tabbed_from = 0; }},
        };
        if (change.browser)
          list.insert(
              list.end(),
              {{[&](LauncherModel*) { return tab_to("Select key file..."); }, [&](LauncherModel*) { key("Return"); }},
               {[&](LauncherModel*) { return g_picker.open && focus_on("##builtin_picker_selected"); },
                [&](LauncherModel*) { key("Escape"); }},
               {[&](LauncherModel*) { return !g_picker.open; }, changed}});
        else
          list.insert(list.end(),
                      {{[&](LauncherModel*) { return focused() != nullptr; }, [&](LauncherModel*) { key("Escape"); }},
                       {[&](LauncherModel* m) { return m->view == kViewDashboard; }, changed}});
        list.insert(list.end(), {{[&](LauncherModel*) { return sent_at != 0 || frames >= changed_at + wait; },
                                  [&](LauncherModel*) {
                                    if (sent_at == 0) send();
                                  }},
                                 {[&](LauncherModel*) { return frames >= sent_at + 30; },
                                  [&, wait](LauncherModel* m) {
                                    outcome[wait == 0 ? 0 : 1] = {m->view, g_picker.open, focus_label()};
                                    if (g_picker.open) key("Escape");
                                  }},
                                 {[&](LauncherModel*) { return !g_picker.open; }, [](LauncherModel*) {}}});
        steps(std::move(list));
      }
      EXPECT_EQ(outcome[0], outcome[1]) << change.name << ", " << pressed << ": pressed at once, then ten frames on";
    }
}

}  // namespace

namespace {

// A Tab pressed in the frame in which a failed import's end is taken in, which draws nothing (the import's
// window gone, the page not drawn yet), goes on from the import button once the page is back, to the
// failure's help mark beside it, as one pressed on the page's first frame back does.
TEST_F(PageKeysRun, ATabPressedInTheFrameAnImportEndsIsTakenByThePage) {
  prepare = refuse_wad_when_let;
  through_jobs = true;
  g_import_may_end = false;
  g_refused = 0;
  int job_frames = 0, sent_at = 0;
  bool blank = false;
  const std::string wad = folder.file("game.wad");
  steps(at_import_of_refused_wad(wad, [&](LauncherModel* m) { launcher_model_start_prepare_disc(m, wad.c_str()); }),
        {
            // A few frames of the import's window; then the import ends, and the Tab comes in with the frame
            // that takes its end in.
            {[&](LauncherModel* m) { return m->job_busy && ++job_frames >= 5; },
             [&](LauncherModel* m) {
               g_import_may_end = true;
               for (int tries = 0; tries < 5000 && !launcher_model_job_ended(m); ++tries) SDL_Delay(1);
               ASSERT_TRUE(launcher_model_job_ended(m));
               key("Tab");
               wait_for_keys(1);
               sent_at = frames;
             }},
            {[&](LauncherModel*) { return frames == sent_at + 1; },
             [&](LauncherModel* m) {
               blank = !m->job_busy && items.find("Import game WAD") == nullptr;
               EXPECT_TRUE(blank) << "the end was not taken in by the frame the Tab came in, drawing nothing";
             }},
            {[&](LauncherModel*) { return frames >= sent_at + 15; },
             [&](LauncherModel*) {
               EXPECT_EQ(focus_label(),
                         "(?)##The WAD does not open with this common key. Choose the key that belongs to it.");
             }},
        });
}

}  // namespace
