// The host's callbacks as the launcher calls them: the gameplay mod provider with its commit, the common
// key's choice and the game WAD's import job.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>

#include "../import/wad_fixture.hpp"
#include "../ios/tools.hpp"
#include "base/utf8.hpp"
#include "import/common_key.hpp"
#include "import/hex_text.hpp"
#include "import/title_install.hpp"
#include "launch/gameplay_mods.hpp"
#include "launch/host_jobs.hpp"
#include "launch/host_state.hpp"
#include "launch/play.hpp"
#include "launch/wii_bindings.hpp"
#include "launch/wii_descriptor.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/game/game_panel_text.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"
#include "support/links.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::launch {
namespace {

namespace fs = std::filesystem;
using sablon::testing::TemporaryFolder;
using namespace sablon::import::testing;

class Host : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(user());
    package_.boot_title = kGameTitle;
    package_.uid = kGameUser;
    package_.gid = kGameGroup;
    package_.name = "Demo";
    package_.import_wad = true;
    package_.disable_home_menu = true;
    open_host_state(package_, user());
  }
  void TearDown() override { reset_host_state(); }
  fs::path user() const { return folder_.path() / "user"; }

  TemporaryFolder folder_{"host"};
  TitlePackage package_;
};

TEST_F(Host, TheGameplayProviderListsDisableHomeMenuAndCommitsItAtomically) {
  const TrelkLauncherCModProvider& mods = *gameplay_mod_provider();
  ASSERT_EQ(mods.package_count(mods.context), 1);
  TrelkLauncherCModPackage package{};
  ASSERT_TRUE(mods.package_get(mods.context, 0, &package));
  EXPECT_STREQ(package.version, "1.0");
  EXPECT_STREQ(package.license, "GPL-3.0-or-later");
  EXPECT_TRUE(package.enabled);
  ASSERT_EQ(mods.feature_count(mods.context), 1);
  TrelkLauncherCModFeature feature{};
  ASSERT_TRUE(mods.feature_get(mods.context, 0, &feature));
  // The Mods page's switch reads "Enable" or "Disable" and the name: "Disable HOME button lock".
  EXPECT_STREQ(feature.name, "HOME button lock");
  EXPECT_EQ(feature.enabled, 1) << "the package's default";
  EXPECT_FALSE(mods.feature_option_get(mods.context, kGameplayPackage, kDisableHomeMenu, 0, nullptr));
  EXPECT_FALSE(mods.feature_set_enabled(mods.context, kGameplayPackage, "other", 1));

  EXPECT_TRUE(mods.feature_set_enabled(mods.context, kGameplayPackage, kDisableHomeMenu, 0));
  ASSERT_TRUE(mods.commit(mods.context, ""));
  EXPECT_EQ(sablon::testing::read_text(user() / kGameplayModsFile), "disable-home-menu=0\n");
  open_host_state(package_, user());
  feature = {};
  mods.feature_get(mods.context, 0, &feature);
  EXPECT_EQ(feature.enabled, 0) << "the committed choice outlasts the run";

  mods.feature_set_enabled(mods.context, kGameplayPackage, kDisableHomeMenu, 1);
  {
    platform::ScopedReplaceFault fault{platform::ReplaceStep::Rename};
    EXPECT_FALSE(mods.commit(mods.context, ""));
  }
  EXPECT_NE(std::string(mods.last_error(mods.context)).find(kGameplayModsFile), std::string::npos);
  EXPECT_EQ(read_gameplay_mods(user()), false) << "a failed commit leaves the file as it was";

  // A choice that is already stored is not written again: a full disk does not stop a run that changes
  // nothing.
  mods.feature_set_enabled(mods.context, kGameplayPackage, kDisableHomeMenu, 0);
  {
    platform::ScopedReplaceFault fault{platform::ReplaceStep::Write};
    EXPECT_TRUE(mods.commit(mods.context, ""));
  }
  EXPECT_EQ(read_gameplay_mods(user()), false);
}

