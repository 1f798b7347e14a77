// A pipe in place of each file the program reads, against the real program in the mode that reads it: the
// program never waits for a writer. It ends by itself, and where the file's reader reports, it names the
// file in one sentence. Each run is bounded by the program's own exit; nothing here waits on a clock.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "import/common_key.hpp"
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
    const fs::path package = root.path() / "package", user = root.path() / "user";
    fs::create_directories(package);
    fs::create_directories(user);
    fs::copy_file(SABLON_PROGRAM, package / "sablon-native");
    sablon::testing::write_text(package / "game.ini",
                                "[Game]\nBoot=0001000153424c4e\nDspRom=@hle\nDspCoef=@hle\nUid=0x1000\nGid=0x3031\n"
                                "Ios=37\nImport=wad\nName=Sablon Pipes\n");
    // A good key is kept, so that only the pipe stands in the way.
    import::AesKey key;
    platform::fill_random(key);
    sablon::testing::write_text(user / import::kCommonKeyFile, std::string(key.begin(), key.end()));
    std::error_code error;
    const fs::path fifo = c.where(root.path());
    if (c.remembered) sablon::testing::write_text(user / "game-wad.cfg", fifo.string() + "\n");
    fs::remove(fifo, error);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
    std::string script = c.script;
    if (const auto at = script.find("FIFO"); at != std::string::npos) script.replace(at, 4, fifo.string());
    platform::ProcessOptions options;
    options.environment = {{"SABLON_USER_DIR", user.string()},
                           {"ZAV_SCRIPT", script},
                           {"MORVIK_RENDER_HIDDEN", "1"},
                           {"SDL_AUDIO_DRIVER", "dummy"},
                           {"GCN_AUDIO", "0"},
                           // The window's libraries stay loaded to the end, so that a leak check sees
                           // what they hold.
                           {"LD_PRELOAD", "libX11.so.6 libGLX_mesa.so.0 /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}};
    const auto run = platform::run_process((package / "sablon-native").string(), c.arguments, options, error);
    ASSERT_TRUE(run) << error.message();
    EXPECT_EQ(run->status, c.status) << run->out << run->err;
    const std::string said = run->out + run->err + sablon::testing::read_text(user / "game.log");
    if (c.reported) {
      // One line names the pipe and says what it is.
      std::istringstream lines(said);
      bool named = false;
      for (std::string line; std::getline(lines, line);)
        named = named || (line.find(fifo.string() + " " + kRefusal) != std::string::npos);
      EXPECT_TRUE(named) << said;
    }
  }
}

}  // namespace
}  // namespace sablon::end_to_end
#endif
