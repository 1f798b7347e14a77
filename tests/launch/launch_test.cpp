// The user folder, the installed game's checks and the hand-off to the game run, against real folders,
// the game run's own command-line parser and outside tools.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <span>

#include "../import/wad_fixture.hpp"
#include "../ios/tools.hpp"
#include "app/command_line.hpp"
#include "app/game_run.hpp"
#include "import/boot_record.hpp"
#include "import/common_key.hpp"
#include "import/hex_text.hpp"
#include "import/title_install.hpp"
#include "launch/game_run.hpp"
#include "launch/launcher_check.hpp"
#include "launch/play.hpp"
#include "launch/user_folder.hpp"
#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "support/fault_injection.hpp"
#include "support/links.hpp"
#include "support/linux_tools.hpp"
#include "support/nand_profile.hpp"
#include "support/permission_bits.hpp"

namespace sablon::launch {
namespace {

namespace fs = std::filesystem;
using sablon::testing::TemporaryFolder;
using namespace sablon::import::testing;

// Sets an environment variable for the scope of a test.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    platform::set_environment_variable(name_, value);
  }
  ~ScopedVariable() { platform::set_environment_variable(name_, previous_); }

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// What jq makes of a JSON line with `filter`.
// The lines name files in the test's own folder, which differs every run, so no run of jq can be kept for
// them: the tests that read them skip where jq cannot run.
std::string jq(const std::string& line, const std::string& filter) {
  TemporaryFolder folder{"jq"};
  sablon::testing::write_text(folder.path() / "line.json", line);
  return sablon::ios::testing::run_tool("jq -r '" + filter + "' " +
                                        sablon::ios::testing::quoted(folder.path() / "line.json"))
      .output;
}

TEST(UserFolder, IsTheVariablesFolderElseThePreferenceFolderAndOwnerOnly) {
  TemporaryFolder folder{"user"};
  const PreferenceFolder preference = [&](const std::string& name) { return folder.path() / "prefs" / name; };
  std::string sentence;
  {
    ScopedVariable unset{kUserFolderVariable, std::nullopt};
    EXPECT_EQ(choose_user_folder("Sablon Demo", preference, sentence), folder.path() / "prefs" / "Sablon Demo");
    EXPECT_FALSE(choose_user_folder("Sablon Demo", {}, sentence));
    EXPECT_NE(sentence.find("SABLON_USER_DIR is not set"), std::string::npos) << sentence;
  }
  ScopedVariable chosen{kUserFolderVariable, (folder.path() / "chosen").string()};
  const auto user = choose_user_folder("Sablon Demo", preference, sentence);
  ASSERT_EQ(user, folder.path() / "chosen");
  ASSERT_TRUE(prepare_user_folder(*user, sentence)) << sentence;
  sablon::testing::expect_permission_bits(*user, 0700u);
  sablon::testing::expect_permission_bits(*user / "nand", 0700u);
  EXPECT_TRUE(fs::is_directory(*user / "data") && fs::is_directory(*user / "cache"));
  EXPECT_TRUE(prepare_user_folder(*user, sentence)) << "a second start finds it made";

  sablon::testing::write_text(folder.path() / "file", "x");
  EXPECT_FALSE(prepare_user_folder(folder.path() / "file" / "user", sentence));
  EXPECT_NE(sentence.find("The user folder " + (folder.path() / "file" / "user").string() + " cannot be made"),
            std::string::npos)
      << sentence;
  SABLON_MAKE_LINK(*user, folder.path() / "link");
  EXPECT_FALSE(prepare_user_folder(folder.path() / "link", sentence));
  EXPECT_NE(sentence.find("it is a link"), std::string::npos) << sentence;
}

// A folder that Windows would read as another (one relative to its drive's current folder, a name whose
// last dot it drops, a device) is refused in one sentence rather than made and used.
TEST(UserFolder, AVariableThatThisSystemWouldReadOtherwiseIsRefused) {
  const PreferenceFolder preference = [](const std::string& name) { return fs::path("prefs") / name; };
  for (const std::string text : {"C:nand", "C:\\Users\\save.", "C:\\Users\\aux\\sablon"}) {
    ScopedVariable chosen{kUserFolderVariable, text};
    std::string sentence;
    const auto user = choose_user_folder("Sablon Demo", preference, sentence);
#ifdef _WIN32
    EXPECT_FALSE(user) << text;
    EXPECT_NE(sentence.find("SABLON_USER_DIR gives a folder that this system would read otherwise ("),
              std::string::npos)
        << sentence;
#else
    EXPECT_EQ(user, fs::absolute(text)) << "a plain name here";
#endif
  }
}

// The profile below the user folder takes its paths as UTF-8 text: a folder whose path is not would be taken,
// an import would replace the title there, and the profile could then never be mounted. Such a folder is
// refused before anything is made, from either source. Windows names are UTF-16, where this cannot arise.
#ifndef _WIN32
TEST(UserFolder, AFolderWhosePathIsNotUtf8IsRefusedBeforeAnythingIsMade) {
  TemporaryFolder folder{"user"};
  const fs::path latin = folder.path() / "caf\xE9";
  std::string sentence;
  {
    ScopedVariable chosen{kUserFolderVariable, latin.string()};
    EXPECT_FALSE(choose_user_folder("Sablon Demo", {}, sentence));
    EXPECT_EQ(sentence, "SABLON_USER_DIR gives a folder that is not UTF-8 text.");
  }
  ScopedVariable unset{kUserFolderVariable, std::nullopt};
  EXPECT_FALSE(choose_user_folder("Sablon Demo", [&](const std::string&) { return latin / "Sablon Demo"; }, sentence));
  EXPECT_NE(sentence.find("The preference folder of Sablon Demo has a path that is not UTF-8 text; set "
                          "SABLON_USER_DIR to another folder."),
            std::string::npos)
      << sentence;
  EXPECT_FALSE(fs::exists(latin));
}
#endif

TEST(UserFolder, StandardOutputAndErrorGoToGameLog) {
  TemporaryFolder folder{"log"};
  sablon::testing::write_text(folder.path() / kGameLogFile, "an earlier run\n");
  const int status = platform::run_in_child([&] {
    std::string sentence;
    if (!redirect_to_game_log(folder.path(), sentence)) return 3;
    std::printf("{\"line\":1}\n");
    std::fprintf(stderr, "a report\n");
    std::printf("{\"line\":2}\n");
    std::fflush(stdout);
    return 0;
  });
  EXPECT_EQ(status, 0);
  // The log's streams are text streams, whose lines end in CR LF on Windows.
#ifdef _WIN32
  const std::string end = "\r\n";
#else
  const std::string end = "\n";
#endif
  EXPECT_EQ(sablon::testing::read_text(folder.path() / kGameLogFile),
            "{\"line\":1}" + end + "a report" + end + "{\"line\":2}" + end);
  fs::create_directories(folder.path() / "taken" / kGameLogFile);
  std::string sentence;
  EXPECT_FALSE(redirect_to_game_log(folder.path() / "taken", sentence));
  EXPECT_NE(sentence.find("something other than a file is in its place"), std::string::npos) << sentence;
}

TEST(GameRunInProcess, TheCommittedHomeMenuSwitchReachesTheMachineAndTheLog) {
  TemporaryFolder folder{"home-mod"};
  for (const bool disable : {false, true}) {
    const int status = platform::run_in_child([&] {
      std::string sentence;
      if (!redirect_to_game_log(folder.path(), sentence)) return 3;
      app::GameRunArgs args;
      args.dol = std::string(SABLON_GUEST_DIR) + "/kit_sample.dol";
      args.max_cycles = 1000;
      args.disable_home_menu = disable;
      return app::run_game(args);
    });
    EXPECT_EQ(status, 0);
    const std::string log = sablon::testing::read_text(folder.path() / kGameLogFile);
    EXPECT_EQ(log.find("[input-mod] disable-home-menu=1") != std::string::npos, disable) << log;
    EXPECT_NE(log.find("\"reason\":\"cycle-limit\""), std::string::npos) << "the run's line ends the log: " << log;
  }
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    sablon::testing::write_text(exe() / "game.ini",
                                fmt::format("[Game]\nBoot={:016x}\nGraphics=renderer.so\nDspRom=@hle\nDspCoef=@hle\n"
                                            "Uid={}\nGid={}\nIos=37\nImport=wad\nName=Demo\n",
                                            kGameTitle, kGameUser, kGameGroup));
    std::string sentence;
    ASSERT_TRUE(prepare_user_folder(user(), sentence)) << sentence;
  }
  fs::path exe() const { return folder_.path(); }
  fs::path user() const { return folder_.path() / "user"; }
  TitlePackage package() const {
    std::string sentence;
    return *open_title_package(exe(), sentence);
  }
  void import_game() {
    const auto wad = folder_.path() / "game.wad";
    sablon::ios::testing::write_file(wad, import::write_wad(game_title(), key_, random_key()));
    std::string sentence;
    ASSERT_TRUE(import::store_common_key(user(), key_, sentence)) << sentence;
    ASSERT_TRUE(import::import_game_wad(
        {.wad = wad, .user_folder = user(), .title_id = kGameTitle, .uid = kGameUser, .gid = kGameGroup}, key_,
        sentence))
        << sentence;
  }
  CheckOutcome check() {
    ScopedVariable chosen{kUserFolderVariable, user().string()};
    return launcher_check(exe(), {});
  }

