// The mod preparation job in the launcher run, against a provider that prepares in stages on the job's
// thread: the progress window and its Cancel, a window closed while the job runs, and Play falling due
// while a background preparation runs, whose end commits and launches, or refuses when the chosen
// media changed meanwhile. After each run the job's thread is gone.
#include <filesystem>
#include <string>

#include "../settings_window/settings_window.hpp"
#include "launcher/api/view.hpp"
#include "launcher/screens/settings/mod_jobs.hpp"
#include "launcher_host/staged_mods.hpp"

namespace {

using sablon::testing::configparser_out;
using sablon::testing::SettingsWindow;
using sablon::testing::StagedMods;

class StagedPreparation : public SettingsWindow {
 protected:
  void SetUp() override {
    SettingsWindow::SetUp();
    mods.commit_path = folder.file("staged-commit.ini");
    items.record_text();
  }
  static bool preparing() { return s_launch_commit != nullptr && s_launch_commit->active; }
  // The thread that last prepared still runs.
  bool worker_left() const { return mods.worker != 0 && sablon::testing::thread_still_runs(mods.worker.load()); }
  int run_staged() {
    table = mods.table();
    const int result = run(&table, game.c_str());
    EXPECT_FALSE(worker_left()) << "the job's thread outlived the window run";
    EXPECT_EQ(s_launch_commit, nullptr);
    return result;
  }

  StagedMods mods;
  TrelkLauncherCModProvider table{};
  std::string game = game_file();
};

// The chosen game's mods are prepared as soon as the window opens: the job's window replaces the page,
// shows the provider's progress text, and its Cancel stops the provider and lands on Mods.
TEST_F(StagedPreparation, TheProgressWindowsCancelStopsTheProviderAndLandsOnMods) {
  bool shown = false;
  follow({{[&](const LauncherModel*) {
             shown = items.shows_text("Preparing your game...") && items.shows_text("Patching main.dol") &&
                     items.shows_text("Please wait for this operation to finish.");
             return preparing() && mods.waiting && shows("Cancel") && shown;
           },
           [&] { click("Cancel"); }},
          {[&](const LauncherModel*) {
             return preparing() && s_launch_commit->cancel_requested.load() &&
                    items.shows_text("Canceling preparation...") && !shows("Cancel");
           },
           [&] { mods.release(); }},
          {[&](const LauncherModel* m) {
             return !preparing() && m->view == kViewMods && std::string(m->mod_note) == "Preparation canceled." &&
                    shows("##play");
           },
           [] {}}},
         true);
  EXPECT_EQ(run_staged(), kRunQuit);
  EXPECT_EQ(reached, 3u) << "stopped at step " << reached;
  EXPECT_TRUE(shown);
  EXPECT_EQ(mods.prepares.load(), 1) << "a cancelled preparation is not started again for the same mods";
  EXPECT_EQ(mods.stopped.load(), 1);
  EXPECT_EQ(mods.commits, 0);
}

// Closing the window while the job runs cancels it and says so; the window closes once the provider has
// returned, without a commit or a launch.
TEST_F(StagedPreparation, ClosingMidJobWaitsForTheProviderAndLaunchesNothing) {
  follow({{[&, since = 0](const LauncherModel*) mutable {
             if (!preparing() || !mods.waiting) return false;
             if (since++ % 30 == 0) close_window();
             return items.shows_text("Closing when preparation finishes.") &&
                    items.shows_text("Canceling preparation...") && s_launch_commit->cancel_requested.load();
           },
           [&] { mods.release(); }}},
         false);
  EXPECT_EQ(run_staged(), kRunQuit);
  EXPECT_EQ(reached, 1u);
  EXPECT_EQ(mods.stopped.load(), 1);
  EXPECT_EQ(mods.commits, 0);
}

// Play pressed just as the provider's mods change: the background preparation that starts meanwhile
// becomes Play's. Its end commits the staged mods and launches the game, unless the chosen media is no
// longer what was prepared.
TEST_F(StagedPreparation, PlayFallingDueDuringABackgroundPreparationCommitsWhenItEnds) {
  struct Case {
    int status_after_prepare;
    int result;
    int commits;
    std::string note;
  };
  for (const Case& c :
       {Case{1, kRunLaunch, 1, ""}, Case{0, kRunQuit, 0, "Selected media changed. Choose Play to prepare it again."}}) {
    SCOPED_TRACE(c.note);
    mods.status = 1;  // prepared when the window opens
    mods.status_after_prepare = c.status_after_prepare;
    mods.worker = 0;
    mods.prepares = 0;
    mods.commits = 0;
    std::string note_seen;
    follow({click_when_shown("##play"),
            // The mods change on their own on the frame Play was pressed.
            {[](const LauncherModel* m) { return m->launch_state == kLaunchRequested; },
             [&] {
               mods.status = 0;
               ++mods.revision_now;
             }},
            {[&](const LauncherModel*) { return preparing() && s_launch_commit->commit_when_ready && mods.waiting; },
             [&] { mods.release(); }},
            {[&](const LauncherModel* m) { return !preparing() && m->view == kViewMods && m->mod_note[0] != 0; },
             [&] { note_seen = items.shows_text(c.note) ? c.note : "not shown"; }}},
           true);
    EXPECT_EQ(run_staged(), c.result);
    EXPECT_EQ(mods.commits, c.commits);
    EXPECT_EQ(mods.prepares.load(), 1) << "Play joins the running preparation instead of starting one";
    if (c.commits == 1) {
      EXPECT_EQ(reached, 3u);
      EXPECT_EQ(std::string(out), game);
      EXPECT_EQ(mods.committed_game, game);
      EXPECT_EQ(configparser_out(mods.commit_path, "print(c['mods']['widescreen'])"), "0\n");
    } else {
      EXPECT_EQ(reached, 4u);
      EXPECT_EQ(note_seen, c.note);
    }
  }
}

}  // namespace
