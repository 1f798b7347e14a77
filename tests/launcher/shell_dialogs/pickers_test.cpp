// The pickers through SDL's own dialog code, with a stand-in zenity on PATH that records its arguments
// and answers as the test asks.
#include "launcher/shell/pickers.hpp"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "launcher/api/settings.hpp"
#include "launcher/api/view.hpp"
#include "launcher/run/run.hpp"
#include "launcher/shell/picker_rules.hpp"
#include "launcher_frame/stand_in_frame.hpp"
#include "launcher_host/launcher_host.hpp"
#include "platform/path_text.hpp"
#include "support/display_tools.hpp"
#include "support/linux_tools.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

// SDL's file dialogs allocate a record per request inside SDL, whose frames carry no symbols, and do not
// free all of it once they have answered; the picker under test owns none of it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL3.so\n"; }

namespace {

// SDL starts programs with its own copy of the environment, so both get each change.
void set_variable(const char* name, const std::string& value) {
  sablon::testing::set_environment(name, value.c_str());
  SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name, value.c_str(), true);
}
void unset_variable(const char* name) {
  sablon::testing::unset_environment(name);
  SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name);
}

using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;

TEST(PickerRules, ListsFiltersAndChecksExtensions) {
  const char* discs[] = {"*.iso", "*.ISO", "*.cue"};
  EXPECT_EQ(sablon::launcher::picker_filter_text(discs, 3, "Disc images"), "Disc images (.iso, .cue)");
  const char* wad_only[] = {"*.wad"};
  EXPECT_EQ(sablon::launcher::picker_filter_text(wad_only, 1, "Original WiiWare game (*.wad)"),
            "Original WiiWare game (*.wad)");
  EXPECT_EQ(sablon::launcher::picker_filter_text(discs, 3, "Disc images (*.iso)"), "Disc images (*.iso) (.iso, .cue)");
  const char* wad_or_any[] = {"*.wad", "*"};
  EXPECT_EQ(sablon::launcher::picker_extension_list(wad_or_any, 2), ".wad (other filenames also shown)");
  EXPECT_EQ(sablon::launcher::picker_extension_list(nullptr, 0), "Any file");
  const char* wad[] = {"*.wad", nullptr, ""};
  struct Case {
    const char* path;
    const char* const* patterns;
    int count;
    bool accepted;
  };
  const char* odd[] = {"game.*", "*."};
  const Case cases[] = {
      {"/games/GAME.WAD", wad, 3, true},
      {"/games/game.wad.bak", wad, 3, false},
      {"C:\\games\\x.wad", wad, 3, true},
      {"/games.wad/README", wad, 3, false},
      {"/games/noext", wad, 3, false},
      {"/games/noext", wad_or_any, 2, true},
      {"/games/anything.bin", wad_or_any, 2, true},
      {"/games/game.x", odd, 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sablon::launcher::picker_accepts(c.path, c.patterns, c.count), c.accepted) << c.path;
  bool any = false;
  const char* mixed[] = {"*.wad", "*.WAD", "*.*", "*.a b", "*.tar.gz"};
  EXPECT_EQ(sablon::launcher::picker_dialog_extensions(mixed, 5, any), (std::vector<std::string>{"wad", "tar.gz"}));
  EXPECT_TRUE(any);
}

// A dialog's answer that this system would read as another file is no choice, with one sentence.
TEST(PickerRules, APathThatThisSystemWouldReadOtherwiseIsNoChoice) {
  using sablon::launcher::picked_path_problem;
  EXPECT_EQ(picked_path_problem("C:\\Games\\Disc one.iso"), std::nullopt);
  for (const char* path : {"C:\\Games\\aux.iso", "C:\\Games\\disc.", "C:disc.iso"}) {
    const auto problem = picked_path_problem(path);
#ifdef _WIN32
    ASSERT_TRUE(problem) << path;
    EXPECT_EQ(problem->rfind("This path cannot be used here: ", 0), 0u) << *problem;
    EXPECT_EQ(problem->back(), '.') << *problem;
#else
    EXPECT_EQ(problem, std::nullopt) << "a plain name here: " << path;
#endif
  }
}

class ZenityPicker : public ::testing::Test {
 protected:
  void SetUp() override {
    SABLON_SKIP_ON_WINDOWS("SDL's file dialogs on Windows are the system's own, with no program on PATH to stand in");
    const std::string script = folder.file("zenity");
    std::ofstream(script) << "#!/bin/sh\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$ZENITY_LOG\"\n"
                             "echo --- >> \"$ZENITY_LOG\"\n"
                             "case \"$*\" in *--file-selection*) ;; *) exit 0 ;; esac\n"
                             "[ -f \"$ZENITY_ANSWER\" ] || exit 1\n"
                             "cat \"$ZENITY_ANSWER\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    set_variable("PATH", folder.path().string() + ":" + old_path);
    set_variable("SDL_FILE_DIALOG_DRIVER", "zenity");
    set_variable("ZENITY_LOG", log());
    set_variable("ZENITY_ANSWER", folder.file("answer"));
  }
  void TearDown() override {
    set_variable("PATH", old_path);
    unset_variable("SDL_FILE_DIALOG_DRIVER");
  }
  std::string log() const { return folder.file("log"); }
  void answer(const std::string& path) { std::ofstream(folder.file("answer")) << path << "\n"; }

  TemporaryFolder folder{"zenity"};
  std::string old_path;
};

TEST_F(ZenityPicker, PassesTheFiltersAndReturnsTheChosenPath) {
  EXPECT_TRUE(launcher_native_file_picker_available());
  answer("/home/me/My Games/Game One.wad");
  const char* wad[] = {"*.wad"};
  char out[256] = "old";
  EXPECT_EQ(launcher_try_pick_file("Choose the game", wad, 1, "Original WiiWare game", out, sizeof out), 1);
  EXPECT_STREQ(out, "/home/me/My Games/Game One.wad");
  const std::string args = read_text(log());
  EXPECT_NE(args.find("Choose the game"), std::string::npos) << args;
  EXPECT_NE(args.find("Original WiiWare game (.wad)"), std::string::npos) << args;
  EXPECT_NE(args.find("*.wad"), std::string::npos) << args;

  // A path longer than the buffer is no choice: a save would otherwise name another file.
  char small[16] = "old";
  EXPECT_EQ(launcher_try_pick_file("Choose the game", wad, 1, nullptr, small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(launcher_try_pick_save_file("Save", wad, 1, "Game", small, sizeof small), 0);
  EXPECT_STREQ(small, "");

  answer("/home/me/folder");
  EXPECT_EQ(launcher_try_pick_folder_in("Where", "/home", out, sizeof out), 1);
  EXPECT_STREQ(out, "/home/me/folder");
  EXPECT_EQ(launcher_try_pick_file(nullptr, wad, 1, nullptr, nullptr, 5), -1);
  EXPECT_EQ(launcher_try_pick_file(nullptr, wad, 1, nullptr, out, 0), -1);

  std::filesystem::remove(folder.file("answer"));
  EXPECT_EQ(launcher_try_pick_file("Choose", wad, 1, nullptr, out, sizeof out), 0) << "cancelled";
  EXPECT_STREQ(out, "");
}

// Answers SDL's warning box as a person would: waits for a window of the given title to appear (xdotool's
// search does not read the UTF-8 name that SDL gives it), notes that it did, then focuses it and presses
// Enter until it has gone: the window is listed before it is mapped, and focusing it before then fails
// and presses nothing. It runs in a process group of its own, so that a box that never comes leaves
// nothing waiting. Its files are written whole under another name and then renamed, so that each is
// there complete or not at all.
class WarningBoxAnswerer {
 public:
  WarningBoxAnswerer(const TemporaryFolder& folder, const std::string& title)
      : pid_file_(folder.file("answerer.pid")), seen_file_(folder.file("box-seen")) {
    std::filesystem::remove(pid_file_);
    std::filesystem::remove(seen_file_);
    const std::string script = folder.file("answer-box");
    std::ofstream(script)
        << "#!/bin/sh\n"
           "echo $$ > \"$1.part\" && mv \"$1.part\" \"$1\"\n"
           "while :; do\n"
           "  id=$(xwininfo -root -tree | awk -v t=\"\\\"$3\\\":\" 'index($0, t) { print $1; exit }')\n"
           "  [ -n \"$id\" ] && break\n"
           "  sleep 0.05\n"
           "done\n"
           "echo \"$id\" > \"$2.part\" && mv \"$2.part\" \"$2\"\n"
           "while xwininfo -id \"$id\" >/dev/null 2>&1; do\n"
           "  xdotool windowfocus \"$id\" key Return\n"
           "  sleep 0.1\n"
           "done\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    thread_ = std::thread([this, command = "setsid '" + script + "' '" + pid_file_ + "' '" + seen_file_ + "' '" +
                                           title + "' >/dev/null 2>&1"] {
      (void)sablon::testing::display_command(command);
      ended_ = true;
    });
  }
  ~WarningBoxAnswerer() {
    if (!seen()) {
      // The box never came: the answerer is still searching, unless it never started.
      while (!std::filesystem::exists(pid_file_) && !ended_) std::this_thread::yield();
      if (std::filesystem::exists(pid_file_)) {
        const long group = std::stol(read_text(pid_file_));
        (void)sablon::testing::display_command("kill -KILL -- -" + std::to_string(group));
      }
    }
    thread_.join();
  }
  // Written before Enter is pressed, so it is there once the box has closed.
  bool seen() const { return std::filesystem::exists(seen_file_); }

 private:
  std::string pid_file_, seen_file_;
  std::atomic<bool> ended_ = false;
  std::thread thread_;
};

TEST_F(ZenityPicker, ARefusedExtensionWarnsAndClearsTheOutput) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the warning box needs a display: run under scripts/with-display";
  const char* wad[] = {"*.wad"};
  // Each case has a title of its own, so that no box of an earlier case can be taken for its box.
  const struct {
    const char* chosen;
    const char* title;
  } cases[] = {{"/home/me/game.wad.bak", "Choose the game"}, {"/home/me/README", "Choose a game"}};
  for (const auto& c : cases) {
    answer(c.chosen);
    char out[256] = "old";
    WarningBoxAnswerer answerer(folder, c.title);
    EXPECT_EQ(launcher_try_pick_file(c.title, wad, 1, nullptr, out, sizeof out), 0) << c.chosen;
    EXPECT_STREQ(out, "") << c.chosen;
    EXPECT_TRUE(answerer.seen()) << "no warning titled with the dialog's title for " << c.chosen;
  }
  // Without a title the warning takes the dialog's own.
  answer("/home/me/game.iso");
  char out[256] = "old";
  WarningBoxAnswerer answerer(folder, "Select file");
  EXPECT_FALSE(launcher_pick_file(nullptr, wad, 1, nullptr, out, sizeof out));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(answerer.seen());
}