  TemporaryFolder folder_{"installed"};
  import::AesKey key_ = random_key();
};

TEST_F(Installed, TheCheckAnswersOneLineAndRefusesAChangedBootContent) {
  CheckOutcome outcome = check();
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.line.find("No game WAD has been imported yet"), std::string::npos) << outcome.line;

  import_game();
  outcome = check();
  EXPECT_EQ(outcome.status, 0) << outcome.line;
  const auto boot = import::managed_profile(user(), kGameTitle) / "title/00010001/5342414e/content/00000001.app";
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  const auto fields = jq(outcome.line, ".launcher_check, .title, .boot");
  EXPECT_EQ(fields, "ok\n000100015342414e\n" + boot.string() + "\n");

  auto bytes = sablon::ios::testing::file_bytes(boot);
  bytes[10] ^= 1;
  sablon::ios::testing::write_file(boot, bytes);
  outcome = check();
  EXPECT_EQ(outcome.status, 2);
  const auto reason = jq(outcome.line, ".reason");
  EXPECT_EQ(reason, "The installed boot content " + boot.string() + " has changed since it was imported.\n");
}

// Inside the managed profile a link is refused on purpose, whatever it leads to, and the sentence says so.
TEST_F(Installed, ALinkInsideTheProfileIsRefusedAsALink) {
  import_game();
  const auto boot = import::managed_profile(user(), kGameTitle) / "title/00010001/5342414e/content/00000001.app";
  fs::rename(boot, folder_.path() / "boot.app");
  SABLON_MAKE_LINK(folder_.path() / "boot.app", boot);
  const CheckOutcome outcome = check();
  EXPECT_EQ(outcome.status, 2);
  // The line is JSON, where a Windows path's separators are escaped: the file's name stands for it.
  EXPECT_NE(outcome.line.find("00000001.app cannot be read: Is a link, and links are not followed here."),
            std::string::npos)
      << outcome.line;
}

