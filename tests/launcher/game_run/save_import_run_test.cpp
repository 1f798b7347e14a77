// A host's native save import in the launcher run as a person goes through it: the save chosen in the
// built-in browser, the check's progress view, the question which of the file's saves to import, and
// the import of the chosen one, all in one window, read back from the drawn text and the host's record
// of calls.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/api/settings.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/run/run.hpp"
#include "launcher_host/image_sources.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/builtin_browser.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "support/display_tools.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::HostCall;
using sablon::testing::LauncherTestHost;
using sablon::testing::ScreenItem;
using sablon::testing::TemporaryFolder;

class SaveImportRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override {
    home_.emplace("HOME", folder.path().string());
    for (const char* name : {"game.gba", "progress.sav", "notes.txt"}) std::ofstream(folder.file(name)) << name;
    settings_path = folder.file("config.ini");
    host.config.settings_path = settings_path.c_str();
    // A host that chooses game images and imports saves into its own format: no imported game files,
    // no first-run setup, no mods to prepare and no lobby.
    host.config.media_label = nullptr;
    host.config.cap_setup = 0;
    host.config.mod_provider = nullptr;
    host.config.netplay = nullptr;
    host.settings.fullscreen = 0;
    host.settings.window_scale = 2;
    sablon::testing::add_base_and_expansion(host, folder.file("game.gba"));
    host.add_record("save_import.get", sablon::testing::save_offer());
  }
  void TearDown() override { home_.reset(); }

  void click(const char* label) {
    const ScreenItem* item = items.find(label);
    ASSERT_NE(item, nullptr) << label;
    click_item(*item);
  }
  // The item is there and stands where it stood on the frame before, so that a click lands on it: a
  // dialog centres itself over its first frames and the wheel moves the page.
  bool settled(const std::string& label) {
    const ScreenItem* item = items.find(label);
    ScreenItem& before = last_seen_[label];
    const bool still = item != nullptr && before.id == item->id && before.x0 == item->x0 && before.y0 == item->y0 &&
                       before.x1 == item->x1 && before.y1 == item->y1;
    before = item != nullptr ? *item : ScreenItem{};
    return still;
  }
  void wheel_down_over(const char* label) {
    const ScreenItem* item = items.find(label);
    ASSERT_NE(item, nullptr) << label;
    EXPECT_EQ(
        sablon::testing::display_command("xdotool mousemove --window " + std::to_string(window) + " " +
                                         std::to_string(static_cast<int>(item->centre_x())) + " " +
                                         std::to_string(static_cast<int>(item->centre_y())) + " click --repeat 5 5"),
        0);
  }
  // Runs each step once its condition holds on a frame, then closes the window.
  void steps(std::vector<std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>> list) {
    std::size_t state = 0;
    int since = 0;
    through_jobs = true;
    step = [&, list](LauncherModel* m) {
      if (frames == 1) items.record_text();
      // A run that stalls still ends: the window waits for its save job, so nothing stays held.
      if (frames >= limit - 60) {
        host.release("save_import.preview");
        host.release("save_import.import");
      }
      ++since;
      if (state < list.size()) {
        if (list[state].first(m)) {
          list[state].second(m);
          ++state;
          since = 0;
        }
      } else if (since % 60 == 1) {
        close_window();
      }
    };
    EXPECT_EQ(run_window("Save import", &host.settings, host.config), kRunQuit);
    EXPECT_EQ(state, list.size()) << "stopped at step " << state << "; the last frame read:\n" << items.text();
  }

  sablon::testing::BuiltinBrowserOnly browser_only_;
  TemporaryFolder folder{"save-import-run"};
  LauncherTestHost host{"gba"};
  std::string settings_path;
  std::optional<sablon::testing::ScopedEnvironment> home_;
  std::map<std::string, ScreenItem> last_seen_;
};