// With the self-test switch on, a launcher run asks for a game file, reports the answer on standard
// output and ends as a failed start, before any window or settings file.
TEST_F(ZenityPicker, TheRunsSelfTestReportsOneDialogAndOpensNoWindow) {
  struct Case {
    const char* value;
    bool runs;
  };
  const Case cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"false", false}, {"", false}};
  answer("/home/me/My Games/game.wad");
  for (const Case& c : cases) {
    set_variable("TRELK_UI_PICKER_SELFTEST", c.value);
    if (c.runs) {
      sablon::testing::LauncherTestHost host{"wii"};
      const std::string config_ini = folder.file("config.ini");
      host.config.settings_path = config_ini.c_str();
      LauncherSettings settings{};
      char out[64] = "untouched";
      const int frames_before = sablon::testing::stand_in_frame_record().runs;
      ::testing::internal::CaptureStdout();
      const int result = trelk_launcher_run_window("Launcher", &settings, &host.config, nullptr, nullptr, out, 64);
      const std::string printed = ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(result, kRunFailure) << c.value;
      EXPECT_EQ(printed,
                "[picker-selftest] native_available=1\n"
                "[picker-selftest] result=1 path=[/home/me/My Games/game.wad]\n"
                "[picker-selftest] builtin_fallback=no\n")
          << c.value;
      EXPECT_EQ(sablon::testing::stand_in_frame_record().runs, frames_before) << "no frame loop ran";
      EXPECT_STREQ(out, "untouched");
      EXPECT_FALSE(std::filesystem::exists(config_ini)) << "no settings were loaded or saved";
      EXPECT_NE(read_text(log()).find("Select game file"), std::string::npos) << "the dialog's title";
    } else {
      EXPECT_FALSE(launcher_file_picker_selftest()) << '"' << c.value << '"';
    }
  }
  // A cancelled dialog is reported as such.
  std::filesystem::remove(folder.file("answer"));
  set_variable("TRELK_UI_PICKER_SELFTEST", "1");
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(launcher_file_picker_selftest());
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("result=0 path=[]\n"), std::string::npos);
  unset_variable("TRELK_UI_PICKER_SELFTEST");
}

TEST(PickerAvailability, NeitherPortalNorZenity) {
  SABLON_SKIP_ON_WINDOWS("Windows always has its own file dialogs");
  TemporaryFolder empty("no-zenity");
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* old_bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string bus = old_bus ? old_bus : "";
  sablon::testing::set_environment("PATH", sablon::platform::path_to_utf8(empty.path()));
  sablon::testing::unset_environment("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_FALSE(launcher_native_file_picker_available());
  sablon::testing::set_environment("PATH", old_path.c_str());
  if (old_bus) sablon::testing::set_environment("DBUS_SESSION_BUS_ADDRESS", bus.c_str());
}

}  // namespace