TEST_F(Installed, APackageProfileIsCheckedThroughTheTitleServices) {
  const auto profile = folder_.path() / "profile";
  sablon::testing::ProfileBuilder builder{profile};
  sablon::testing::TitleSpec title{.title_id = kGameTitle, .group_id = kGameGroup, .boot_index = 0};
  title.contents.push_back({.content_id = 5, .index = 0, .shared = true, .data = boot_program(500, 0)});
  builder.title(title).uid(kGameTitle, kGameUser);
  sablon::testing::write_text(exe() / "game.ini", fmt::format("[Game]\nBoot={:016x}\nUid={}\nGid={}\nIos=37\n"
                                                              "Nand=profile\nName=Demo\n",
                                                              kGameTitle, kGameUser, kGameGroup));
  CheckOutcome outcome = check();
  EXPECT_EQ(outcome.status, 0) << outcome.line;
  // The line is JSON, in which a Windows path's separators are escaped.
  std::string boot_text;
  for (const char c : (profile / "shared1" / "00000000.app").string())
    boot_text += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_NE(outcome.line.find(boot_text), std::string::npos) << outcome.line;

  sablon::testing::write_text(profile / "shared1/00000000.app", "changed");
  outcome = check();
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.line.find("cannot be launched: its installation fails a check"), std::string::npos) << outcome.line;

  sablon::testing::write_text(exe() / "game.ini", fmt::format("[Game]\nBoot={:016x}\nUid=1\nGid={}\nIos=37\n"
                                                              "Nand=profile\nName=Demo\n",
                                                              kGameTitle, kGameGroup));
  outcome = check();
  EXPECT_NE(outcome.line.find("does not boot title 000100015342414e with the user id 00000001"), std::string::npos)
      << outcome.line;
}