TEST_F(SaveImportRun, TheCheckAsksWhichSaveAndTheImportTakesTheChosenOne) {
  // The file holds two saves; the host finds them in its check.
  static constexpr TrelkLauncherCSaveImportFile kFiles[] = {
      {3, 1, "Slot A", "Chapter 2, 1 h 05 min"},
      {7, 1, "Slot B", "Chapter 5, 9 h 40 min"},
  };
  const std::string save = folder.file("progress.sav");
  TrelkLauncherCSaveImport checked = sablon::testing::save_offer(save, 2);
  checked.file_count = 2;
  checked.files = kFiles;
  host.answer("save_import.preview", 1);
  host.answer("save_import.import", 1);
  host.hold("save_import.preview");
  host.hold("save_import.import");
  steps({
      // The save's block lies below the fold of the dashboard's column: the wheel brings it up.
      {[&](LauncherModel*) { return items.find("Browse For ROM") != nullptr; },
       [&](LauncherModel*) { wheel_down_over("Browse For ROM"); }},
      {[&](LauncherModel*) { return settled("Choose Save"); }, [&](LauncherModel*) { click("Choose Save"); }},
      // The built-in browser opens in the user's folder and lists only the candidate's saves.
      {[&](LauncherModel*) { return settled("progress.sav##row"); },
       [&](LauncherModel*) {
         EXPECT_EQ(items.find("notes.txt##row"), nullptr);
         EXPECT_EQ(items.find("game.gba##row"), nullptr);
         click("progress.sav##row");
       }},
      {[&](LauncherModel*) { return settled("Use selected file"); },
       [&](LauncherModel*) { click("Use selected file"); }},
      // The check runs on its own thread, held inside the host, with its view over the page.
      {[&](LauncherModel*) { return items.shows_text("Checking your save..."); },
       [&](LauncherModel*) {
         EXPECT_EQ(items.find("Choose Save"), nullptr) << "the view takes the page's place";
         host.clear_records("save_import.get");
         host.add_record("save_import.get", checked);
         host.release("save_import.preview");
       }},
      // The check done, the dialog asks which of the file's saves to import; nothing is chosen yet.
      {[&](LauncherModel*) { return items.shows_text("Import save?") && settled("Slot B##save1"); },
       [&](LauncherModel* m) {
         EXPECT_TRUE(items.shows_text("Choose a saved file for Base game."));
         EXPECT_TRUE(items.shows_text("Chapter 5, 9 h 40 min"));
         EXPECT_EQ(m->save_import_file, 0);
         click("Slot B##save1");
       }},
      {[&](LauncherModel* m) {
         return m->save_import_file == 7 && items.shows_text("Use this save for Base game?") && settled("Import Save");
       },
       [&](LauncherModel*) { click("Import Save"); }},
      {[&](LauncherModel*) { return items.shows_text("Importing your save..."); },
       [&](LauncherModel*) {
         // The host now holds the save in its own format.
         TrelkLauncherCSaveImport imported = checked;
         imported.state = 3;
         host.clear_records("save_import.get");
         host.add_record("save_import.get", imported);
         host.release("save_import.import");
       }},
      // Back on the page once the import is done, with nothing left to report.
      {[&](LauncherModel* m) {
         return host.count("save_import.import") == 1 && items.find("Choose Save") != nullptr &&
                m->save_import_request == 0 && !m->save_import_confirm_open;
       },
       [&](LauncherModel* m) {
         EXPECT_STREQ(m->save_import_status, "");
         EXPECT_FALSE(items.shows_text("Import save?"));
       }},
  });
  const std::vector<HostCall> checks = host.calls("save_import.preview");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].args, (std::vector<std::string>{"ptr", "0", save}));
  const std::vector<HostCall> imports = host.calls("save_import.import");
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].args, (std::vector<std::string>{"ptr", "0", "7"})) << "source 0, the save chosen";
}

// A check the host refuses ends on the page with the host's sentence under the save, or the general one
// when the host has none to give; no question follows.
TEST_F(SaveImportRun, ARefusedCheckShowsTheHostsSentenceOrTheGeneralOne) {
  for (const auto& [host_text, shown] : std::vector<std::pair<std::string, std::string>>{
           {"This file holds no saves of this game.", "This file holds no saves of this game."},
           {"", "The save operation failed."},
       }) {
    SCOPED_TRACE(shown);
    host.clear_calls();
    host.answer("save_import.preview", 0);
    host.answer_text("save_import.last_error", host_text);
    last_seen_.clear();
    steps({
        {[&](LauncherModel*) { return items.find("Browse For ROM") != nullptr; },
         [&](LauncherModel*) { wheel_down_over("Browse For ROM"); }},
        {[&](LauncherModel*) { return settled("Choose Save"); }, [&](LauncherModel*) { click("Choose Save"); }},
        {[&](LauncherModel*) { return settled("progress.sav##row"); },
         [&](LauncherModel*) { click("progress.sav##row"); }},
        {[&](LauncherModel*) { return settled("Use selected file"); },
         [&](LauncherModel*) { click("Use selected file"); }},
        {[&](LauncherModel* m) {
           return host.count("save_import.preview") == 1 && m->save_import_request == 0 && items.shows_text(shown);
         },
         [&](LauncherModel* m) {
           EXPECT_STREQ(m->save_import_status, shown.c_str());
           EXPECT_FALSE(m->save_import_confirm_open);
           EXPECT_FALSE(items.shows_text("Import save?"));
         }},
    });
    EXPECT_EQ(host.count("save_import.import"), 0u);
  }
}

}  // namespace
