/*
 * Checks the text form of the keyboard and mouse settings and the separate sensitivity file. A
 * settings text is a sensitivity, an invert flag, one comma-joined token per action and, for some
 * layouts, a version marker; the number of actions and the marker together decide whether it is
 * accepted. The marker also decides which old defaults give way to today's. The tests build texts
 * from the actions table and load them through a string stream, while the sensitivity test works
 * on real files in a temporary folder.
 */
#include "renderer/orlith/input/keyboard_mouse_settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace morvik::keyboard_mouse {
namespace {

namespace fs = std::filesystem;

constexpr Binding key(std::int32_t code) { return {BindingKind::Key, code}; }
constexpr Binding mouse(std::int32_t code) { return {BindingKind::Mouse, code}; }

// "100 0" and `count` action tokens of the defaults, then `tail`.
std::string text(int count, const std::string& tail, const std::string& head = "100 0") {
  // Tokens carry their own leading space, so the tail needs one before its marker, and an empty
  // head lets the result be appended to a longer text.
  std::string out = head;
  for (int i = 0; i < count; ++i) out += " " + encode_bindings(actions[static_cast<std::size_t>(i)].defaults);
  return out + tail;
}

bool load(Settings& settings, const std::string& s) {
  std::istringstream in{s};
  return settings.load(in);
}

TEST(KeyboardMouseBindings, EncodesThreeEntriesAlways) {
  EXPECT_EQ(encode_bindings({key(42), {}, {}}), "key:42,none,none");
  EXPECT_EQ(encode_bindings({mouse(3), key(8), mouse(1)}), "mouse:3,key:8,mouse:1");
}

TEST(KeyboardMouseBindings, LoadsEveryAcceptedLayout) {
  Settings settings;
  ASSERT_TRUE(load(settings, text(22, " bindings-v4", "200 1")));
  EXPECT_EQ(settings.sensitivity, 200);
  EXPECT_TRUE(settings.invert);
  EXPECT_EQ(settings.bindings, Settings::default_bindings());

  // Actions the text does not reach keep their defaults.
  Settings unmarked;
  // Two tokens here and 16 from text() make 18 actions without a marker. text() starts again at
  // actions[0], so the third token holds the first action's defaults.
  ASSERT_TRUE(load(unmarked, "150 0 key:5 mouse:2 " + text(16, "", "")));
  EXPECT_EQ(unmarked.bindings[kForward], (ActionBindings{key(5), {}, {}}));
  EXPECT_EQ(unmarked.bindings[kBack], (ActionBindings{mouse(2), {}, {}}));
  EXPECT_EQ(unmarked.bindings[kMenuConfirm], actions[kMenuConfirm].defaults);
  EXPECT_TRUE(load(unmarked, text(20, "")));
  EXPECT_TRUE(load(unmarked, text(20, " bindings-v2")));
  EXPECT_TRUE(load(unmarked, text(22, " bindings-v3 anything after the marker")));
}

TEST(KeyboardMouseBindings, RefusesBadTextsAndKeepsTheSettings) {
  // The texts with a bad entry carry 1 + 21 = 22 actions and the version 4 marker, so nothing but
  // that entry can cause the refusal. The sensitivities 24 and 401 lie one step outside the range
  // of 25 to 400.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no marker after 22 actions", text(22, "")},
      {"unknown marker", text(22, " bindings-v5")},
      {"version-2 marker after 22 actions", text(22, " bindings-v2")},
      {"19 unmarked actions", text(19, "")},
      {"21 unmarked actions", text(21, "")},
      {"sensitivity 24", text(22, " bindings-v4", "24 0")},
      {"sensitivity 401", text(22, " bindings-v4", "401 0")},
      {"invert 2", text(22, " bindings-v4", "100 2")},
      {"empty entry", "100 0 key:4,,key:5" + text(21, " bindings-v4", "")},
      {"fourth entry", "100 0 key:4,key:5,key:6,key:7" + text(21, " bindings-v4", "")},
      {"key 512", "100 0 key:512" + text(21, " bindings-v4", "")},
      {"key 0", "100 0 key:0" + text(21, " bindings-v4", "")},
      {"mouse 6", "100 0 mouse:6" + text(21, " bindings-v4", "")},
      {"negative", "100 0 key:-4" + text(21, " bindings-v4", "")},
      {"plus sign", "100 0 key:+4" + text(21, " bindings-v4", "")},
      {"non-digit", "100 0 key:4a" + text(21, " bindings-v4", "")},
      {"no number", "100 0 key:" + text(21, " bindings-v4", "")},
      {"overflow", "100 0 key:99999999999" + text(21, " bindings-v4", "")},
      {"other prefix", "100 0 pad:1" + text(21, " bindings-v4", "")},
      {"empty text", ""},
  };
  for (const auto& [what, bad] : cases) {
    Settings settings;
    // Values set beforehand show whether a refused text was applied in part.
    settings.sensitivity = 333;
    settings.bindings[kFire] = {key(9), {}, {}};
    EXPECT_FALSE(load(settings, bad)) << what;
    EXPECT_EQ(settings.sensitivity, 333) << what;
    EXPECT_EQ(settings.bindings[kFire], (ActionBindings{key(9), {}, {}})) << what;
  }
}