TEST_F(Host, TheKeyIsChosenThenTheWadIsImportedWithProgress) {
  const import::AesKey key = random_key();
  const auto wad = folder_.path() / "game.wad";
  sablon::ios::testing::write_file(wad, import::write_wad(game_title(), key, random_key()));
  char result[512] = {}, error[640] = {};
  EXPECT_FALSE(common_key_present());
  EXPECT_FALSE(import_game_wad_job(platform::path_to_utf8(wad).c_str(), result, sizeof result, error, sizeof error,
                                   nullptr, nullptr));
  EXPECT_NE(std::string(error).find("No common key is set"), std::string::npos) << error;

  const std::string hex = import::encode_hex(key);
  sablon::testing::write_text(folder_.path() / "bad.txt", hex.substr(0, 30));
  EXPECT_FALSE(
      set_common_key(platform::path_to_utf8(folder_.path() / "bad.txt").c_str(), error, sizeof error, nullptr));
  EXPECT_NE(std::string(error).find("bad.txt"), std::string::npos) << error;
  EXPECT_EQ(std::string(error).find(hex.substr(0, 8)), std::string::npos) << error;
  sablon::testing::write_text(folder_.path() / "key.txt", hex + "\n");
  ASSERT_TRUE(set_common_key(platform::path_to_utf8(folder_.path() / "key.txt").c_str(), error, sizeof error, nullptr))
      << error;
  EXPECT_TRUE(common_key_present());

  struct Progress {
    std::vector<float> fractions;
  } seen;
  const TrelkLauncherCProgressFn progress = [](void* job, float fraction, const char* text) {
    static_cast<Progress*>(job)->fractions.push_back(fraction);
    EXPECT_NE(text, nullptr);
  };
  ASSERT_TRUE(import_game_wad_job(platform::path_to_utf8(wad).c_str(), result, sizeof result, error, sizeof error,
                                  progress, &seen))
      << error;
  EXPECT_EQ(std::string(result), fs::absolute(wad).string());
  ASSERT_FALSE(seen.fractions.empty());
  EXPECT_EQ(seen.fractions.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(seen.fractions.begin(), seen.fractions.end()));
  std::string sentence;
  EXPECT_TRUE(import::verify_installed_title(user(), import::managed_profile(user(), kGameTitle), kGameTitle, sentence))
      << sentence;

  sablon::ios::testing::write_file(wad, import::write_wad(game_title(), random_key(), random_key()));
  // The WAD the title came from is the one now under another key: nothing proves the key, so it is asked
  // for, and the launcher is told that the key is what failed.
  EXPECT_EQ(import_game_wad_job(platform::path_to_utf8(wad).c_str(), result, sizeof result, error, sizeof error,
                                nullptr, nullptr),
            kTrelkPrepareKeyRefused);
  EXPECT_EQ(std::string(error), "The WAD does not open with this common key. Choose the key that belongs to it.");
}

TEST_F(Host, TheDescriptorOffersTheWadAndTheKeyAndNothingElse) {
  const import::AesKey key = random_key();
  const auto wad = folder_.path() / "game.wad";
  sablon::ios::testing::write_file(wad, import::write_wad(game_title(), key, random_key()));
  const WiiDescriptor descriptor{package_, user()};
  const TrelkLauncherCConfig& c = descriptor.config();
  EXPECT_STREQ(c.title, "Demo");
  EXPECT_STREQ(c.console_name, "NINTENDO WII");
  EXPECT_EQ(c.console_id, nullptr);
  EXPECT_EQ(c.players, 4);
  EXPECT_EQ(c.cap_keyboard_mouse, 1);
  EXPECT_EQ(c.cap_host_bindings, 1);
  EXPECT_EQ(c.cap_netplay, 0);
  EXPECT_EQ(c.netplay, nullptr);
  EXPECT_EQ(c.expected_sha256_count, 0u) << "not verified: Play is allowed";
  EXPECT_STREQ(c.media_noun, "Game WAD");
  EXPECT_EQ(std::string(c.settings_path), (user() / "config.ini").string());
  EXPECT_EQ(std::string(c.rom_cfg_path), (user() / import::kSelectionFile).string());
  EXPECT_EQ(c.host_persists_selection, 1);
  EXPECT_EQ(c.media_key_required, 1);
  EXPECT_EQ(c.media_key_present, 0);
  ASSERT_EQ(c.media_key_filter_count, 3);
  EXPECT_STREQ(c.media_key_filters[2], "*.txt");
  ASSERT_EQ(c.image_filter_count, 1);
  EXPECT_STREQ(c.image_filters[0], "*.wad");
  // The system panel's texts, as the launcher shows them for the Wii.
  EXPECT_STREQ(c.image_filter_text, "Original WiiWare game (*.wad)");
  EXPECT_STREQ(c.media_key_title, "Wii common key");
  EXPECT_STREQ(c.media_key_filter_text, "Wii common key (*.bin; *.key; *.txt)");
  EXPECT_STREQ(c.disc_prepare_busy_text, "Checking and importing game files...");
  EXPECT_EQ(c.media_key_path_size, kKeyPathBufferSize);
  EXPECT_EQ(c.mod_provider, gameplay_mod_provider());
  // Not offered by the game package: system backups (and with them the switch that shows their controls),
  // downloadable content and peripheral rows.
  EXPECT_EQ(c.media_standalone, 0);
  EXPECT_EQ(c.advanced_flag, nullptr);
  EXPECT_EQ(c.set_advanced, nullptr);
  EXPECT_EQ(c.dlc_import, nullptr);
  EXPECT_EQ(c.cap_peripherals, 0);

  // Through the descriptor as the launcher calls it: the key, then the import job.
  sablon::testing::write_text(folder_.path() / "key.bin", std::string(key.begin(), key.end()));
  char result[512] = {}, error[640] = {};
  ASSERT_TRUE(c.media_key_set(platform::path_to_utf8(folder_.path() / "key.bin").c_str(), error, sizeof error, nullptr))
      << error;
  ASSERT_TRUE(c.disc_prepare_progress(platform::path_to_utf8(wad).c_str(), result, sizeof result, error, sizeof error,
                                      nullptr, nullptr))
      << error;
  const WiiDescriptor next_run{package_, user()};
  EXPECT_EQ(next_run.config().media_key_present, 1);
  EXPECT_EQ(std::string(next_run.config().media_source_path), fs::absolute(wad).string()) << "game-wad.cfg";
}