// What a run would refuse to boot, the check refuses too: a boot content the title services prove but that
// is no program.
TEST_F(Installed, TheCheckRefusesABootContentThatIsNoProgram) {
  const auto profile = folder_.path() / "profile";
  sablon::testing::ProfileBuilder builder{profile};
  sablon::testing::TitleSpec title{.title_id = kGameTitle, .group_id = kGameGroup, .boot_index = 0};
  title.contents.push_back({.content_id = 0, .index = 0, .shared = false, .data = {0x42}});
  builder.title(title).uid(kGameTitle, kGameUser);
  sablon::testing::write_text(exe() / "game.ini", fmt::format("[Game]\nBoot={:016x}\nUid={}\nGid={}\nIos=37\n"
                                                              "Nand=profile\nName=Demo\n",
                                                              kGameTitle, kGameUser, kGameGroup));
  const CheckOutcome outcome = check();
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.line.find("its boot content is no program the console runs: it is truncated: 1 bytes"),
            std::string::npos)
      << outcome.line;
}

TEST_F(Installed, ADamagedTableIsRefusedWithWhatToDoAndDoingItLetsTheGameRun) {
  import_game();
  const auto table = import::managed_profile(user(), kGameTitle) / "fst.bin";
  sablon::testing::write_text(table, std::string(300, '\xff'));
  CheckOutcome outcome = check();
  EXPECT_EQ(outcome.status, 2);
  std::string table_text;
  for (const char c : table.string()) table_text += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_NE(outcome.line.find("fst.bin is damaged. Delete " + table_text), std::string::npos) << outcome.line;
  fs::remove(table);
  outcome = check();
  EXPECT_EQ(outcome.status, 0) << outcome.line;
}

[[maybe_unused]] const bool kImportRegistered = platform::register_child_work("game import", import_in_child);

// A kill inside the commit, once the new boot content is in place and boot.cfg still the old one, is what
// used to leave a title that the check and Play refused; the check now completes the install first.
TEST_F(Installed, TheCheckCompletesAnInstallThatAKillCutShort) {
  import_game();
  const auto wad = folder_.path() / "v2.wad";
  sablon::ios::testing::write_file(wad, import::write_wad(game_title(2, 40), key_, random_key()));
  const auto profile = import::managed_profile(user(), kGameTitle);
  const auto prepared = folder_.path() / "prepared";
  fs::copy(user(), prepared, fs::copy_options::recursive);
  bool cut = false;
  std::string sentence;
  for (u32 step = 1; step < 200 && !cut; ++step) {
    fs::remove_all(user());
    fs::copy(prepared, user(), fs::copy_options::recursive);
    const bool killed = sablon::testing::run_killed(
        "game import",
        {platform::path_to_utf8(wad), platform::path_to_utf8(user()), import::encode_hex(key_), std::to_string(step)});
    ASSERT_TRUE(killed) << "the import ended before its boot content and its record disagreed";
    cut = !import::verify_installed_title(user(), profile, kGameTitle, sentence);
  }
  ASSERT_TRUE(cut);
  EXPECT_TRUE(sentence.find("cannot be read") != std::string::npos ||
              sentence.find("has changed since it was imported") != std::string::npos)
      << sentence;
  const CheckOutcome outcome = check();
  EXPECT_EQ(outcome.status, 0) << outcome.line;
  const auto record = import::read_boot_record(user(), sentence);
  ASSERT_TRUE(record) << sentence;
  EXPECT_EQ(record->wad_path, fs::absolute(wad).string()) << "the new install, completed";
}

