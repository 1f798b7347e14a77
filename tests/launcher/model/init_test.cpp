// Building the record: profile choice, player count, the settings rules, the user folder and the
// first-run setup decisions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"
#include "platform/path_text.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::bare_wii_host;
using sablon::testing::launcher_consoles;
using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;
using sablon::testing::TemporaryFolder;

TEST(LauncherInit, TheWiiHostGetsItsProfileOnePlayerAndTheDefaultKeyTexts) {
  ModelHolder m;
  const TrelkLauncherCConfig host = bare_wii_host();
  m.init(nullptr, &host);
  ASSERT_NE(m->system_profile, nullptr);
  EXPECT_STREQ(m->system_profile->console_id, "wii");
  EXPECT_EQ(m->player_count, 1);
  const char* defaults[12] = {"Up", "Down", "Left", "Right", "X", "Z", "S", "A", "D", "C", "Enter", "RShift"};
  // Rows 0 to 11 have a default key. Rows 12 to 14 exist but start unbound, and row 15 lies past
  // the last control and stays empty, which is not the same as "(unbound)".
  for (int row = 0; row < 12; ++row) {
    EXPECT_STREQ(m->binding_key_text[row], defaults[row]) << row;
    EXPECT_STREQ(m->binding_pad_alt_text[row], "(unbound)") << row;
  }
  for (int row = 12; row < 15; ++row) EXPECT_STREQ(m->binding_key_text[row], "(unbound)") << row;
  EXPECT_STREQ(m->binding_key_text[15], "");
  EXPECT_EQ(m->view, kViewDashboard);
  EXPECT_EQ(m->job_progress, -1.0f);
  EXPECT_TRUE(m->openbios_usable);
  EXPECT_TRUE(m->bios_usable);  // the BIOS does not apply to this host
}

TEST(LauncherInit, EveryConsoleNameSelectsItsProfileInAnyCaseButNotWithABlank) {
  for (const auto& console : launcher_consoles()) {
    LauncherTestHost host(console.id);
    ModelHolder m;
    m.init(&host.settings, &host.config);
    EXPECT_STREQ(m->system_profile->console_id, console.id) << console.console_name;
    EXPECT_STREQ(m->system_profile->media_word, console.media_word);
    EXPECT_EQ(m->system_profile->card_kind, console.card_kind);
  }
  TrelkLauncherCConfig host = bare_wii_host();
  host.console_name = "nintendo wii";
  ModelHolder m;
  m.init(nullptr, &host);
  EXPECT_STREQ(m->system_profile->console_id, "wii");
  // The blank at the end keeps the name from matching, so the profile is chosen from what the host
  // can do. With no capability to go by, that is snes.
  host.console_name = "NINTENDO WII ";
  m.init(nullptr, &host);
  EXPECT_STREQ(m->system_profile->console_id, "snes");  // no window size, renderer, BIOS or resolution
  // A renderer choice alone is enough to move an unmatched name to psx.
  host.cap_renderer = 1;
  m.init(nullptr, &host);
  EXPECT_STREQ(m->system_profile->console_id, "psx");
}

TEST(LauncherInit, WithoutADescriptorTheRecordIsNeutral) {
  ModelHolder m;
  // Neither settings nor a host: each text must still be something the window can show, not a null
  // pointer.
  m.init(nullptr, nullptr);
  EXPECT_STREQ(m->title, "Unknown Game");
  EXPECT_STREQ(m->media_noun, "ROM");
  EXPECT_STREQ(m->region, "");
  EXPECT_EQ(m->player_count, 2);
  EXPECT_STREQ(m->system_profile->console_id, "snes");
  EXPECT_EQ(m->shortcut_mask_entry, -1);
  EXPECT_FALSE(m->has_defaults);
  EXPECT_STREQ(m->rom_file_name, "(none)");
  EXPECT_STREQ(m->rom_size_text, "--");
}