// What the game panel names and what Play runs, through the model as the launcher calls the host: a WAD
// refused under a wrong key is imported once the right key is chosen, and named as soon as its import has
// ended; after a refused WAD the installed one is still the game, with the refusal beside it; and once a
// title is installed, a key that does not open it is refused and the good one stays.
TEST_F(Host, ThePanelNamesTheInstalledWadAsSoonAsItsImportEndsAndPlayRunsIt) {
  const import::AesKey key = random_key(), wrong = random_key();
  const auto first = folder_.path() / "first.wad", other = folder_.path() / "other.wad";
  sablon::ios::testing::write_file(first, import::write_wad(game_title(), key, random_key()));
  sablon::ios::testing::write_file(other, import::write_wad(game_title(2), random_key(), random_key()));
  sablon::testing::write_text(folder_.path() / "key.bin", std::string(key.begin(), key.end()));
  sablon::testing::write_text(folder_.path() / "wrong.bin", std::string(wrong.begin(), wrong.end()));
  const WiiDescriptor descriptor{package_, user()};
  LauncherSettings settings = wii_default_settings();
  auto model = std::make_unique<LauncherModel>();
  launcher_model_init(model.get(), &settings, &descriptor.config(), nullptr);
  LauncherModel* m = model.get();
  const auto import = [&](const fs::path& wad) {
    launcher_model_start_prepare_disc(m, platform::path_to_utf8(wad).c_str());
    while (m->job_busy) launcher_model_poll_prepare_disc(m);
  };
  const auto named = [&] { return launcher_game_panel::game_file_line(*m).text; };
  const auto set_key = [&](const char* name) {
    return launcher_model_set_system_media_key_path(m, platform::path_to_utf8(folder_.path() / name).c_str());
  };
  EXPECT_EQ(named(), "Not selected");

  ASSERT_TRUE(set_key("wrong.bin")) << "with no title installed there is nothing to check a key against";
  import(first);
  EXPECT_NE(std::string(m->error_text), "");
  // A WAD was chosen and refused: the game row keeps its one wording for nothing to run, and the failure
  // names the WAD.
  EXPECT_EQ(named(), "Not selected");
  EXPECT_EQ(launcher_game_panel::import_failure(*m, "Import failed"), "Import failed: first.wad");
  EXPECT_FALSE(launcher_model_can_launch(m));

  ASSERT_TRUE(set_key("key.bin"));
  ASSERT_TRUE(m->job_busy) << "the refused WAD is imported again under the new key";
  while (m->job_busy) launcher_model_poll_prepare_disc(m);
  EXPECT_STREQ(m->error_text, "");
  EXPECT_EQ(named(), "first.wad");
  EXPECT_EQ(std::string(launcher_model_effective_rom_path(m)), fs::absolute(first).string());
  EXPECT_EQ(remembered_wad(user()), fs::absolute(first));
  EXPECT_TRUE(launcher_model_can_launch(m));

  import(other);
  EXPECT_NE(std::string(m->error_text), "");
  EXPECT_EQ(named(), "first.wad") << "the installed title stays the game";
  EXPECT_EQ(std::string(launcher_model_effective_rom_path(m)), fs::absolute(first).string());

  EXPECT_FALSE(set_key("wrong.bin")) << "a key that does not open the installed title is refused";
  EXPECT_TRUE(m->media_key_present);
  EXPECT_FALSE(m->job_busy);
  EXPECT_EQ(named(), "first.wad");
  EXPECT_EQ(key_row_path(user()), platform::path_to_utf8(folder_.path() / "key.bin"))
      << "the next run names the key still kept, not the refused one nor the kept copy";
  launcher_model_release(m);
}

