// The preparation jobs on the worker thread: the Wii road from the system-media key to an open launch
// gate, the DLC batch, the mod import queue, the BIOS preparation that fails, and the refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"
#include "support/linux_tools.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;
using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;

// Polls as the frame does until the job has been collected.
void poll_until_idle(LauncherModel* m) {
  while (m->job_busy) {
    launcher_model_poll_prepare_disc(m);
    std::this_thread::yield();
  }
}

// A media import the test steps through: it reports progress, then waits until the test lets it end.
struct SteppedImport {
  std::mutex mutex;
  std::condition_variable changed;
  bool reported = false;
  bool finish = false;
  std::string result;
};
SteppedImport* g_import = nullptr;

int stepped_import(const char* source, char* result, int result_size, char* error, int error_size,
                   TrelkLauncherCProgressFn progress, void* job) {
  (void)error, (void)error_size;
  // Progress from a thread of the host's own, as a real importer's copy loop may report.
  std::thread([&] { progress(job, 0.25f, "Copying game data"); }).join();
  std::unique_lock lock(g_import->mutex);
  g_import->reported = true;
  g_import->changed.notify_all();
  g_import->changed.wait(lock, [] { return g_import->finish; });
  std::snprintf(result, result_size, "%s", source);
  return 1;
}

// The Wii host's descriptor as the launch glue fills it: one expected digest, the key required.
void make_wii_like(LauncherTestHost& host, const u8 (*digest)[32]) {
  TrelkLauncherCConfig& c = host.config;
  c.expected_sha256 = digest;
  c.expected_sha256_count = 1;
  c.has_expected_crc32 = 0;
  c.expected_sha1_count = 0;
  c.accepted_images = nullptr;
  c.accepted_image_count = 0;
  c.rom_sources = nullptr;
  c.peripherals = nullptr;
  c.image_load = nullptr;
  c.image_accepted = nullptr;
  c.describe_image = nullptr;
  c.media_key_required = 1;
  c.media_key_present = 0;
  c.media_key_set = nullptr;
  c.disc_prepare_progress = stepped_import;
  host.media_key_path[0] = '\0';
}

TEST(LauncherJobs, TheWiiRoadFromKeyToOpenGate) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  TemporaryFolder folder("wii-road");
  const std::string wad = folder.file("game.wad");
  {
    std::ofstream out(wad, std::ios::binary);
    for (int i = 0; i < 200000; ++i) out.put(static_cast<char>(i * 13 + (i >> 9)));
  }
  const std::string hex = sablon::testing::sha256sum(wad);
  ASSERT_EQ(hex.size(), 64u);
  u8 digest[1][32];
  for (int i = 0; i < 32; ++i) digest[0][i] = static_cast<u8>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));

  LauncherTestHost host("wii");
  make_wii_like(host, digest);
  SteppedImport import;
  g_import = &import;
  ModelHolder m;
  m.init(&host.settings, &host.config);
  EXPECT_FALSE(launcher_model_can_launch(m.get()));

  launcher_model_start_prepare_disc(m.get(), wad.c_str());
  EXPECT_FALSE(m->job_busy);  // waits for the key
  EXPECT_STREQ(m->pending_disc_path, wad.c_str());
  const std::string key = folder.file("common-key.bin");
  ASSERT_TRUE(launcher_model_set_system_media_key_path(m.get(), key.c_str()));
  EXPECT_STREQ(host.media_key_path, key.c_str());
  EXPECT_TRUE(m->media_key_present);
  EXPECT_TRUE(m->job_busy);
  EXPECT_STREQ(m->status_text, "Preparing");  // the host's busy text
  EXPECT_FALSE(launcher_model_can_launch(m.get()));
  {
    std::unique_lock lock(import.mutex);
    import.changed.wait(lock, [&] { return import.reported; });
  }
  launcher_model_poll_prepare_disc(m.get());
  EXPECT_FLOAT_EQ(m->job_progress, 0.25f);
  EXPECT_STREQ(m->status_text, "Copying game data");
  EXPECT_TRUE(m->job_busy);
  {
    std::lock_guard lock(import.mutex);
    import.finish = true;
    import.changed.notify_all();
  }
  poll_until_idle(m.get());
  EXPECT_EQ(m->job_progress, -1.0f);
  EXPECT_STREQ(m->status_text, "Prepared");
  EXPECT_EQ(host.count("host.media_imported"), 1u);
  EXPECT_EQ(m->rom_verdict, kRomVerified);
  EXPECT_EQ(m->rom_sha256_hex, hex);
  EXPECT_TRUE(launcher_model_can_launch(m.get()));

  // One changed byte: not recognized, and Play stays closed.
  {
    std::fstream edit(wad, std::ios::binary | std::ios::in | std::ios::out);
    edit.seekp(1234);
    edit.put('\x7f');
  }
  launcher_model_set_rom(m.get(), wad.c_str());
  EXPECT_EQ(m->rom_verdict, kRomNotRecognized);
  const std::string expected =
      "This file matches no known dump: it may be another revision or region, a hack, a "
      "translation or a bad dump. Test Game needs the ROM it was built from (SHA-256 " +
      hex + "). Use your own dump.";
  EXPECT_EQ(std::string(m->rom_message), expected);
  EXPECT_FALSE(launcher_model_can_launch(m.get()));
  g_import = nullptr;
}