TEST(LauncherInit, SettingsRulesForRewindCardsAndReplays) {
  struct Case {
    s32 depth, interval, card, expected_depth, expected_interval, expected_card;
  };
  // A depth of 75 and an interval of 2 are not allowed values and become 50 and 15; the other
  // pairs are kept. For the card, a zero from a blank record means "on", as does any positive
  // number, and only a negative value turns it off.
  for (const Case c : {Case{100, 30, 0, 100, 30, 1}, Case{75, 2, 5, 50, 15, 1}, Case{200, 1, -1, 200, 1, 0}}) {
    LauncherSettings s{};
    s.rewind_depth = c.depth;
    s.rewind_interval = c.interval;
    s.memcard_enabled[0] = c.card;
    s.record_replay = 1;
    TrelkLauncherCConfig host = bare_wii_host();
    // The capability is given, so it is the in-game menu and not a missing feature that clears the
    // replay setting.
    host.cap_record_replay = 1;
    host.in_game = 1;
    ModelHolder m;
    m.init(&s, &host);
    EXPECT_EQ(m->settings.rewind_depth, c.expected_depth);
    EXPECT_EQ(m->settings.rewind_interval, c.expected_interval);
    EXPECT_EQ(m->settings.memcard_enabled[0], c.expected_card);
    EXPECT_EQ(m->settings.record_replay, 0);  // never recorded from the in-game menu
  }
}

TEST(LauncherInit, TextsHandedInUnterminatedAreTerminated) {
  LauncherSettings s{};
  // The whole array is filled, so no terminator is left in it, and strlen on the original would
  // run past its end. The model gives up the last character for the terminator, hence the length
  // of one less than the size.
  std::memset(s.bios_path, 'b', sizeof s.bios_path);
  std::memset(s.controller_name[3], 'n', sizeof s.controller_name[3]);
  std::memset(s.reserved_tail, 'x', sizeof s.reserved_tail);
  const TrelkLauncherCConfig host = bare_wii_host();
  ModelHolder m;
  m.init(&s, &host);
  EXPECT_EQ(std::strlen(m->settings.bios_path), sizeof s.bios_path - 1);
  EXPECT_EQ(std::strlen(m->settings.controller_name[3]), sizeof s.controller_name[3] - 1);
  EXPECT_EQ(m->settings.reserved_tail[7], '\0');
}

TEST(LauncherInit, TheUserFolderComesFromTheSettingsPath) {
  const std::string cwd = sablon::platform::path_to_utf8(std::filesystem::current_path());
  // A folder too long for the model must give an empty text. A path cut short would name some
  // other folder.
  const std::string long_folder(600, 'd');
  struct Case {
    std::string path, expected;
  };
  // The folder keeps its last separator, and a backslash counts as one on every platform. A bare
  // file name means the working directory; an empty path gives no folder.
  for (const Case& c :
       {Case{"/home/user/game/config.ini", "/home/user/game/"}, Case{"config.ini", std::string(cwd) + "/"},
        Case{"", ""}, Case{long_folder + "/config.ini", ""}, Case{"a\\b\\config.ini", "a\\b\\"}}) {
    TrelkLauncherCConfig host = bare_wii_host();
    // The host keeps a pointer into the case, which lives until the round ends.
    host.settings_path = c.path.c_str();
    ModelHolder m;
    m.init(nullptr, &host);
    EXPECT_STREQ(launcher_model_user_dir(m.get()), c.expected.c_str()) << c.path;
  }
}

TEST(LauncherInit, PlayersHostShortcutsAndFastForwardBounds) {
  TrelkLauncherCConfig host = bare_wii_host();
  host.players = 0;
  // The arrays have 16 entries while the host claims 40 shortcuts. The count has to be cut to 16
  // before the defaults are read, or the reading would run past their end.
  s32 keys[16] = {43, 44};
  s32 pads[16] = {5, 6};
  host.cap_host_shortcuts = 40;
  host.host_shortcut_default_keys = keys;
  host.host_shortcut_default_pads = pads;
  // Outside the 16 entries, so it becomes -1, the value for no mask entry.
  host.host_shortcut_mask_entry = 17;
  // The lower bound is raised from 0 to 2 and the upper one from 1 to 2, so that the range is
  // never reversed. The step of 5000 falls back to 1, and the user's speed of 50 is brought down
  // to 2.
  host.fast_forward_min = 0;
  host.fast_forward_max = 1;
  host.fast_forward_step = 5000;
  LauncherSettings s{};
  // Only this key was set by the user, so it keeps 99 and not the default 44. The entries left at
  // zero take the host's defaults.
  s.host_shortcut_key[1] = 99;
  s.fast_forward_speed = 50;
  ModelHolder m;
  m.init(&s, &host);
  // A player count of 0 means the host gave none, and two is assumed.
  EXPECT_EQ(m->player_count, 2);
  EXPECT_EQ(m->host_shortcut_count, 16);
  EXPECT_EQ(m->shortcut_mask_entry, -1);
  EXPECT_EQ(m->settings.host_shortcut_key[0], 43);
  EXPECT_EQ(m->settings.host_shortcut_key[1], 99);
  EXPECT_EQ(m->settings.host_shortcut_pad[1], 6);
  EXPECT_EQ(m->fast_forward_min, 2);
  EXPECT_EQ(m->fast_forward_max, 2);
  EXPECT_EQ(m->fast_forward_step, 1);
  EXPECT_EQ(m->settings.fast_forward_speed, 2);
  // The override wins over the host's own number and is limited as well, from 12 to 8.
  host.player_count_override = 12;
  m.init(&s, &host);
  EXPECT_EQ(m->player_count, 8);
}

