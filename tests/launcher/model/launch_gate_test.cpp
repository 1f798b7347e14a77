// The launch gate and restoring the host's defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::bare_wii_host;
using sablon::testing::ModelHolder;
using sablon::testing::TemporaryFolder;

// Restoring replaces the working settings with the host's defaults, with two exceptions. The
// replay choice stays the player's own: the defaults leave it at 0 and it is still 1 afterwards.
// The rewind and run-ahead numbers are brought to values the launcher accepts, while volume 33 is
// taken over as it is.
TEST(LauncherRestoreDefaults, KeepsTheReplayChoiceAndNormalisesRewind) {
  LauncherSettings defaults{};
  defaults.rewind_interval = 30;
  defaults.rewind_depth = 75;
  defaults.run_ahead = 9;
  defaults.volume = 33;
  TrelkLauncherCConfig host = bare_wii_host();
  host.settings_defaults = &defaults;
  host.cap_record_replay = 1;
  LauncherSettings s{};
  s.record_replay = 1;
  ModelHolder m;
  m.init(&s, &host);
  // The request only opens the confirmation; the restore itself closes it again.
  launcher_model_request_restore_defaults(m.get());
  EXPECT_TRUE(m->restore_defaults_confirm);
  launcher_model_restore_defaults(m.get());
  EXPECT_FALSE(m->restore_defaults_confirm);
  EXPECT_EQ(m->settings.volume, 33);
  EXPECT_EQ(m->settings.record_replay, 1);
  // An interval of 30 passes unchanged, a depth of 75 comes back as 50 and a run-ahead of 9 as 4.
  EXPECT_EQ(m->settings.rewind_interval, 30);
  EXPECT_EQ(m->settings.rewind_depth, 50);
  EXPECT_EQ(m->settings.run_ahead, 4);
  // The host holds a pointer to these defaults, so the edit reaches the next restore: an interval
  // of 2 becomes 15. This restore runs without a request before it, so the confirmation is not a
  // precondition.
  defaults.rewind_interval = 2;
  m.init(&s, &host);
  launcher_model_restore_defaults(m.get());
  EXPECT_EQ(m->settings.rewind_interval, 15);
  // With no defaults to return to, the request must not open a confirmation.
  host.settings_defaults = nullptr;
  m.init(&s, &host);
  launcher_model_request_restore_defaults(m.get());
  EXPECT_FALSE(m->restore_defaults_confirm);
  EXPECT_FALSE(launcher_model_can_restore_defaults(m.get()));
}

// Play is open under the player's own BIOS, then the restore swaps in the path from the defaults.
// The BIOS status has to be judged again at that moment; a result kept from the old path would
// leave the gate open for a file that is not there.
TEST(LauncherRestoreDefaults, TheGateJudgesTheBiosTheDefaultsName) {
  // A BIOS host without callbacks: a file that exists is usable, a missing one is not.
  TemporaryFolder folder("restore-bios");
  const std::string image = folder.file("game.img");
  std::ofstream(image) << "game";
  const std::string bios = folder.file("bios.bin");
  std::ofstream(bios) << "bios";
  LauncherSettings defaults{};
  // This path is only named, and no file is ever written there.
  std::strcpy(defaults.bios_path, folder.file("missing-bios.bin").c_str());
  TrelkLauncherCConfig host = bare_wii_host();
  host.bios_applies = 1;
  host.settings_defaults = &defaults;
  LauncherSettings s{};
  std::strcpy(s.bios_path, bios.c_str());
  ModelHolder m;
  m.init(&s, &host, image.c_str());
  EXPECT_TRUE(launcher_model_can_launch(m.get()));
  launcher_model_restore_defaults(m.get());
  EXPECT_FALSE(m->bios_usable);
  EXPECT_STREQ(m->bios_status, "BIOS file not found.");
  EXPECT_FALSE(launcher_model_can_launch(m.get()));
}