TEST(KeyboardMouseBindings, OlderTextsTakeTodaysDefaultsOnlyWhereTheOldOnesStand) {
  // Texts of 22 actions that hold the old defaults of menu-back, alternate-hold and lock-on.
  const auto with_old_defaults = [](const std::string& lock_on, const std::string& marker) {
    std::string out = "100 0";
    for (int i = 0; i < kActions; ++i) {
      std::string token = encode_bindings(actions[static_cast<std::size_t>(i)].defaults);
      if (i == kMenuBack) token = "key:42";
      if (i == kAlternateHold) token = "key:8";
      if (i == kLockOn) token = lock_on;
      out += " " + token;
    }
    // An empty marker leaves a space at the end of the text, which the unmarked case below relies
    // on.
    return out + " " + marker;
  };
  Settings v3;
  ASSERT_TRUE(load(v3, with_old_defaults("key:225,key:229", "bindings-v3")));
  // Key 9 goes in front and the old keys move back one place, which fits because the third entry
  // was free.
  EXPECT_EQ(v3.bindings[kLockOn], (ActionBindings{key(9), key(225), key(229)}));
  EXPECT_EQ(v3.bindings[kMenuBack], (ActionBindings{key(42), {}, {}}));      // step 1 is not for version 3
  EXPECT_EQ(v3.bindings[kAlternateHold], (ActionBindings{key(8), {}, {}}));  // nor step 2

  Settings v4;
  ASSERT_TRUE(load(v4, with_old_defaults("key:225,key:229", "bindings-v4")));
  EXPECT_EQ(v4.bindings[kLockOn], (ActionBindings{key(225), key(229), {}}));

  // Key 9 bound elsewhere (here in the alternate-y row) stops the lock-on step.
  std::string taken = with_old_defaults("key:225,key:229", "bindings-v3");
  // rfind takes the last key:8 in the text, and the replacement has the same length, so the count
  // of 22 actions stays as it was.
  taken.replace(taken.rfind("key:8"), 5, "key:9");
  Settings kept;
  ASSERT_TRUE(load(kept, taken));
  EXPECT_EQ(kept.bindings[kLockOn], (ActionBindings{key(225), key(229), {}}));

  // An unmarked text of 20 actions runs every step.
  std::string unmarked = with_old_defaults("key:225,key:229", "");
  // The first cut drops the trailing space, the next two the last two actions, so 22 become 20.
  unmarked = unmarked.substr(0, unmarked.rfind(' '));
  unmarked = unmarked.substr(0, unmarked.rfind(' '));
  unmarked = unmarked.substr(0, unmarked.rfind(' '));
  Settings old;
  ASSERT_TRUE(load(old, unmarked));
  // Step 1 adds mouse 3 to menu-back, step 2 moves alternate-hold from key 8 to mouse 3, and step
  // 3 puts key 9 in front of lock-on.
  EXPECT_EQ(old.bindings[kMenuBack], (ActionBindings{key(42), mouse(3), {}}));
  EXPECT_EQ(old.bindings[kAlternateHold], (ActionBindings{mouse(3), {}, {}}));
  EXPECT_EQ(old.bindings[kLockOn], (ActionBindings{key(9), key(225), key(229)}));
}

TEST(KeyboardMouseSensitivity, SavesThroughARenameAndReadsOnlyTheRange) {
  const fs::path folder =
      fs::temp_directory_path() / ("sensitivity-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // The seed can repeat between runs, so a folder left by an earlier one is removed first.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "sensitivity.txt";
  std::int32_t value = 100;
  EXPECT_FALSE(read_sensitivity(file, value));
  ASSERT_TRUE(save_sensitivity(file, 250));
  {
    // Closed before the file is written again: Windows neither replaces nor removes an open file.
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "250\n");
  }
  EXPECT_TRUE(read_sensitivity(file, value));
  EXPECT_EQ(value, 250);
  for (const char* bad : {"401\n", "24\n", "abc\n"}) {
    // The temporary stream closes at the end of the statement, so the text is written out before
    // it is read.
    std::ofstream(file) << bad;
    EXPECT_FALSE(read_sensitivity(file, value)) << bad;
    EXPECT_EQ(value, 250) << bad;
  }
  std::ofstream(file) << "400";
  EXPECT_TRUE(read_sensitivity(file, value));
  EXPECT_EQ(value, 400);

  // An empty path is refused, and a folder that does not exist is not created: both saves report
  // false.
  EXPECT_FALSE(save_sensitivity({}, 100));
  EXPECT_FALSE(save_sensitivity(folder / "missing" / "sensitivity.txt", 100));
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"sensitivity.txt"});  // no temporary file stays behind
  fs::remove_all(folder);
}

}  // namespace
}  // namespace morvik::keyboard_mouse
