// The system section's key block texts, its pickers and the system-options switch, against the test host
// posing as the Wii and as a console with an optional key.
#include "launcher/screens/game/system_media_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../model/model_fixture.hpp"
#include "launcher_host/launcher_host.hpp"

namespace {

using launcher_system_media::PickText;
using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;
using Filters = std::vector<std::string>;

// The launcher's own translation: every text as it stands.
const char* same(const char* text) { return text; }

TEST(SystemMediaText, TheWiiKeyBlockBeforeAndAfterAKey) {
  LauncherTestHost host("wii");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  ASSERT_TRUE(launcher_system_media::key_block_shown(*m.get()));
  EXPECT_STREQ(launcher_system_media::key_heading(*m.get()), "Wii common key");
  EXPECT_STREQ(launcher_system_media::key_button(*m.get()), "Select key file...");
  EXPECT_EQ(launcher_system_media::key_file_text(*m.get()), "Not selected");
  std::strcpy(host.media_key_path, "/keys/wii\\common.bin");
#ifdef _WIN32
  // Either slash separates there, a drive's path as well.
  EXPECT_EQ(launcher_system_media::key_file_text(*m.get()), "common.bin");
  std::strcpy(host.media_key_path, "C:\\keys\\wii.bin");
  EXPECT_EQ(launcher_system_media::key_file_text(*m.get()), "wii.bin");
#else
  EXPECT_EQ(launcher_system_media::key_file_text(*m.get()), "wii\\common.bin");
#endif

  const PickText key = launcher_system_media::key_picker(*m.get());
  EXPECT_EQ(key.mode, launcher_system_media::kOpenFile);
  EXPECT_EQ(key.title, "Wii common key");
  EXPECT_EQ(key.filter_label, "Wii common key (*.bin; *.key; *.txt)");
  EXPECT_EQ(key.filters.size(), 3u);

  // A list of null entries falls back to "*.bin"; a missing label to the keys backup's.
  const char* const nulls[] = {nullptr, nullptr};
  m->media_key_filters = nulls;
  m->media_key_filter_count = 2;
  m->media_key_filter_text = nullptr;
  EXPECT_EQ(launcher_system_media::key_picker(*m.get()).filters, Filters{"*.bin"});
  EXPECT_EQ(launcher_system_media::key_picker(*m.get()).filter_label, "Console keys backup (keys.bin)");

  // Without a buffer, or with no room in it, there is no block.
  m->media_key_path_size = 0;
  EXPECT_FALSE(launcher_system_media::key_block_shown(*m.get()));
}

// A refused file's action, written under the refusal: the sentence whole without a path; with one, the
// sentences after the first, else the sentence with the refused file's name for its path. A key file the
// host refuses is named so from the path the person chose, and an accepted one leaves no action.
TEST(SystemMediaText, ARefusalSaysWhatToDoWithoutThePath) {
  const struct {
    const char* error;
    const char* refused;
    std::string action;
  } cases[] = {
      {"", "/keys/k.bin", ""},
      {"The WAD does not open with this common key. Choose the key that belongs to it.", "/w/a.wad",
       "The WAD does not open with this common key. Choose the key that belongs to it."},
      {"The game WAD /w/a.wad is truncated. Copy the WAD again.", "/w/a.wad", "Copy the WAD again."},
      {"The common key /keys/k.bin is not 32 hexadecimal digits.", "/keys/k.bin",
       "The common key k.bin is not 32 hexadecimal digits."},
      // A ". " inside the refused file's path is not the end of a sentence.
      {"C:\\Users\\J. Smith\\demo.wad is damaged. Copy it again from where it came.", "C:\\Users\\J. Smith\\demo.wad",
       "Copy it again from where it came."},
      {"The game WAD /home/J. Smith/a.wad is truncated.", "/home/J. Smith/a.wad", "The game WAD a.wad is truncated."},
      // A path that is not the refused file's stays as it is.
      {"The common key cannot be stored in /home/u/.sablon: the folder is missing or a link.", "/keys/k.bin",
       "The common key cannot be stored in /home/u/.sablon: the folder is missing or a link."},
  };
  for (const auto& c : cases) EXPECT_EQ(launcher_system_media::refusal_action(c.error, c.refused), c.action) << c.error;

  LauncherTestHost host("wii");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  m->media_key_set = [](const char* path, char* error, int size, void*) {
    if (std::strstr(path, "good") != nullptr) return 1;
    std::snprintf(error, static_cast<std::size_t>(size), "The common key %s holds 5 bytes, not 16.", path);
    return 0;
  };
  EXPECT_FALSE(launcher_model_set_system_media_key_path(m.get(), "/keys/short.bin"));
  EXPECT_EQ(launcher_system_media::key_refusal_action(*m.get(), same),
            "The common key short.bin holds 5 bytes, not 16.");
  EXPECT_TRUE(launcher_model_set_system_media_key_path(m.get(), "/keys/good.bin"));
  EXPECT_EQ(launcher_system_media::key_refusal_action(*m.get(), same), "");
}

// The host's optimisation builds the game again: dim without it, it says so in the media's own name.
TEST(SystemMediaText, TheOptimisationWaitsForTheGame) {
  LauncherTestHost host("wii");
  host.config.media_name = "Game WAD";
  ModelHolder m;
  m.init(&host.settings, &host.config);
  m->rom_loaded = false;
  EXPECT_EQ(launcher_system_media::optimize_blocked(*m.get(), same), "Import the game WAD first.");
  m->rom_loaded = true;
  std::snprintf(m->rom_path, sizeof m->rom_path, "%s", "/user/demo.wad");
  EXPECT_EQ(launcher_system_media::optimize_blocked(*m.get(), same), "");
}

// The required key's state: wanted, ready, and, after a preparation that the key did not open, that fact in
// the media's own name with the refusal's own reason as its help, whatever error a later job left.
TEST(SystemMediaText, TheKeysStateSaysWhenItDoesNotOpenTheChosenMedia) {
  LauncherTestHost host("wii");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  constexpr const char* kRefusal = "The WAD does not open with this common key. Choose the key that belongs to it.";
  struct Case {
    bool present, refused;
    const char* media_name;
    const char* refusal;
    std::string word;
    bool ready;
    std::string help;
  };
  const Case cases[] = {
      {false, false, "Game WAD", "", "Required", false, ""},
      {false, true, "Game WAD", "", "Required", false, ""},
      {true, false, "Game WAD", "", "Ready", true, ""},
      {true, true, "Game WAD", kRefusal, "Does not open the chosen game WAD", false, kRefusal},
      {true, true, "ROM", "", "Does not open the chosen ROM", false, "Choose the key that belongs to it."},
      {true, true, nullptr, "", "Does not open the chosen game", false, "Choose the key that belongs to it."},
  };
  // The last error is another job's: the key's row never reads it as the refusal's reason.
  std::snprintf(m->error_text, sizeof m->error_text, "The training run stopped.");
  for (const Case& c : cases) {
    m->media_key_present = c.present;
    m->media_key_refused = c.refused;
    m->media_name = c.media_name;
    std::snprintf(m->failed_disc_error, sizeof m->failed_disc_error, "%s", c.refusal);
    const auto state = launcher_system_media::key_state(*m.get());
    EXPECT_EQ(state.word, c.word) << c.present << c.refused;
    EXPECT_EQ(state.ready, c.ready) << c.word;
    EXPECT_EQ(state.help, c.help) << c.word;
  }
}

// The import a key change began is told beside the key while it runs, once it has ended well, and once it
// has failed, from its own outcome: a later job running or failing is not the key's import. A refusal the
// key's state already says is not said again.
TEST(SystemMediaText, TheKeyTellsOfTheImportItBegan) {
  LauncherTestHost host("wii");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  using launcher_system_media::KeyImport;
  using Outcome = LauncherKeyImport;
  struct Case {
    const char* started;
    Outcome outcome;
    bool refused;  // the key's state says that the key does not open the file
    bool later_busy;
    const char* later_error;  // a later job's, or a command's
    KeyImport::State state;
    std::string line, reason;
  };
  const Case cases[] = {
      {"", Outcome::kNone, false, false, "", KeyImport::None, "", ""},
      {"", Outcome::kNone, false, false, "The WAD is truncated.", KeyImport::None, "", ""},
      {"/games/demo.wad", Outcome::kNone, false, true, "", KeyImport::None, "", ""},
      {"/games/demo.wad", Outcome::kRunning, false, true, "", KeyImport::Running, "Importing demo.wad with this key...",
       ""},
      {"/games/demo.wad", Outcome::kDone, false, false, "", KeyImport::Done, "demo.wad was imported with this key.",
       ""},
      {"/games/demo.wad", Outcome::kDone, false, true, "", KeyImport::Done, "demo.wad was imported with this key.", ""},
      {"/games/demo.wad", Outcome::kDone, false, false, "The training run stopped.", KeyImport::Done,
       "demo.wad was imported with this key.", ""},
      {"/games/demo.wad", Outcome::kFailed, false, false, "", KeyImport::Failed,
       "demo.wad was not imported:", "The WAD is truncated."},
      {"/games/demo.wad", Outcome::kFailed, false, false, "The training run stopped.", KeyImport::Failed,
       "demo.wad was not imported:", "The WAD is truncated."},
      {"/games/demo.wad", Outcome::kFailed, true, false, "", KeyImport::Failed, "demo.wad was not imported.", ""},
  };
  m->media_key_present = true;
  for (const Case& c : cases) {
    std::snprintf(m->key_started_path, sizeof m->key_started_path, "%s", c.started);
    m->key_import = c.outcome;
    m->media_key_refused = c.refused;
    std::snprintf(m->failed_disc_error, sizeof m->failed_disc_error, "%s",
                  c.outcome == Outcome::kFailed ? "The WAD is truncated." : "");
    m->job_busy = c.later_busy;
    std::snprintf(m->error_text, sizeof m->error_text, "%s", c.later_error);
    const KeyImport told = launcher_system_media::key_import(*m.get());
    EXPECT_EQ(told.state, c.state) << c.line << " / " << c.later_error;
    EXPECT_EQ(told.line, c.line) << c.later_error;
    EXPECT_EQ(told.reason, c.reason) << c.line;
  }
  m->job_busy = false;
}

TEST(SystemMediaText, AnOptionalKeyHasItsOwnWords) {
  LauncherTestHost host("psx");
  host.config.media_key_title = nullptr;
  host.config.media_key_help = nullptr;
  ModelHolder m;
  m.init(&host.settings, &host.config);
  EXPECT_STREQ(launcher_system_media::key_heading(*m.get()), "Console keys (optional)");
  EXPECT_STREQ(launcher_system_media::key_button(*m.get()), "Select keys backup...");
  EXPECT_EQ(launcher_system_media::key_picker(*m.get()).title, "Console keys");
  EXPECT_NE(std::string(launcher_system_media::key_help(*m.get())).find("keys.bin"), std::string::npos);
}

TEST(SystemMediaText, TheFourSystemMediaPickers) {
  LauncherTestHost host("wii");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  const std::string backup = "Original BootMii NAND backup (nand.bin)";
  struct Row {
    bool folder, system_backup;
    int mode;
    const char* title;
    Filters filters;
    std::string label;
  };
  const Row rows[] = {
      {false, false, 0, "Select original game WAD", {"*.wad"}, "Original WiiWare game (*.wad)"},
      {false, true, 0, "Select original system NAND backup", {"*.bin"}, backup},
      {true, false, 3, "Select extracted system folder", {}, ""},
      {true, true, 3, "Select extracted system folder", {"*.bin"}, backup},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    const PickText pick = launcher_system_media::media_picker(*m.get(), row.folder, row.system_backup);
    EXPECT_EQ(pick.mode, row.mode);
    EXPECT_EQ(pick.title, row.title);
    EXPECT_EQ(pick.filters, row.filters);
    EXPECT_EQ(pick.filter_label, row.label);
  }
  m->media_key_required = false;
  m->image_filter_text = nullptr;
  EXPECT_EQ(launcher_system_media::media_picker(*m.get(), false, false).title, "Select system NAND backup");
  EXPECT_EQ(launcher_system_media::media_picker(*m.get(), false, false).filter_label, "System backup");
}

TEST(SystemMediaText, TheSystemOptionsSwitchSavesThroughTheHost) {
  LauncherTestHost host("wii");
  host.answer_once("host.set_advanced", 0);
  host.answer_once("host.set_advanced", 1);
  ModelHolder m;
  m.init(&host.settings, &host.config);
  launcher_system_media::set_system_options(m.get(), true);
  EXPECT_TRUE(m->advanced_save_failed);
  launcher_system_media::set_system_options(m.get(), false);
  EXPECT_FALSE(m->advanced_save_failed);
  const auto calls = host.calls("host.set_advanced");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"1"});
  EXPECT_EQ(calls[1].args, std::vector<std::string>{"0"});
  EXPECT_EQ(host.advanced_flag, 0);  // the host keeps its own value

  m->set_advanced = nullptr;
  launcher_system_media::set_system_options(m.get(), true);
  EXPECT_EQ(host.advanced_flag, 1);
}

}  // namespace