// The key block's "Clear", through the model as the launcher calls it: the key is forgotten, its kept copy
// goes, and the next start finds none; a copy that cannot be removed is reported and the key stays.
TEST_F(Host, ClearingTheKeyForgetsItAndItsKeptCopy) {
  const import::AesKey key = random_key();
  sablon::testing::write_text(folder_.path() / "key.bin", std::string(key.begin(), key.end()));
  const fs::path kept = user() / import::kCommonKeyFile;
  const WiiDescriptor descriptor{package_, user()};
  LauncherSettings settings = wii_default_settings();
  auto model = std::make_unique<LauncherModel>();
  launcher_model_init(model.get(), &settings, &descriptor.config(), nullptr);
  LauncherModel* m = model.get();
  ASSERT_TRUE(launcher_model_set_system_media_key_path(m, platform::path_to_utf8(folder_.path() / "key.bin").c_str()))
      << m->media_key_error;
  ASSERT_TRUE(m->media_key_present);
  // The key is named by the file chosen, in this run and the next, whatever becomes of that file: the kept
  // copy holds the key.
  const std::string chosen = platform::path_to_utf8(folder_.path() / "key.bin");
  EXPECT_EQ(std::string(m->media_key_path), chosen);
  fs::remove(folder_.path() / "key.bin");
  EXPECT_TRUE(common_key_present());
  EXPECT_EQ(key_row_path(user()), chosen) << "what the next run's row names";

  // A folder in the kept file's place cannot be removed: the refusal names the file, the key stays set.
  fs::rename(kept, folder_.path() / "kept.bin");
  fs::create_directories(kept / "inside");
  EXPECT_FALSE(launcher_model_set_system_media_key_path(m, ""));
  EXPECT_NE(std::string(m->media_key_error).find(kept.string() + " cannot be removed"), std::string::npos)
      << m->media_key_error;
  EXPECT_TRUE(m->media_key_present);
  EXPECT_EQ(std::string(m->media_key_path), chosen);
  fs::remove_all(kept);
  fs::rename(folder_.path() / "kept.bin", kept);

  ASSERT_TRUE(launcher_model_set_system_media_key_path(m, "")) << m->media_key_error;
  EXPECT_STREQ(m->media_key_error, "");
  EXPECT_FALSE(m->media_key_present);
  EXPECT_STREQ(m->media_key_path, "");
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(user() / kKeySourceFile));
  EXPECT_FALSE(common_key_present());
  const WiiDescriptor next_run{package_, user()};
  EXPECT_EQ(next_run.config().media_key_present, 0);
  EXPECT_STREQ(next_run.config().media_key_path, "");
  // Clearing with no key set is no fault either.
  EXPECT_TRUE(launcher_model_set_system_media_key_path(m, "")) << m->media_key_error;
  launcher_model_release(model.get());
}

TEST_F(Host, RestoringTheDefaultsGivesTheWiiBindingsOfTheDescriptorsRecord) {
  const WiiDescriptor descriptor{package_, user()};
  // A user's settings with every binding cleared and player 1 on no input.
  LauncherSettings settings = wii_default_settings();
  std::memset(settings.binding_key, 0, sizeof settings.binding_key);
  std::memset(settings.binding_pad, 0, sizeof settings.binding_pad);
  settings.controller_source[0] = kSourceNone;
  auto model = std::make_unique<LauncherModel>();
  launcher_model_init(model.get(), &settings, &descriptor.config(), nullptr);
  ASSERT_TRUE(launcher_model_can_restore_defaults(model.get()));
  launcher_model_restore_defaults(model.get());
  const LauncherSettings& s = model->settings;
  EXPECT_EQ(s.controller_source[0], kSourceKeyboard);
  EXPECT_EQ(s.keyboard_mouse, 1);
  // Each of the fifteen rows bound for player 1's keys and every player's pad, and no row past them.
  for (int row = 0; row < kLauncherBindingRows; ++row) {
    EXPECT_EQ(s.binding_key[0][row] != 0, row < kWiiRowCount) << row;
    EXPECT_EQ(s.binding_pad[3][row] != 0, row < kWiiRowCount) << row;
  }
  EXPECT_EQ(s.binding_key[0][static_cast<int>(WiiRow::kA)], 27) << "X";
  EXPECT_EQ(s.binding_pad[1][static_cast<int>(WiiRow::kHome)], bind_pad_button(5)) << "the guide button";
  EXPECT_EQ(s.binding_pad[1][static_cast<int>(WiiRow::kPointerLeft)], bind_pad_axis(2, false)) << "right stick left";
  EXPECT_EQ(s.binding_key[1][static_cast<int>(WiiRow::kA)], 0) << "only player 1 has keys";
  launcher_model_release(model.get());
}