TEST(LauncherInit, TheGameImageComesFromTheArgumentOrTheSelectionFile) {
  TemporaryFolder folder("launcher-init");
  const std::string image = folder.file("game.wad");
  std::FILE* f = std::fopen(image.c_str(), "wb");
  std::fputs("image bytes", f);
  std::fclose(f);
  const std::string sidecar = folder.file("game-wad.cfg");
  f = std::fopen(sidecar.c_str(), "w");
  // The Windows line ending must be stripped, or it would become part of the path and the image
  // would not open.
  std::fprintf(f, "%s\r\n", image.c_str());
  std::fclose(f);
  TrelkLauncherCConfig host = bare_wii_host();
  host.rom_cfg_path = sidecar.c_str();
  ModelHolder m;
  // The path handed in does not exist, so the remembered one takes its place.
  m.init(nullptr, &host, folder.file("missing.wad").c_str());
  EXPECT_STREQ(m->rom_path, image.c_str());
  EXPECT_TRUE(m->rom_loaded);
  EXPECT_STREQ(m->rom_file_name, "game.wad");
  m.init(nullptr, &host, image.c_str());
  EXPECT_STREQ(m->rom_path, image.c_str());
  std::filesystem::remove(image);
  // Neither path opens now, and the one handed in is kept, so the user sees the name that was
  // asked for.
  m.init(nullptr, &host, "gone.wad");  // the sidecar names a file that is gone
  EXPECT_STREQ(m->rom_path, "gone.wad");
}

TEST(LauncherInit, AnImageTheHostFixesIsStillLoadedAtStart) {
  TemporaryFolder folder("launcher-init");
  const std::string image = folder.file("game.wad");
  std::FILE* f = std::fopen(image.c_str(), "wb");
  std::fputs("image bytes", f);
  std::fclose(f);
  TrelkLauncherCConfig host = bare_wii_host();
  // A fixed image cannot be changed by the user, but it still has to go through the normal
  // loading.
  host.image_from_host = 1;
  ModelHolder m;
  m.init(nullptr, &host, image.c_str());
  EXPECT_TRUE(m->image_from_host);
  EXPECT_TRUE(m->rom_loaded);
  EXPECT_STREQ(m->rom_path, image.c_str());
}

TEST(LauncherInit, TheHostsFixedImageWinsOverASelectionFileEvenWhenItDoesNotOpen) {
  // The host fixed the image: a remembered choice must not take its place, or the user is held to it.
  TemporaryFolder folder("launcher-init-fixed");
  const std::string other = folder.file("other.wad");
  std::ofstream(other) << "other bytes";
  const std::filesystem::path previous = std::filesystem::current_path();
  // The selection file has a relative name, so the test moves into its own folder to have it found
  // there.
  std::filesystem::current_path(folder.path());
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before init reads it.
  std::ofstream("rom.cfg") << other << "\n";
  TrelkLauncherCConfig host = bare_wii_host();
  host.image_from_host = 1;
  const std::string fixed = folder.file("not-yet-there.wad");
  ModelHolder m;
  m.init(nullptr, &host, fixed.c_str());
  // Restored before the checks, and before the temporary folder is removed, because the working
  // directory belongs to the whole process.
  std::filesystem::current_path(previous);
  EXPECT_STREQ(m->rom_path, fixed.c_str());
  EXPECT_EQ(m->rom_verdict, kRomUnreadable);
}