// An import that opens only under the right key, as the game package's does.
std::string g_key;
std::vector<std::string> g_imported;
int keyed_import(const char* source, char* result, int result_size, char* error, int error_size,
                 TrelkLauncherCProgressFn, void*) {
  g_imported.push_back(source);
  if (std::string(source).ends_with("damaged.wad")) {
    std::snprintf(error, error_size, "The WAD is damaged.");
    return 0;
  }
  if (g_key != "right") {
    std::snprintf(error, error_size, "The WAD does not open with this common key.");
    return kTrelkPrepareKeyRefused;
  }
  std::snprintf(result, result_size, "%s", source);
  return 1;
}
// Keeps the key's name where the host shows it, as the game package's host does.
int keep_key(const char* path, char*, int, void* model) {
  g_key = path;
  auto* m = static_cast<LauncherModel*>(model);
  std::snprintf(m->media_key_path, m->media_key_path_size, "%s", path);
  return 1;
}

// One rule for an import that failed under the key that was there: the new key tries the same file
// again, and only that one; a cleared key tries nothing, and once an import has ended well a new key
// imports nothing more. The key is known not to open the file from the failure until a key is chosen.
TEST(LauncherJobs, AnImportThatFailedIsTriedAgainOnceTheKeyChanges) {
  TemporaryFolder folder("key-retry");
  LauncherTestHost host("wii");
  make_wii_like(host, nullptr);
  host.config.expected_sha256_count = 0;
  host.config.disc_prepare_progress = keyed_import;
  host.config.media_key_set = keep_key;
  g_key.clear();
  g_imported.clear();
  ModelHolder m;
  m.init(&host.settings, &host.config);
  const std::string wad = folder.file("game.wad");
  sablon::testing::write_bytes(wad, std::vector<u8>(64, 1));

  ASSERT_TRUE(launcher_model_set_system_media_key_path(m.get(), "wrong"));
  launcher_model_start_prepare_disc(m.get(), wad.c_str());
  poll_until_idle(m.get());
  EXPECT_STREQ(m->error_text, "The WAD does not open with this common key.");
  EXPECT_FALSE(m->rom_loaded);
  EXPECT_TRUE(m->media_key_refused);

  ASSERT_TRUE(launcher_model_set_system_media_key_path(m.get(), ""));
  EXPECT_FALSE(m->job_busy);
  EXPECT_FALSE(m->media_key_refused);
  ASSERT_TRUE(launcher_model_set_system_media_key_path(m.get(), "wrong"));
  poll_until_idle(m.get());
  EXPECT_TRUE(m->media_key_refused);
  ASSERT_TRUE(launcher_model_set_system_media_key_path(m.get(), "right"));
  EXPECT_TRUE(m->job_busy);
  poll_until_idle(m.get());
  EXPECT_STREQ(m->error_text, "");
  EXPECT_FALSE(m->media_key_refused);
  EXPECT_STREQ(m->rom_path, wad.c_str());
  EXPECT_EQ(g_imported, (std::vector<std::string>{wad, wad, wad}));

  ASSERT_TRUE(launcher_model_set_system_media_key_path(m.get(), "right"));
  EXPECT_FALSE(m->job_busy);
  EXPECT_EQ(g_imported.size(), 3u);
}

