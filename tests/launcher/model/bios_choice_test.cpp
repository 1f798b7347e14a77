// Choosing a BIOS, its confirmation and the regeneration that follows, and the setup's gates.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"
#include "support/linux_tools.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;

// Makes a zeroed record and sets only the named fields, so a test states just what matters to it.
// The text goes in with strcpy, so it must fit the record's own buffer.
LauncherBiosCheck check(int usable, int needs_prepare, const char* text = "") {
  LauncherBiosCheck c{};
  c.usable = usable;
  c.needs_prepare = needs_prepare;
  std::strcpy(c.text, text);
  return c;
}

// The host is declared before the model because init hands the model pointers to the host's
// settings and config. Members are destroyed in reverse order, so the model goes first while those
// are still alive.
struct BiosFixture {
  LauncherTestHost host{"psx"};
  ModelHolder m;
  explicit BiosFixture(bool setup) {
    host.config.bios_hook = nullptr;
    host.config.cap_setup = setup;
    host.config.host_persists_selection = 1;
    host.answer("host.bios_check", 1);
    // The old path has to be in the settings before init, as it is the choice that the tests
    // expect to see kept or put back.
    std::strcpy(host.settings.bios_path, "/bios/old.bin");
    m.init(&host.settings, &host.config);
    // Calls recorded up to the end of init are dropped, so the counts in the tests cover only what
    // the tests do themselves.
    host.clear_calls();
  }
};

TEST(LauncherBiosChoice, TheSameBiosInOtherLettersChangesNothing) {
  SABLON_SKIP_ON_WINDOWS(
      "names its files from the root without a drive, which Windows takes as relative to the current drive");
  BiosFixture f(false);
  // The path differs from the stored one in letter case alone. No check reaches the host, so the
  // comparison comes before the host is asked.
  launcher_model_request_bios_path(f.m.get(), "/BIOS/OLD.BIN");
  EXPECT_EQ(f.host.count("host.bios_check"), 0u);
  EXPECT_STREQ(f.m->settings.bios_path, "/bios/old.bin");
}

TEST(LauncherBiosChoice, WithoutSetupAConfirmedBiosThatNeedsPreparingIsPutBack) {
  SABLON_SKIP_ON_WINDOWS(
      "names its files from the root without a drive, which Windows takes as relative to the current drive");
  BiosFixture f(false);
  // Not usable as it is, but preparing would help: this pair of flags opens the confirmation
  // instead of refusing the file.
  f.host.add_record("host.bios_check", check(0, 1));
  launcher_model_request_bios_path(f.m.get(), "/bios/new.bin");
  EXPECT_TRUE(f.m->bios_confirm_open);
  EXPECT_STREQ(f.m->bios_status,
               "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use "
               "OpenBIOS).");
  EXPECT_STREQ(f.m->settings.bios_path, "/bios/old.bin");
  // Forgets the check made by the request, so that index 1 below counts from the accept alone.
  f.host.clear_calls();
  launcher_model_bios_confirm_accept(f.m.get());
  EXPECT_STREQ(f.m->settings.bios_path, "/bios/old.bin");
  EXPECT_FALSE(f.m->bios_restore_pending);
  const auto calls = f.host.calls("host.bios_check");
  // An ASSERT, because the next line indexes the second call and must not run on a shorter list.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[1].args[0], "/bios/new.bin");  // checked once, after OpenBIOS
}

TEST(LauncherBiosChoice, InsideTheSetupTheChoiceIsKeptUntilItsPreparationFails) {
  SABLON_SKIP_ON_WINDOWS(
      "names its files from the root without a drive, which Windows takes as relative to the current drive");
  BiosFixture f(true);
  // With the setup open, the same answer as in the test above stores the new path at once and
  // remembers the old one, instead of opening a confirmation first.
  f.m->setup_open = true;
  f.host.add_record("host.bios_check", check(0, 1));
  launcher_model_request_bios_path(f.m.get(), "/bios/new.bin");
  EXPECT_STREQ(f.m->settings.bios_path, "/bios/new.bin");
  EXPECT_TRUE(f.m->bios_restore_pending);
  EXPECT_STREQ(f.m->bios_previous_path, "/bios/old.bin");
  // A refused file changes nothing.
  f.host.clear_records("host.bios_check");
  // Neither usable nor helped by preparing, unlike check(0, 1) above, so the file is refused.
  f.host.add_record("host.bios_check", check(0, 0));
  launcher_model_request_bios_path(f.m.get(), "/bios/junk.bin");
  EXPECT_TRUE(f.m->bios_choice_refused);
  EXPECT_STREQ(f.m->bios_status, "That file is not a usable BIOS.");
  // The refused file leaves the pending choice in place: the path is still new.bin and does not
  // fall back to old.bin.
  EXPECT_STREQ(f.m->settings.bios_path, "/bios/new.bin");
  // The media preparation that would add it fails: the old BIOS comes back.
  f.host.answer("host.disc_prepare_progress", 0);
  std::strcpy(f.m->rom_path, "/games/game.cue");
  f.m->rom_loaded = true;
  launcher_model_start_prepare_disc(f.m.get(), "/games/game.cue");
  ASSERT_TRUE(f.m->job_busy);
  // Polling carries the job's result back into the model, and yielding gives other threads a
  // chance to run between polls. The loop relies on job_busy clearing at some point.
  while (f.m->job_busy) {
    launcher_model_poll_prepare_disc(f.m.get());
    std::this_thread::yield();
  }
  // The restored path is the one held in bios_previous_path, and the pending flag drops with it,
  // so a later failure has nothing more to put back.
  EXPECT_STREQ(f.m->settings.bios_path, "/bios/old.bin");
  EXPECT_FALSE(f.m->bios_restore_pending);
}

TEST(LauncherSetup, ASetOfDiscsMustAllBeFoundBeforeRegeneratingOrFinishing) {
  BiosFixture f(true);
  f.m->bios_needs_prepare = true;
  f.m->config_player = 0;
  // The image lies in a folder that is not expected to exist, so the discs of the set cannot be
  // found, although the fields set around it describe a loaded and accepted disc 1.
  std::strcpy(f.m->rom_path, "/missing/game (Disc 1).cue");
  f.m->rom_loaded = true;
  std::strcpy(f.m->rom_size_text, "600.00 MB (4800 Mbit)");
  f.m->disc_verdict = 1;
  f.host.config.bios_prepare = nullptr;
  // The model has a bios_prepare field of its own, so it is cleared here as well as in the config.
  f.m->bios_prepare = nullptr;
  ASSERT_EQ(launcher_model_disc_count(f.m.get()), 3);
  EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(f.m.get()), "Locate every disc of the set first");
  EXPECT_FALSE(launcher_model_can_start_bios_regen(f.m.get()));
  EXPECT_FALSE(launcher_model_can_finish_setup(f.m.get()));
  // A null model is accepted and gives the general title.
  EXPECT_STREQ(launcher_model_bios_prepare_title(nullptr), "Prepare this BIOS");
}

}  // namespace