// The person's own links to their key and WAD are followed, as any desktop program follows them.
TEST_F(Host, TheKeyAndTheWadAreReadThroughThePersonsOwnLinks) {
  const import::AesKey key = random_key();
  sablon::testing::write_text(folder_.path() / "key.txt", import::encode_hex(key) + "\n");
  sablon::ios::testing::write_file(folder_.path() / "game.wad", import::write_wad(game_title(), key, random_key()));
  fs::create_directories(folder_.path() / "links");
  SABLON_MAKE_LINK(folder_.path() / "key.txt", folder_.path() / "links" / "key");
  SABLON_MAKE_LINK(folder_.path() / "game.wad", folder_.path() / "links" / "game.wad");
  char result[512] = {}, error[640] = {};
  ASSERT_TRUE(
      set_common_key(platform::path_to_utf8(folder_.path() / "links" / "key").c_str(), error, sizeof error, nullptr))
      << error;
  EXPECT_TRUE(import_game_wad_job(platform::path_to_utf8(folder_.path() / "links" / "game.wad").c_str(), result,
                                  sizeof result, error, sizeof error, nullptr, nullptr))
      << error;
}

// boot.cfg and game-wad.cfg keep the WAD's path as one line of UTF-8 text: a path that holds a line break,
// or one that is not UTF-8, would be recorded so that it could never be read again. Such a WAD is refused
// in one line that says what to do, and the installed title stays as it was.
TEST_F(Host, AWadWhosePathCannotBeRecordedIsRefusedBeforeAnythingChanges) {
  const import::AesKey key = random_key();
  sablon::testing::write_text(folder_.path() / "key.txt", import::encode_hex(key) + "\n");
  const auto wad = folder_.path() / "game.wad";
  sablon::ios::testing::write_file(wad, import::write_wad(game_title(), key, random_key()));
  char result[512] = {}, error[640] = {};
  ASSERT_TRUE(set_common_key(platform::path_to_utf8(folder_.path() / "key.txt").c_str(), error, sizeof error, nullptr))
      << error;
  ASSERT_TRUE(import_game_wad_job(platform::path_to_utf8(wad).c_str(), result, sizeof result, error, sizeof error,
                                  nullptr, nullptr))
      << error;
  const auto before = tree_of(user());

  std::vector<std::pair<std::string, const char*>> cases{{"line\nfeed.wad", "its path holds a line break"},
                                                         {"carriage\rreturn.wad", "its path holds a line break"}};
#ifndef _WIN32
  // Here names are bytes, and a name need not be UTF-8 text.
  cases.emplace_back("latin-\xE9.wad", "its path is not UTF-8 text");
#endif
  for (const auto& [name, reason] : cases) {
    const fs::path other = folder_.path() / fs::path(std::u8string(name.begin(), name.end()));
    sablon::ios::testing::write_file(other, import::write_wad(game_title(2), key, random_key()));
    EXPECT_FALSE(import_game_wad_job(platform::path_to_utf8(other).c_str(), result, sizeof result, error, sizeof error,
                                     nullptr, nullptr))
        << reason;
    const std::string sentence = error;
    EXPECT_NE(sentence.find(reason), std::string::npos) << sentence;
    EXPECT_NE(sentence.find("rename the file or its folder"), std::string::npos) << sentence;
    EXPECT_EQ(sentence.find_first_of("\r\n"), std::string::npos) << sentence;
    EXPECT_TRUE(is_valid_utf8(sentence)) << sentence;
    EXPECT_TRUE(tree_of(user()) == before) << reason;
  }
}

}  // namespace
}  // namespace sablon::launch