TEST(LauncherInit, ADiscCheckThatAsksToCloseKeepsTheQuitRequest) {
  // The host's verification runs inside init; its request to close must survive init's reset, or
  // the window stays and every later end is refused.
  TemporaryFolder folder("init-quit");
  const std::string image = folder.file("game.cue");
  std::ofstream(image) << "FILE";
  LauncherTestHost host("psx");
  TrelkLauncherCDiscCheck check{};
  check.close_launcher = 1;
  // The verdict itself is good, so the request to close is the only reason to quit.
  check.verdict = 1;
  host.add_record("host.disc_verify", check);
  ModelHolder m;
  m.init(&host.settings, &host.config, image.c_str());
  EXPECT_EQ(host.count("host.disc_verify"), 1u);
  EXPECT_TRUE(m->disc_quit_requested);
  EXPECT_EQ(m->exit_request, kExitQuit);
}

TEST(LauncherInit, AHostThatCannotCheckTheDiscLeavesItUnrecognized) {
  // A zero answer from the host's verification must not fall through to the build's own serial.
  TemporaryFolder folder("init-verify");
  const std::string image = folder.file("game.cue");
  std::ofstream(image) << "FILE";
  LauncherTestHost host("psx");
  // The call fails as a whole, which is not the same as a check that ran and gave an unknown disc.
  host.answer("host.disc_verify", 0);
  ModelHolder m;
  m.init(&host.settings, &host.config, image.c_str());
  EXPECT_EQ(m->disc_verdict, 0);
  EXPECT_STREQ(m->disc_serial, "");
  EXPECT_FALSE(launcher_model_can_launch(m.get()));
  // Without the function there is nobody to ask, and only then may the build's own disc be
  // assumed.
  host.config.disc_verify = nullptr;  // no host check at all: the build's own disc
  m.init(&host.settings, &host.config, image.c_str());
  EXPECT_EQ(m->disc_verdict, 1);
  EXPECT_STREQ(m->disc_region, "USA");
}

TEST(LauncherInit, AVerdictOutsideTheDiscCheckRangeLeavesTheDiscUnrecognized) {
  // Only 0 to 3 mean something; any other answer must not pass the gate as "neither refused nor unknown".
  TemporaryFolder folder("init-verdict");
  const std::string image = folder.file("game.cue");
  std::ofstream(image) << "FILE";
  // Static so that the host's callback, which captures nothing, can return another verdict in each
  // round.
  static s32 answered;
  TrelkLauncherCConfig host{};
  host.title = "Disc Game";
  host.console_name = "PLAYSTATION";
  host.host_persists_selection = 1;
  host.disc_verify = [](const char*, TrelkLauncherCDiscCheck* out) {
    out->verdict = answered;
    return 1;
  };
  // -1 and 4 lie just outside the range on either side. 2 is the control: it must come through
  // unchanged and open Play, which shows that the refusals come from the verdict and not from the
  // rest of the host.
  for (const s32 verdict : {-1, 4, 2}) {
    answered = verdict;
    ModelHolder m;
    m.init(nullptr, &host, image.c_str());
    const bool known = verdict == 2;
    EXPECT_EQ(m->disc_verdict, known ? 2 : 0) << verdict;
    EXPECT_EQ(launcher_model_can_launch(m.get()), known) << verdict;
  }
}

TEST(LauncherInit, TheSetupWizardOpensWithoutAnImage) {
  LauncherTestHost host("psx");
  host.config.cap_setup = 1;
  host.config.cap_toolchain = 1;
  host.config.setup_toolchain_step = 1;
  // The build tools are reported missing, so the wizard's status line comes from the host's own
  // text.
  host.answer("host.toolchain_check", 0);
  host.answer_text("host.toolchain_status_text", "Build tools missing.");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  EXPECT_TRUE(m->setup_open);
  EXPECT_EQ(m->setup_step, 0);
  EXPECT_STREQ(m->status_text, "Build tools missing.");
  // Versions are not asked for while the tools are missing.
  EXPECT_EQ(host.count("host.toolchain_versions"), 0u);
}

}  // namespace