TEST(GameWindow, TakesTheLaunchersCentreAtTheWindowScale) {
  struct Case {
    LauncherWindowFrame launcher;
    s32 scale;
    LauncherWindowFrame game;
  };
  const Case cases[] = {
      {{90, 72, 1100, 880}, 1, {320, 272, 640, 480}},
      {{90, 72, 1100, 880}, 2, {0, 32, 1280, 960}},       // larger than the launcher: it spills around it
      {{90, 72, 1100, 880}, 0, {320, 272, 640, 480}},     // scales outside 1 to 8 are taken into it
      {{0, 0, 640, 480}, 9, {-2240, -1680, 5120, 3840}},  // the renderer keeps it on the display
      {{-1800, -100, 820, 601}, 1, {-1710, -40, 640, 480}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game_window_frame(c.launcher, c.scale), c.game)
        << c.launcher.x << "," << c.launcher.y << " " << c.launcher.width << "x" << c.launcher.height << " at "
        << c.scale;
  }
}

TEST_F(Installed, TheGameRunIsBuiltInMemoryAndNamesTheKeyByItsFileOnly) {
  import_game();
  std::string sentence;
  const auto game = verify_installation(package(), user(), sentence);
  ASSERT_TRUE(game) << sentence;
  const LaunchOptions options{.cycles = 5'000'000, .mem1_output = "/tmp/mem1.bin", .volume = 50};
  const auto arguments = game_run_arguments(package(), user(), *game, options);
  const auto parsed = app::parse_game_run(arguments, true);
  ASSERT_TRUE(parsed.args) << parsed.error;
  EXPECT_EQ(parsed.args->dol, game->boot_content.string());
  EXPECT_EQ(parsed.args->max_cycles, 5'000'000u);
  EXPECT_EQ(parsed.args->mem1_output, "/tmp/mem1.bin");
  EXPECT_EQ(parsed.args->dsp, std::make_pair(std::string("@hle"), std::string("@hle")));
  ASSERT_TRUE(parsed.args->nand);
  EXPECT_EQ(parsed.args->nand->profile, import::managed_profile(user(), kGameTitle).string());
  EXPECT_EQ(parsed.args->nand->uid, kGameUser);
  EXPECT_EQ(parsed.args->nand->gid, kGameGroup);
  ASSERT_TRUE(parsed.args->gx);
  EXPECT_EQ(parsed.args->gx->library, (exe() / "renderer.so").string());
  EXPECT_EQ(parsed.args->gx->data_dir, (user() / "data").string());
  EXPECT_EQ(parsed.args->gx->cache_dir, (user() / "cache").string());
  EXPECT_EQ(parsed.args->ios_profile, 37u);
  EXPECT_TRUE(app::parse_game_run(game_run_arguments(package(), user(), *game, {}), true).args)
      << "the default limit is the longest a windowed run takes";

  std::vector<std::string> names;
  for (const auto& [name, value] : game_run_environment(package(), options)) names.push_back(name + "=" + value);
  EXPECT_EQ(names, (std::vector<std::string>{"SABLON_WINDOW=1", "SABLON_WINDOW_TITLE=Demo", "GCN_WINDOW=1",
                                             "GCN_AUDIO=1", "GCN_AUDIO_VOLUME=50", "MORVIK_RENDER_HIDDEN=0"}));

  const std::string line = launch_decision_line(package(), user(), *game, options);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  const auto fields = jq(line, ".launch_decision, .common_key, .volume, .arguments[0]");
  EXPECT_EQ(fields, "play\nwii-common-key.bin\n50\n" + game->boot_content.string() + "\n");
  const std::string key_text = import::encode_hex(key_);
  EXPECT_EQ(line.find(key_text.substr(0, 8)), std::string::npos) << "the key's bytes are never shown";
}