// Another job after the key's import, as the Wii host's optimisation, which fails.
int failing_training(const char*, char*, int, char* error, int error_size, TrelkLauncherCProgressFn, void*) {
  std::snprintf(error, error_size, "The training run stopped.");
  return 0;
}

struct KeyedHost {
  TemporaryFolder folder;
  LauncherTestHost host{"wii"};
  ModelHolder m;
  explicit KeyedHost(const char* name) : folder(name) {
    make_wii_like(host, nullptr);
    host.config.expected_sha256_count = 0;
    host.config.disc_prepare_progress = keyed_import;
    host.config.media_key_set = keep_key;
    host.config.rebuild = failing_training;
    g_key.clear();
    g_imported.clear();
    m.init(&host.settings, &host.config);
  }
  std::string wad(const char* name, u8 fill) {
    const std::string path = folder.file(name);
    sablon::testing::write_bytes(path, std::vector<u8>(64, fill));
    return path;
  }
  void import(const std::string& wad) {
    launcher_model_start_prepare_disc(m.get(), wad.c_str());
    poll_until_idle(m.get());
  }
  void set_key(const char* key) {
    ASSERT_TRUE(launcher_model_set_system_media_key_path(m.get(), key));
    poll_until_idle(m.get());
  }
};

// A file that failed for another reason than the key is not read again on every key change; one the key
// refused still is, after the key was cleared between (it waits for a key meanwhile), and so is one chosen
// before any key.
TEST(LauncherJobs, OnlyAFileTheKeyRefusedIsTriedAgainWithAnotherKey) {
  KeyedHost k("key-retry-only-refused");
  const std::string damaged = k.wad("damaged.wad", 1);
  k.set_key("wrong");
  k.import(damaged);
  EXPECT_STREQ(k.m->error_text, "The WAD is damaged.");
  EXPECT_STREQ(k.m->failed_disc_path, damaged.c_str());  // nothing installed, and the panel says so
  EXPECT_FALSE(k.m->media_key_refused);
  k.set_key("right");
  EXPECT_EQ(k.m->key_import, LauncherKeyImport::kNone);
  EXPECT_EQ(g_imported, std::vector<std::string>{damaged});

  const std::string wad = k.wad("game.wad", 2);
  k.set_key("wrong");
  k.import(wad);
  EXPECT_TRUE(k.m->media_key_refused);
  k.set_key("");
  EXPECT_EQ(g_imported.size(), 2u);
  // With no key the refused file waits for one, as a file chosen before any key: no failure speaks of a
  // key that is no longer there.
  EXPECT_STREQ(k.m->pending_disc_path, wad.c_str());
  EXPECT_STREQ(k.m->error_text, "");
  EXPECT_STREQ(k.m->failed_disc_path, "");
  k.set_key("right");
  EXPECT_EQ(g_imported, (std::vector<std::string>{damaged, wad, wad}));
  EXPECT_STREQ(k.m->rom_path, wad.c_str());

  const std::string later = k.wad("later.wad", 4);
  k.set_key("");
  k.import(later);
  EXPECT_STREQ(k.m->pending_disc_path, later.c_str());
  k.set_key("right");
  EXPECT_EQ(k.m->key_import, LauncherKeyImport::kDone);
  EXPECT_STREQ(k.m->rom_path, later.c_str());
}

