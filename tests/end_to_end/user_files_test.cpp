// The files and folders the program is given, against the real program in the mode that reads them. A pipe
// in place of any file it reads never holds it waiting for a writer: it ends by itself, and where the file's
// reader reports, it names the file in one sentence. A WAD or a user folder whose path the user folder's
// records cannot keep is refused with the reason before anything changes. Each run is bounded by the
// program's own exit; nothing here waits on a clock.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "import/common_key.hpp"
#include "import/hex_text.hpp"
#include "launch/gameplay_mods.hpp"
#include "platform/random.hpp"
#include "program_runner.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::end_to_end {
namespace {

namespace fs = std::filesystem;
using sablon::testing::TemporaryFolder;

constexpr const char* kRefusal = "cannot be read: Is a pipe, a device or a socket, not a regular file.";

// One case: the file that becomes a pipe, the program's mode and launcher script that read it (FIFO in
// the script stands for the pipe's path), and whether the reader names the file in a sentence.
struct Case {
  std::string name;
  fs::path (*where)(const fs::path& root);
  std::vector<std::string> arguments;
  std::string script;
  int status;
  bool reported;
  bool remembered = false;  // game-wad.cfg names the pipe as the WAD last chosen
};

fs::path in_package(const fs::path& root, const char* name) { return root / "package" / name; }
fs::path in_user(const fs::path& root, const char* name) { return root / "user" / name; }

// A game package beside a copy of the program, with a good common key kept in its user folder.
struct Package {
  explicit Package(const fs::path& root) : root(root), folder(root / "package"), user(root / "user") {
    fs::create_directories(folder);
    fs::create_directories(user);
    fs::copy_file(SABLON_PROGRAM, folder / "sablon-native");
    sablon::testing::write_text(folder / "game.ini",
                                "[Game]\nBoot=0001000153424c4e\nDspRom=@hle\nDspCoef=@hle\nUid=0x1000\nGid=0x3031\n"
                                "Ios=37\nImport=wad\nName=Sablon Files\n");
    platform::fill_random(key);
    sablon::testing::write_text(user / import::kCommonKeyFile, std::string(key.begin(), key.end()));
  }
  // The demo packed into a WAD at `wad` under the kept key.
  void make_wad(const fs::path& wad) const {
    sablon::testing::write_text(root / "key.txt", import::encode_hex(key) + "\n");
    std::error_code error;
    const auto made = platform::run_process(
        MAKE_WAD, {"0001000153424c4e", "3031", (root / "key.txt").string(), wad.string(), guest_dol("demo")}, {},
        error);
    EXPECT_TRUE(made && made->status == 0) << (made ? made->err : error.message());
  }
  // A run in `arguments`' mode with the launcher script `script`, its window hidden.
  platform::ProcessResult run(const std::vector<std::string>& arguments, const std::string& script,
                              const std::string& user_folder = {}) const {
    platform::ProcessOptions options;
    options.environment = {{"SABLON_USER_DIR", user_folder.empty() ? user.string() : user_folder},
                           {"ZAV_SCRIPT", script},
                           {"MORVIK_RENDER_HIDDEN", "1"},
                           {"SDL_AUDIO_DRIVER", "dummy"},
                           {"GCN_AUDIO", "0"},
                           // The window's libraries stay loaded to the end, so that a leak check sees
                           // what they hold.
                           {"LD_PRELOAD", "libX11.so.6 libGLX_mesa.so.0 /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}};
    std::error_code error;
    auto result = platform::run_process((folder / "sablon-native").string(), arguments, options, error);
    EXPECT_TRUE(result) << error.message();
    return result.value_or(platform::ProcessResult{});
  }
  std::string log() const { return sablon::testing::read_text(user / "game.log"); }
  fs::path root, folder, user;
  import::AesKey key;
};

// True when one line of `text` holds `part`.
bool has_line_with(const std::string& text, const std::string& part) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

TEST(PipeFiles, APipeInPlaceOfAnyFileThatIsReadEndsTheModeThatReadsItInsteadOfHangingIt) {
  const std::vector<std::string> check{"--launcher-check"};
  const std::vector<std::string> launcher{"--launcher"};
  const Case cases[] = {
      {"game.ini", [](const fs::path& r) { return in_package(r, "game.ini"); }, check, "", 2, true},
      {"boot.cfg", [](const fs::path& r) { return in_user(r, "boot.cfg"); }, check, "", 2, true},
      {"config.ini", [](const fs::path& r) { return in_user(r, "config.ini"); }, launcher, "quit", 0, true},
      {"launcher-window.ini", [](const fs::path& r) { return in_user(r, "launcher-window.ini"); }, launcher, "quit", 0,
       true},
      {"game-wad.cfg", [](const fs::path& r) { return in_user(r, "game-wad.cfg"); }, launcher, "quit", 0, true},
      {"gameplay-mods.cfg", [](const fs::path& r) { return in_user(r, launch::kGameplayModsFile); }, launcher, "quit",
       0, true},
      // The launcher start finds no key it can use, and offers to choose one.
      {"the kept key", [](const fs::path& r) { return in_user(r, import::kCommonKeyFile); }, launcher, "quit", 0, true},
      {"the chosen key", [](const fs::path& r) { return r / "chosen.key"; }, launcher, "media-key:FIFO;quit", 0, true},
      // The launcher start looks at the WAD it remembers.
      {"the remembered WAD", [](const fs::path& r) { return r / "remembered.wad"; }, launcher, "quit", 0, false, true},
      {"the chosen WAD", [](const fs::path& r) { return r / "chosen.wad"; }, launcher, "media:FIFO;wait-ready;quit", 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder root{"pipe-files"};
    const Package package{root.path()};
    const fs::path fifo = c.where(root.path());
    if (c.remembered) sablon::testing::write_text(package.user / "game-wad.cfg", fifo.string() + "\n");
    std::error_code error;
    fs::remove(fifo, error);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
    std::string script = c.script;
    if (const auto at = script.find("FIFO"); at != std::string::npos) script.replace(at, 4, fifo.string());
    const auto run = package.run(c.arguments, script);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    const std::string said = run.out + run.err + package.log();
    if (c.reported) {
      EXPECT_TRUE(has_line_with(said, fifo.string() + " " + kRefusal)) << said;
    }
  }
}

// A WAD chosen on the game panel whose name is not UTF-8 text would be imported, and then never be known
// again: the import refuses it, with the reason on the page, and the user folder holds no title.
TEST(UserPaths, AWadWhoseNameIsNotUtf8IsRefusedOnThePage) {
  TemporaryFolder root{"user-paths"};
  const Package package{root.path()};
  const fs::path wad = root.path() / "caf\xE9.wad";
  package.make_wad(wad);
  const auto run = package.run({"--launcher"}, "media:" + wad.string() + ";wait-ready;quit");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has_line_with(package.log(), "[dbg] page error: The game WAD " + (root.path() / "caf?.wad").string() +
                                               " cannot be imported: its path is not UTF-8 text; rename the file or "
                                               "its folder."))
      << package.log();
  EXPECT_FALSE(fs::exists(package.user / "boot.cfg"));
  EXPECT_TRUE(fs::is_empty(package.user / "nand"));
}

// A user folder whose path is not UTF-8 text would take an import whose profile could never be mounted: the
// launcher refuses to start, in one sentence, and makes nothing.
TEST(UserPaths, AUserFolderWhosePathIsNotUtf8IsRefusedBeforeAnythingIsMade) {
  TemporaryFolder root{"user-paths"};
  const Package package{root.path()};
  const fs::path latin = root.path() / "caf\xE9";
  for (const char* mode : {"--launcher", "--launcher-check"}) {
    const auto run = package.run({mode}, "quit", latin.string());
    EXPECT_EQ(run.status, 2) << mode;
    EXPECT_TRUE(has_line_with(run.out + run.err, "SABLON_USER_DIR gives a folder that is not UTF-8 text."))
        << mode << run.out << run.err;
    EXPECT_FALSE(fs::exists(latin)) << mode;
  }
}

}  // namespace
}  // namespace sablon::end_to_end
#endif