TEST_F(Installed, PlayImportsAWadThatIsNotTheRecordedOneAndRunsTheRecordedOneAsItIs) {
  const auto first = folder_.path() / "first.wad";
  sablon::ios::testing::write_file(first, import::write_wad(game_title(1), key_, random_key()));
  std::string sentence;
  EXPECT_FALSE(prepare_play(package(), user(), first, {}, sentence));
  EXPECT_NE(sentence.find("No common key is set"), std::string::npos) << sentence;
  ASSERT_TRUE(import::store_common_key(user(), key_, sentence)) << sentence;

  auto play = prepare_play(package(), user(), first, {}, sentence);
  ASSERT_TRUE(play) << sentence;
  EXPECT_TRUE(play->imported);
  EXPECT_EQ(remembered_wad(user()), fs::absolute(first));
  EXPECT_TRUE(wad_is_recorded(user(), first));
  const auto boot_cfg = sablon::testing::read_text(user() / import::kBootRecordFile);

  play = prepare_play(package(), user(), first, {}, sentence);
  ASSERT_TRUE(play) << sentence;
  EXPECT_FALSE(play->imported) << "the recorded WAD is not imported again";
  EXPECT_FALSE(play->disable_home_menu) << "the package's default";
  EXPECT_EQ(sablon::testing::read_text(user() / import::kBootRecordFile), boot_cfg);
  EXPECT_EQ(play->arguments.front(), play->game.boot_content.string());
  EXPECT_EQ(play->environment.size(), 6u);

  // The same path with other bytes is another WAD.
  sablon::ios::testing::write_file(first, import::write_wad(game_title(2, 9), key_, random_key()));
  EXPECT_FALSE(wad_is_recorded(user(), first));
  play = prepare_play(package(), user(), first, {}, sentence);
  ASSERT_TRUE(play) << sentence;
  EXPECT_TRUE(play->imported);

  // A WAD that cannot be imported refuses the run and leaves the installed title to the next start.
  const auto other = folder_.path() / "other.wad";
  sablon::ios::testing::write_file(other, import::write_wad(game_title(3), random_key(), random_key()));
  EXPECT_FALSE(prepare_play(package(), user(), other, {}, sentence));
  EXPECT_NE(sentence.find("other.wad"), std::string::npos) << sentence;
  EXPECT_TRUE(verify_installation(package(), user(), sentence)) << sentence;
}

// A WAD that the person chose through their own link is imported once through it, and then known as the
// recorded one, as the same file chosen directly would be.
TEST_F(Installed, PlayTakesAWadChosenThroughALinkOnce) {
  const auto wad = folder_.path() / "real.wad";
  sablon::ios::testing::write_file(wad, import::write_wad(game_title(1), key_, random_key()));
  SABLON_MAKE_LINK(wad, folder_.path() / "linked.wad");
  std::string sentence;
  ASSERT_TRUE(import::store_common_key(user(), key_, sentence)) << sentence;
  auto play = prepare_play(package(), user(), folder_.path() / "linked.wad", {}, sentence);
  ASSERT_TRUE(play) << sentence;
  EXPECT_TRUE(play->imported);
  play = prepare_play(package(), user(), folder_.path() / "linked.wad", {}, sentence);
  ASSERT_TRUE(play) << sentence;
  EXPECT_FALSE(play->imported) << "the recorded WAD is not imported again";
}