// The key's import keeps its own outcome: a job run after it, and its failure, leave it as it ended, while
// a refusal keeps its own sentence beside the failed file, whatever error is shown later.
TEST(LauncherJobs, TheKeysImportKeepsItsOwnOutcome) {
  KeyedHost k("key-import-outcome");
  const std::string wad = k.wad("demo.wad", 3);
  k.set_key("wrong");
  k.import(wad);
  ASSERT_TRUE(k.m->media_key_refused);
  EXPECT_STREQ(k.m->failed_disc_error, "The WAD does not open with this common key.");
  // A command's error after it: the refusal's sentence stays the refusal's.
  launcher_model_start_rebuild(k.m.get());
  EXPECT_STREQ(k.m->error_text, "Select a ROM before rebuilding.");
  EXPECT_STREQ(k.m->failed_disc_error, "The WAD does not open with this common key.");

  k.set_key("wrong");
  EXPECT_EQ(k.m->key_import, LauncherKeyImport::kFailed);
  EXPECT_STREQ(k.m->key_started_path, wad.c_str());

  ASSERT_TRUE(launcher_model_set_system_media_key_path(k.m.get(), "right"));
  EXPECT_EQ(k.m->key_import, LauncherKeyImport::kRunning);
  poll_until_idle(k.m.get());
  EXPECT_EQ(k.m->key_import, LauncherKeyImport::kDone);
  EXPECT_STREQ(k.m->failed_disc_path, "");

  launcher_model_start_rebuild(k.m.get());
  ASSERT_TRUE(k.m->job_busy);
  EXPECT_EQ(k.m->key_import, LauncherKeyImport::kDone);
  poll_until_idle(k.m.get());
  EXPECT_STREQ(k.m->error_text, "The training run stopped.");
  EXPECT_EQ(k.m->key_import, LauncherKeyImport::kDone);
  EXPECT_STREQ(k.m->key_started_path, wad.c_str());

  // An import the person starts is no longer the key's.
  k.import(wad);
  EXPECT_EQ(k.m->key_import, LauncherKeyImport::kNone);
  EXPECT_STREQ(k.m->key_started_path, "");
}

// A host whose fraction falls back between two reports (a step it counted twice, a second pass): the
// job's progress holds what it showed until the job passes it.
std::vector<float> g_fractions;
std::atomic<int> g_reported{0};
std::atomic<int> g_collected{0};
int wavering_import(const char* source, char* result, int result_size, char*, int, TrelkLauncherCProgressFn progress,
                    void* job) {
  for (const float fraction : g_fractions) {
    progress(job, fraction, "Working");
    ++g_reported;
    while (g_collected < g_reported) std::this_thread::yield();
  }
  std::snprintf(result, result_size, "%s", source);
  return 1;
}

TEST(LauncherJobs, AJobsProgressNeverFallsBack) {
  LauncherTestHost host("wii");
  host.config.disc_prepare_progress = wavering_import;
  host.config.media_key_required = 0;
  ModelHolder m;
  m.init(&host.settings, &host.config);
  g_fractions = {0.1f, 0.5f, 0.25f, 0.75f};
  g_reported = 0;
  g_collected = 0;
  launcher_model_start_prepare_disc(m.get(), "/games/game.wad");
  std::vector<float> shown;
  while (g_collected < static_cast<int>(g_fractions.size())) {
    if (g_reported == g_collected) {
      std::this_thread::yield();
      continue;
    }
    launcher_model_poll_prepare_disc(m.get());
    shown.push_back(m->job_progress);
    ++g_collected;
  }
  poll_until_idle(m.get());
  EXPECT_EQ(shown, (std::vector<float>{0.1f, 0.5f, 0.5f, 0.75f}));
  EXPECT_EQ(m->job_progress, -1.0f) << "a new job starts from nothing";
}

TEST(LauncherJobs, ADlcBatchWithTheSecondFailingReportsEachFile) {
  LauncherTestHost host("wii");
  host.config.media_key_required = 0;
  host.config.dlc_installed_count = nullptr;
  host.answer_once("host.dlc_import", 1);
  host.answer_once("host.dlc_import", 0);
  host.answer_once("host.dlc_import", 1);
  host.out_text("host.dlc_import", 0, "Title key does not match");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  const char* paths[] = {"/dlc/one.wad", "C:\\dlc\\two.wad", "/dlc/three.wad"};
  launcher_model_import_dlcs(m.get(), paths, 3);
  EXPECT_TRUE(m->dlc_running);
  EXPECT_STREQ(m->job_title, "Importing DLC");
  launcher_model_import_dlc(m.get(), "/dlc/four.wad");  // refused while busy
  poll_until_idle(m.get());
  EXPECT_EQ(host.count("host.dlc_import"), 3u);
  ASSERT_NE(m->dlc_report, nullptr);
  EXPECT_STREQ(m->dlc_report, "one.wad: Installed\ntwo.wad: Title key does not match\nthree.wad: Installed\n");
  EXPECT_STREQ(m->dlc_status, "2 installed, 1 failed");
  EXPECT_TRUE(m->dlc_failed);
  EXPECT_FALSE(m->dlc_running);
  EXPECT_STREQ(m->dlc_source, "/dlc/three.wad");
  EXPECT_EQ(m->dlc_installed, 2u);
}

