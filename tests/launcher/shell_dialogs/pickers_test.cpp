// The pickers through SDL's own dialog code, with a stand-in zenity on PATH that records its arguments
// and answers as the test asks.
#include "launcher/shell/pickers.hpp"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/shell/picker_rules.hpp"
#include "support/temporary_folder.hpp"

// SDL's file dialogs allocate a record per request inside SDL, whose frames carry no symbols, and do not
// free all of it once they have answered; the picker under test owns none of it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL3.so\n"; }

namespace {

// SDL starts programs with its own copy of the environment, so both get each change.
void set_variable(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);
  SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name, value.c_str(), true);
}
void unset_variable(const char* name) {
  unsetenv(name);
  SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name);
}

using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;

TEST(PickerRules, ListsFiltersAndChecksExtensions) {
  const char* discs[] = {"*.iso", "*.ISO", "*.cue"};
  EXPECT_EQ(sablon::launcher::picker_filter_text(discs, 3, "Disc images"), "Disc images (.iso, .cue)");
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

class ZenityPicker : public ::testing::Test {
 protected:
  void SetUp() override {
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

TEST(PickerAvailability, NeitherPortalNorZenity) {
  TemporaryFolder empty("no-zenity");
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* old_bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string bus = old_bus ? old_bus : "";
  setenv("PATH", empty.path().c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_FALSE(launcher_native_file_picker_available());
  setenv("PATH", old_path.c_str(), 1);
  if (old_bus) setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
}

}  // namespace