// The WAD's identity kept at its import: a WAD whose size and time stamp are those kept is known without
// being read (here, other bytes of the same size under the kept time stamp still count as it); one
// touched since is read again, known by its digest, and kept with its new time stamp; one with other bytes
// and a new time stamp is found out; a damaged or missing identity only costs a reading.
TEST_F(Installed, AWadUnchangedSinceItsImportIsKnownWithoutReadingItAndAChangedOneIsFoundOut) {
  const auto wad = folder_.path() / "game.wad";
  sablon::ios::testing::write_file(wad, import::write_wad(game_title(), key_, random_key()));
  const auto an_hour_ago = fs::last_write_time(wad) - std::chrono::hours(1);
  fs::last_write_time(wad, an_hour_ago);
  std::string sentence;
  ASSERT_TRUE(import::store_common_key(user(), key_, sentence)) << sentence;
  ASSERT_TRUE(prepare_play(package(), user(), wad, {}, sentence)) << sentence;
  const fs::path identity = user() / kWadIdentityFile;
  ASSERT_TRUE(fs::exists(identity));
  EXPECT_TRUE(wad_is_recorded(user(), wad));

  const auto bytes = sablon::testing::read_text(wad);
  std::string other = bytes;
  other[other.size() / 2] ^= 1;
  sablon::testing::write_text(wad, other);
  fs::last_write_time(wad, an_hour_ago);
  EXPECT_TRUE(wad_is_recorded(user(), wad)) << "known by its size and time stamp alone";

  sablon::testing::write_text(wad, bytes);
  const auto touched = an_hour_ago + std::chrono::minutes(5);
  fs::last_write_time(wad, touched);
  const std::string kept = sablon::testing::read_text(identity);
  EXPECT_TRUE(wad_is_recorded(user(), wad)) << "read again and known by its digest";
  EXPECT_NE(sablon::testing::read_text(identity), kept) << "kept with its new time stamp";

  sablon::testing::write_text(wad, other);
  fs::last_write_time(wad, touched + std::chrono::minutes(5));
  EXPECT_FALSE(wad_is_recorded(user(), wad));
  sablon::testing::write_text(wad, bytes);
  fs::last_write_time(wad, touched);
  for (const std::string damaged : {"size=1\n", "", "size=12\nmodified=3\nwad-sha256=00\n"}) {
    sablon::testing::write_text(identity, damaged);
    EXPECT_TRUE(wad_is_recorded(user(), wad)) << damaged;
  }
  fs::remove(identity);
  EXPECT_TRUE(wad_is_recorded(user(), wad));
  // A WAD written a moment ago keeps no identity: its time stamp may yet be that of another write.
  fs::remove(identity);
  sablon::testing::write_text(wad, bytes);
  EXPECT_TRUE(wad_is_recorded(user(), wad));
  EXPECT_FALSE(fs::exists(identity));
}

// The digest of a file read in pieces, across the piece's edge, as sha256sum takes it; a file larger than
// the limit is refused without being read (it is sparse, so it costs the disk nothing).
TEST(WadDigest, IsTakenInPiecesAndRefusesAFileLargerThanTheLimit) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  TemporaryFolder folder{"digest"};
  const fs::path file = folder.path() / "piece.bin";
  for (const u64 size : {u64{0}, u64{1}, (u64{1} << 20) - 1, u64{1} << 20, (u64{1} << 20) + 1, u64{3} << 20}) {
    std::string bytes(size, '\0');
    for (u64 i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + (i >> 12));
    sablon::testing::write_text(file, bytes);
    std::error_code error;
    const auto digest = torvane::runner::sha256_of_file(file, u64{4} << 20, error);
    ASSERT_TRUE(digest) << size << " " << error.message();
    const auto expected = sablon::ios::testing::run_tool("sha256sum " + sablon::ios::testing::quoted(file)).output;
    EXPECT_EQ(torvane::runner::sha256_hex(*digest), expected.substr(0, 64)) << size;
  }
  fs::resize_file(file, (u64{4} << 20) + 1);
  std::error_code error;
  EXPECT_FALSE(torvane::runner::sha256_of_file(file, u64{4} << 20, error));
  EXPECT_EQ(error, std::errc::file_too_large);
}

}  // namespace
}  // namespace sablon::launch