TEST(LauncherJobs, ADlcBatchSkipsBadPathsAndNeedsTheKey) {
  LauncherTestHost host("wii");
  host.config.media_key_required = 1;
  host.config.media_key_present = 0;
  host.config.in_game = 1;
  host.answer("host.dlc_import", 1);
  ModelHolder m;
  m.init(&host.settings, &host.config);
  const std::string overlong(600, 'p');
  const char* paths[] = {"/dlc/a.wad", "", overlong.c_str()};
  launcher_model_import_dlcs(m.get(), paths, 3);
  EXPECT_FALSE(m->job_busy);
  EXPECT_STREQ(m->dlc_status, "Common key required in Settings");
  m->media_key_present = true;
  launcher_model_import_dlcs(m.get(), paths, 3);
  poll_until_idle(m.get());
  EXPECT_EQ(host.count("host.dlc_import"), 1u);
  EXPECT_STREQ(m->dlc_status, "1 installed, 2 failed");
  EXPECT_NE(std::string(m->dlc_report).find(": Invalid or overlong DLC path\n"), std::string::npos);
  const char* one[] = {"/dlc/b.wad"};
  launcher_model_import_dlcs(m.get(), one, 1);
  poll_until_idle(m.get());
  EXPECT_STREQ(m->dlc_status, "1 installed; restart to use");
  EXPECT_FALSE(m->dlc_failed);
}

TEST(LauncherJobs, AModImportWaitsForTheNextFrameToStart) {
  LauncherTestHost host("wii");
  host.answer("mods.resource_import", 1);
  host.progress("mods.resource_import", {{0.5f, "Copying music"}}, true);
  ModelHolder m;
  m.init(&host.settings, &host.config);
  launcher_model_import_mod_resource(m.get(), "pack", "feature", "music", "/music/track.ogg");
  EXPECT_STREQ(m->mod_note, "Select your game image before importing content.");
  std::strcpy(m->rom_path, "/games/game.wad");
  const std::string long_id(96, 'i');
  launcher_model_import_mod_resource(m.get(), long_id.c_str(), "feature", "music", "/music/track.ogg");
  EXPECT_STREQ(m->mod_note, "The selected resource path is too long or invalid.");
  EXPECT_FALSE(m->job_busy);
  launcher_model_import_mod_resource(m.get(), "pack", "feature", "music", "/music/track.ogg");
  EXPECT_TRUE(m->job_busy);
  launcher_model_poll_prepare_disc(m.get());
  EXPECT_EQ(host.count("mods.resource_import"), 0u);
  launcher_model_start_pending_mod_import(m.get());
  poll_until_idle(m.get());
  const auto calls = host.calls("mods.resource_import");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[1], "pack");
  EXPECT_EQ(calls[0].args[4], "/music/track.ogg");
  EXPECT_EQ(calls[0].args[5], "/games/game.wad");
  EXPECT_STREQ(m->mod_note, "Content imported. Changes apply on PLAY.");
}

TEST(LauncherJobs, MissingCallbacksAndOverlongImagePathsAreRefused) {
  LauncherTestHost host("psx");
  host.config.cap_setup = 1;
  const auto rebuild = host.config.rebuild;
  host.config.rebuild = nullptr;
  ModelHolder m;
  m.init(&host.settings, &host.config);
  launcher_model_start_rebuild(m.get());
  EXPECT_FALSE(m->job_busy);
  // Every build job takes the image path whole or not at all.
  host.config.rebuild = rebuild;
  m.init(&host.settings, &host.config);
  const std::string deep = "/" + std::string(700, 'd') + "/game.cue";
  std::strcpy(m->rom_path, deep.c_str());
  m->rom_loaded = true;
  for (auto start :
       {launcher_model_start_rebuild, launcher_model_pgo_confirm_accept, launcher_model_fmv_timing_confirm_accept}) {
    m->error_text[0] = '\0';
    start(m.get());
    EXPECT_FALSE(m->job_busy);
    EXPECT_STREQ(m->error_text, "The system source path is too long.");
  }
  EXPECT_EQ(host.count("host.rebuild") + host.count("host.pgo_optimize") + host.count("host.fmv_timing_optimize"), 0u);
}