TEST(LauncherBiosStatus, AFolderIsNoBiosFileAndNoDisc) {
  // Without host callbacks a BIOS counts when it opens for reading; a folder opens on this system but is
  // no file, and must not let Play through. The same holds for a disc image and a selection file.
  TemporaryFolder folder("bios-folder");
  const std::string image = folder.file("game.img");
  std::ofstream(image) << "game";
  const std::string not_a_file = folder.file("bios");
  std::filesystem::create_directory(not_a_file);
  TrelkLauncherCConfig host = bare_wii_host();
  host.bios_applies = 1;
  LauncherSettings s{};
  std::strcpy(s.bios_path, not_a_file.c_str());
  ModelHolder m;
  m.init(&s, &host, image.c_str());
  EXPECT_FALSE(m->bios_usable);
  EXPECT_STREQ(m->bios_status, "BIOS file not found.");
  EXPECT_FALSE(launcher_model_can_launch(m.get()));

  // Both entries name something that exists on disk, so existence alone would count two discs as
  // ready. The calls below take the index in this array, not the disc number: index 1 is Disc 2,
  // the folder.
  const TrelkLauncherCDiscEntry discs[2] = {{1, "Disc 1", image.c_str()}, {2, "Disc 2", not_a_file.c_str()}};
  TrelkLauncherCConfig disc_host = bare_wii_host();
  disc_host.console_name = "PLAYSTATION";
  disc_host.disc_set = discs;
  disc_host.disc_set_count = 2;
  m.init(nullptr, &disc_host, image.c_str());
  EXPECT_TRUE(launcher_model_disc_ready(m.get(), 0));
  EXPECT_FALSE(launcher_model_disc_ready(m.get(), 1));
  EXPECT_EQ(launcher_model_discs_ready_count(m.get()), 1);
}

TEST(LauncherBiosStatus, AskTheHostAboutOpenBiosAndTheChosenFile) {
  sablon::testing::LauncherTestHost host("psx");
  host.config.bios_hook = nullptr;
  // Queued before init, because init already asks the host; a refusal without a record gives the
  // generic failure text.
  host.answer_once("host.bios_check", 0);
  ModelHolder m;
  LauncherSettings s{};
  m.init(&s, &host.config);
  EXPECT_STREQ(m->bios_status, "BIOS verification failed.");
  EXPECT_FALSE(m->bios_usable);
  LauncherBiosCheck usable{};
  usable.usable = 1;
  std::strcpy(usable.text, "SCPH-1001 (USA)");
  host.add_record("host.bios_check", usable);
  std::strcpy(m->settings.bios_path, "/bios/scph1001.bin");
  launcher_model_refresh_bios_status(m.get());
  EXPECT_TRUE(m->bios_usable);
  EXPECT_STREQ(m->bios_status, "SCPH-1001 (USA)");
  const auto calls = host.calls("host.bios_check");
  // Counted from the end, since the calls made during init come first in the list. The refresh
  // adds the last two: the empty path, then the chosen file.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 2].args[0], "");  // OpenBIOS first
  EXPECT_EQ(calls.back().args[0], "/bios/scph1001.bin");
}

TEST(LauncherLaunchGate, TheSystemMediaKeyAndJobsHoldPlayBack) {
  TemporaryFolder folder("gate");
  const std::string image = folder.file("game.wad");
  std::ofstream(image) << "wad";
  TrelkLauncherCConfig host = bare_wii_host();
  host.media_key_required = 1;
  ModelHolder m;
  m.init(nullptr, &host, image.c_str());
  EXPECT_FALSE(launcher_model_can_launch(m.get()));
  // The gate reads the model's fields on each call, so setting one directly is enough to open or
  // close it.
  m->media_key_present = true;
  EXPECT_TRUE(launcher_model_can_launch(m.get()));
  m->job_busy = true;
  EXPECT_FALSE(launcher_model_can_launch(m.get()));
  m->job_busy = false;
  // The key is present and no job runs here, so the cleared image alone closes the gate.
  launcher_model_set_rom(m.get(), nullptr);
  EXPECT_FALSE(launcher_model_can_launch(m.get()));
  EXPECT_FALSE(launcher_model_can_launch(nullptr));
}

}  // namespace
