// The keyboard profile folder under the user's application-data folder, named in UTF-8 text with the
// system's own separator, and profiles saved and listed there.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "launcher/binds/stores/keyboard_profiles.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {
namespace {

const char* const kKeyIds[] = {"Up", "Down"};
s32 no_key(const TkuiKbpAdapter*, const char*, int, int, int) { return 0; }
s32 no_default(const TkuiKbpAdapter*, int, int, int) { return 0; }
void keep(const TkuiKbpAdapter*, const char*, int, const s32*) {}

// Variables set or removed for one test; what was there comes back after it.
class Variables {
 public:
  void set(const std::string& name, const std::optional<std::string>& value) {
    saved_.emplace_back(name, platform::environment_variable(name));
    set_environment(name, value);
  }
  ~Variables() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) platform::set_environment_variable(it->first, it->second);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(KeyboardProfileFolder, IsInTheUsersApplicationDataFolder) {
  TemporaryFolder home{"profile-home"};
  const std::string base = home.file("d\xC3\xA9j\xC3\xA0 \xE6\x97\xA5");
  Variables variables;
  variables.set("TRELK_UI_KEYBOARD_PROFILES_DIR", std::nullopt);
#ifdef _WIN32
  // The roaming application-data folder; the variables of a Linux home are not read.
  variables.set("APPDATA", base);
  variables.set("XDG_CONFIG_HOME", "C:\\xdg");
  variables.set("HOME", "C:\\home");
  const std::string expected = base + "\\trelk-ui\\keyboard-profiles\\nes";
  const std::string expected_own = base + "\\ostrand\\keyboard-profiles";
  const char* const gone = "APPDATA";
#else
  variables.set("APPDATA", "/appdata");
  variables.set("XDG_CONFIG_HOME", base);
  const std::string expected = base + "/trelk-ui/keyboard-profiles/nes";
  const std::string expected_own = base + "/ostrand/keyboard-profiles";
  const char* const gone = "XDG_CONFIG_HOME";
#endif
  TkuiKbpAdapter nes{};
  nes.system = "nes";
  nes.player_count = 1;
  nes.key_count = 2;
  nes.slot_count = 1;
  nes.key_ids = kKeyIds;
  nes.get = no_key;
  nes.def = no_default;
  nes.apply = keep;
  char dir[1024] = "x";
  ASSERT_TRUE(tkui_kbp_dir(&nes, dir, sizeof dir));
  EXPECT_EQ(dir, expected);

  // Saved, listed and found there, through a folder whose name goes beyond ASCII.
  EXPECT_EQ(tkui_kbp_save_as(&nes, dir, "Pad", "", 0, 0), kKbpDone);
  EXPECT_TRUE(std::filesystem::is_regular_file(platform::path_from_utf8(expected) / "Pad.ini"));
  char names[3][kTkuiKbpNameSize] = {};
  EXPECT_EQ(tkui_kbp_list(dir, names, 3), 2);
  EXPECT_STREQ(names[1], "Pad");
  char in_use[kTkuiKbpNameSize] = "";
  EXPECT_EQ(tkui_kbp_rename(dir, "Pad", "Pad two"), kKbpDone);
  EXPECT_EQ(tkui_kbp_load(&nes, dir, "Pad two", "", 0), kKbpDone);
  EXPECT_TRUE(tkui_kbp_in_use(&nes, dir, "", 0, in_use, sizeof in_use));
  EXPECT_EQ(tkui_kbp_delete(dir, "Pad two"), kKbpDone);
  EXPECT_EQ(tkui_kbp_list(dir, names, 3), 1);

  nes.dir_default = "ostrand/keyboard-profiles";
  ASSERT_TRUE(tkui_kbp_dir(&nes, dir, sizeof dir));
  EXPECT_EQ(dir, expected_own);
  variables.set(gone, std::nullopt);
#ifndef _WIN32
  variables.set("HOME", std::nullopt);
#endif
  EXPECT_FALSE(tkui_kbp_dir(&nes, dir, sizeof dir)) << "no application-data folder";
  EXPECT_STREQ(dir, "");
}

}  // namespace
}  // namespace sablon::testing