TEST(LauncherJobs, AFailedBiosPreparationPutsThePreviousBiosBack) {
  TemporaryFolder folder("bios-prepare");
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  LauncherTestHost host("psx");
  host.config.cap_setup = 1;
  host.config.host_persists_selection = 0;
  host.answer("host.bios_prepare", 0);
  host.out_text("host.bios_prepare", 0, "The BIOS image is damaged.");
  host.progress("host.bios_prepare", {{0.4f, "Compiling"}, {0.9f, ""}}, true);
  ModelHolder m;
  m.init(&host.settings, &host.config);
  std::strcpy(m->settings.bios_path, "/bios/new.bin");
  std::strcpy(m->bios_previous_path, "/bios/old.bin");
  m->bios_restore_pending = true;
  launcher_model_begin_bios_prepare(m.get());
  EXPECT_STREQ(m->status_text, "Compiling BIOS");
  EXPECT_STREQ(m->job_title, "Prepare BIOS");
  poll_until_idle(m.get());
  EXPECT_STREQ(m->settings.bios_path, "/bios/old.bin");
  EXPECT_FALSE(m->bios_restore_pending);
  EXPECT_STREQ(m->error_text, "The BIOS image is damaged.");
  EXPECT_EQ(read_text(folder.path() / "bios.cfg"), "/bios/old.bin\n");
  std::filesystem::current_path(cwd);
  // The sidecars are also kept beside the program; this one is the test's own.
  std::filesystem::remove(std::filesystem::path(lm_executable_folder()) / "bios.cfg");
}

TEST(LauncherJobs, TheSetupErrorIsRevealedOnTwoFrames) {
  ModelHolder m;
  m.init(nullptr, nullptr);
  EXPECT_FALSE(launcher_model_setup_error_reveal(m.get()));
  std::strcpy(m->error_text, "Disc prepare failed.");
  EXPECT_TRUE(launcher_model_setup_error_reveal(m.get()));
  EXPECT_TRUE(launcher_model_setup_error_reveal(m.get()));
  EXPECT_FALSE(launcher_model_setup_error_reveal(m.get()));
}

}  // namespace

namespace {

TEST(LauncherJobs, EveryBuildKindReportsProgressFromTheHostsThreadAndEnds) {
  struct Kind {
    const char* callback;
    void (*start)(LauncherModel*);
    const char* done;
  };
  const Kind kinds[] = {
      {"host.rebuild", launcher_model_start_rebuild, "Built"},
      {"host.pgo_optimize", launcher_model_pgo_confirm_accept, "Optimized"},
      {"host.fmv_timing_optimize", launcher_model_fmv_timing_confirm_accept, "Timed"},
      {"host.toolchain_ensure", launcher_model_start_ensure_toolchain,
       "Build tools ready — continue with BIOS and disc."},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.callback);
    LauncherTestHost host("psx");
    host.config.cap_setup = 1;
    host.config.cap_toolchain = 1;
    host.config.host_persists_selection = 1;
    host.answer("host.toolchain_check", 0);
    host.answer(kind.callback, 1);
    host.out_text(kind.callback, 0, "/build/game.exe");
    host.progress(kind.callback, {{0.5f, "Half way"}, {0.75f, ""}}, true);
    ModelHolder m;
    m.init(&host.settings, &host.config);
    std::strcpy(m->rom_path, "/games/game.cue");
    m->rom_loaded = true;
    kind.start(m.get());
    ASSERT_TRUE(m->job_busy);
    host.wait_for_calls(kind.callback, 1);
    poll_until_idle(m.get());
    EXPECT_STREQ(m->status_text, kind.done);
    EXPECT_STREQ(m->error_text, "");
  }
}

}  // namespace
