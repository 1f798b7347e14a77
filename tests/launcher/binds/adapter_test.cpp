// The binding adapter as the Wii host uses it: the settings record's arrays and the [KeyMap] hotkeys.
#include <SDL3/SDL_keycode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/settings/settings_file.hpp"
#include "launcher_host/launcher_host.hpp"
#include "platform/process.hpp"
#include "stores/outside_tools.hpp"
#include "support/links.hpp"
#include "support/linux_tools.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {
namespace {

struct AdapterTest : ::testing::Test {
  TemporaryFolder user{"binds"};
  std::string config = user.file("config.ini");
  std::string keybinds = user.file("keybinds.ini");  // only for a console store; the Wii host opens none
  LauncherTestHost host{"wii"};
  LauncherModel model{};

  void SetUp() override {
    host.config.settings_path = config.c_str();
    host.config.keybinds_path = keybinds.c_str();
    // Index 2 is player 3 in the adapter's calls, which count players from 1. The same 7 goes into
    // the settings and the defaults, so a reset can be told from the edits to 44.
    host.settings.binding_key[2][5] = 7;
    host.defaults.binding_key[2][5] = 7;
  }
  void TearDown() override { launcher_model_release(&model); }

  // Starts a launcher run over: releases the old model, clears it, copies the settings in and
  // loads the bindings. Releasing first lets a test call it twice to read config.ini afresh.
  void build() {
    launcher_model_release(&model);
    model = LauncherModel{};
    launcher_model_init(&model, &host.settings, &host.config, nullptr);
    launcher_binds_load(&model, host.config.settings_path, host.config.keybinds_path);
  }
  // Binary mode keeps the carriage returns and tabs of a test's text as written. The temporary
  // stream closes at the end of the statement, so the file is complete before build() reads it.
  void write_config(const std::string& text) { std::ofstream(config, std::ios::binary) << text; }
  std::string label(int hotkey) const { return model.hotkey_labels[hotkey]; }
};

// Collects the paths below a folder, not their contents. Two equal listings show that no file was
// added or left behind, even if one was rewritten.
std::set<std::string> listing(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) names.insert(entry.path().string());
  return names;
}

TEST_F(AdapterTest, WiiHostKeepsKeysAndPadsInTheSettingsArraysWhateverTheCaseOfItsId) {
  build();
  ASSERT_TRUE(host_array_bindings(&model));
  const LauncherSystemProfile* wii = model.system_profile;
  LauncherSystemProfile shouted = *wii;
  // Only the case of the id differs from the real profile, so the second check shows that the id
  // is compared without regard to case.
  shouted.console_id = "WII";
  model.system_profile = &shouted;
  ASSERT_TRUE(host_array_bindings(&model));
  // This call counts players from 0, so 2 is the player that the edits below name as 3. The result
  // is also the first row past the end, used as a refused row.
  const int rows = launcher_model_active_button_count(&model, 2);
  ASSERT_GT(rows, 5);
  const auto labels_before = std::string(model.binding_key_text[5]);

  launcher_binds_set_button(&model, 3, 5, 44);
  EXPECT_EQ(model.settings.binding_key[2][5], 44);
  // The adapter changes only the code in the settings record; the row's displayed text is not its
  // to update.
  EXPECT_EQ(model.binding_key_text[5], labels_before);

  const LauncherSettings before = model.settings;
  struct Refused {
    int player, row;
    s32 code;
  };
  // One value wrong at a time: 518 is the first code above the range (517 is accepted below), -1
  // is under it, rows is one past the last row, and players 0 and 9 do not exist. The comparison
  // covers the whole record, so a write that strayed to another player or row would show too.
  for (const Refused& r : {Refused{3, 5, 518}, Refused{3, 5, -1}, Refused{3, rows, 4}, Refused{3, -1, 4},
                           Refused{0, 5, 4}, Refused{9, 5, 4}}) {
    launcher_binds_set_button(&model, r.player, r.row, r.code);
    EXPECT_EQ(std::memcmp(&model.settings, &before, sizeof before), 0) << r.player << " " << r.row << " " << r.code;
  }
  launcher_binds_set_button(&model, 3, 5, 517);
  EXPECT_EQ(model.settings.binding_key[2][5], 517);

  // Without the host's flag the arrays are not the adapter's to change.
  model.cap_host_bindings = false;
  // With the flag off, neither the load nor an edit may touch the arrays, so the 517 stored above
  // has to survive both calls.
  EXPECT_FALSE(host_array_bindings(&model));
  launcher_binds_load(&model, host.config.settings_path, host.config.keybinds_path);
  launcher_binds_set_button(&model, 3, 5, 9);
  EXPECT_EQ(model.settings.binding_key[2][5], 517);
  model.system_profile = nullptr;
  EXPECT_FALSE(host_array_bindings(&model));
  EXPECT_FALSE(host_array_bindings(nullptr));
  // Puts back the profile that the initialisation chose, because shouted is a local that is gone
  // by the time TearDown releases the model.
  model.system_profile = wii;
}

TEST_F(AdapterTest, PadEditsBecomeBindingCodes) {
  build();
  struct Case {
    int kind, value, direction;
    s32 expected;  // -1: nothing changes
  };
  // Kind 1 is a button, stored as value + 1, so button 7 gives 8 and 0 stays free for unbound.
  // Kind 2 is an axis, stored as 100 + 2 * value, plus 1 for the positive direction: axis 2 gives
  // 105 or 104, axis 5 upwards gives 111. Kind 0 clears the row whatever the other numbers are.
  // Button 32, axis 6, negative values, a direction other than 1 or -1 for an axis, and kind 3 are
  // refused.
  const Case cases[] = {{1, 7, 0, 8},   {1, 0, 1, 1},   {1, 31, 0, 32}, {2, 2, 1, 105}, {2, 2, -1, 104},
                        {2, 5, 1, 111}, {0, 9, 9, 0},   {2, 6, 1, -1},  {1, 32, 0, -1}, {2, 2, 0, -1},
                        {2, 2, 2, -1},  {1, -1, 0, -1}, {2, -1, 1, -1}, {3, 0, 1, -1}};
  for (const Case& c : cases) {
    // Set again before each case, so a refused edit shows as 55 and not as the code the previous
    // case stored.
    model.settings.binding_pad[0][1] = 55;
    launcher_binds_set_pad_button(&model, 1, 1, c.kind, c.value, c.direction);
    EXPECT_EQ(model.settings.binding_pad[0][1], c.expected < 0 ? 55 : c.expected)
        << c.kind << " " << c.value << " " << c.direction;
  }
  // Player 9 and the first row past the last one. The final case above was refused, so 55 is still
  // in place to show that neither call wrote to it.
  launcher_binds_set_pad_button(&model, 9, 1, 1, 3, 0);
  launcher_binds_set_pad_button(&model, 1, launcher_model_active_button_count(&model, 0), 1, 3, 0);
  EXPECT_EQ(model.settings.binding_pad[0][1], 55);
}

TEST_F(AdapterTest, ResetRestoresThePlayersDefaults) {
  build();
  launcher_binds_set_button(&model, 3, 5, 44);
  launcher_binds_set_pad_button(&model, 3, 5, 1, 4, 0);
  // A second player's edit, which must outlive the reset of player 3.
  launcher_binds_set_button(&model, 2, 5, 45);
  launcher_binds_reset_player(&model, 3);
  EXPECT_EQ(model.settings.binding_key[2][5], 7);
  EXPECT_EQ(model.settings.binding_pad[2][5], host.defaults.binding_pad[2][5]);
  EXPECT_EQ(model.settings.binding_key[1][5], 45);
}

TEST_F(AdapterTest, HotkeysStartAtTheirDefaultsWithoutAConfigFile) {
  build();
  EXPECT_EQ(label(0), "Alt+Return");
  // A hotkey without a default key still has a label; it is this text, not an empty string.
  EXPECT_EQ(label(5), "(unbound)");
  EXPECT_EQ(label(7), "Keypad +");
  EXPECT_EQ(label(20), "PrintScreen");
}

TEST_F(AdapterTest, KeyMapLinesSetTheirHotkeysLabels) {
  // Each line tries one reading rule. Section and key names match in any case, lines under other
  // sections do not count, a line starting with # is skipped, and both none and (Unbound) clear a
  // hotkey. A heading without its closing bracket still ends [KeyMap], so Fullscreen below it
  // keeps Alt+Return.
  write_config(
      "[Video]\n"
      "Reset = F1\n"
      "\t  [ keymap ]\n"
      "Pause = F2\n"
      "[KEYMAP]\r\n"
      "   reset\t =  F11   # the key I like\r\n"
      "# Pause = F3\n"
      "PAUSEDIMMED = none\n"
      "Turbo = (Unbound)\n"
      "VolumeUp = #\n"
      "VolumeDown=Shift+#  \n"
      "Rewind = F8#F9\n"
      "QuickSave\n"
      "Screenshot = a very long key name that does not fit in a label\n"
      "[Other\n"
      "Fullscreen = F12\n");
  build();
  EXPECT_EQ(label(1), "F11");
  EXPECT_EQ(label(2), "Shift+P");  // under "[ keymap ]", whose name has blanks
  EXPECT_EQ(label(3), "(unbound)");
  EXPECT_EQ(label(4), "(unbound)");
  // A # opens a comment after a blank that follows a value, as in the Reset line. It is part of
  // the key when it is the whole value, follows a plus sign, or stands inside a word as in F8#F9.
  EXPECT_EQ(label(7), "#");
  EXPECT_EQ(label(8), "Shift+#");
  EXPECT_EQ(label(14), "F8#F9");
  // A line without an equals sign sets nothing, so the default stays.
  EXPECT_EQ(label(18), "F5");
  // The label holds 31 characters and a terminator, so the text is cut right after the blank that
  // follows "does".
  EXPECT_EQ(label(20), "a very long key name that does ");
  EXPECT_EQ(label(0), "Alt+Return");
}

TEST_F(AdapterTest, AHotkeyReachesKeyMapAtOnceAndReadsBackInANewProcess) {
  write_config("[Video]\nScale = 3\n");
  const auto before = listing(user.path());
  build();
  // Left and right modifiers are stored alike, as Ctrl, Alt or Shift, and in a fixed order
  // whatever the flags' order.
  launcher_binds_set_hotkey(&model, 1, SDLK_R, SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT);
  EXPECT_EQ(label(1), "Ctrl+Shift+R");
  launcher_binds_set_hotkey(&model, 7, SDLK_KP_PLUS, SDL_KMOD_RALT);
  launcher_binds_set_hotkey(&model, 8, SDLK_HASH, 0);
  // Key 0 means no key, so the modifier held with it is dropped and the hotkey becomes unbound.
  launcher_binds_set_hotkey(&model, 9, 0, SDL_KMOD_LCTRL);
  EXPECT_EQ(label(9), "(unbound)");
  launcher_binds_set_hotkey(&model, 21, SDLK_A, 0);
  launcher_binds_set_hotkey(&model, -1, SDLK_A, 0);
  // On this host, button and pad edits go to the settings record, so they must neither create
  // keybinds.ini nor show in the listing below.
  launcher_binds_set_button(&model, 1, 0, 44);
  launcher_binds_set_pad_button(&model, 1, 0, 1, 3, 0);

  const std::string text = read_text(config);
  EXPECT_NE(text.find("[Video]\nScale = 3\n"), std::string::npos) << text;
  // Each text includes its line end, so a value with anything after it would not match. A cleared
  // hotkey is written as None; leaving the line out would bring its default back on the next load.
  for (const char* line :
       {"Reset = Ctrl+Shift+R\n", "VolumeUp = Alt+Keypad +\n", "VolumeDown = #\n", "DisplayPerf = None\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(listing(user.path()), before);

  TemporaryFolder out{"binds-child"};
  const std::string labels = out.file("labels");
  // The child fills a model of its own from config.ini and reports through a file, since what it
  // changes in memory does not reach this process. The stream closes when the lambda returns,
  // before the labels are read.
  const int status = platform::run_in_child([&] {
    LauncherModel fresh{};
    launcher_model_init(&fresh, &host.settings, &host.config, nullptr);
    launcher_binds_load(&fresh, config.c_str(), nullptr);
    std::ofstream file(labels, std::ios::binary);
    for (int i : {1, 7, 8, 9}) file << fresh.hotkey_labels[i] << "\n";
    launcher_model_release(&fresh);
    return 0;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(read_text(labels), "Ctrl+Shift+R\nAlt+Keypad +\n#\n(unbound)\n");
}

// A key pressed is known as a hotkey's by the text the hotkey is stored as, whichever way it was bound: read
// from config.ini, or captured, with either side's modifier, and also when its text is longer than a label.
TEST_F(AdapterTest, AKeyPressedIsTheHotkeyItIsBoundTo) {
  write_config("[KeyMap]\nReset = Ctrl+R\n");
  build();
  constexpr u32 kLeftCtrl = SDL_KMOD_LCTRL, kRightCtrl = SDL_KMOD_RCTRL, kAlt = SDL_KMOD_LALT;
  constexpr u32 kAllThree = SDL_KMOD_LCTRL | SDL_KMOD_RALT | SDL_KMOD_LSHIFT;
  struct Press {
    int hotkey;
    s32 key;
    u32 mods;
    bool is;
  };
  const auto check = [&](std::initializer_list<Press> presses) {
    for (const Press& p : presses)
      EXPECT_EQ(launcher_binds_hotkey_is(&model, p.hotkey, p.key, p.mods), p.is)
          << "hotkey " << p.hotkey << " (" << label(p.hotkey) << "), key " << p.key << ", modifiers " << p.mods;
  };
  // The modifiers must match exactly, apart from their side: right Alt triggers Alt+Return, but no
  // modifier or an extra Shift does not. Key 0 must not match an unbound hotkey, and indexes
  // outside the table match nothing.
  check({{0, SDLK_RETURN, SDL_KMOD_RALT, true},
         {0, SDLK_RETURN, 0, false},
         {0, SDLK_RETURN, kAlt | SDL_KMOD_LSHIFT, false},
         {1, SDLK_R, kRightCtrl, true},
         {1, SDLK_T, kLeftCtrl, false},
         {5, 0, 0, false},
         {-1, SDLK_R, kLeftCtrl, false},
         {kLauncherHotkeys, SDLK_R, kLeftCtrl, false}});

  launcher_binds_set_hotkey(&model, 0, SDLK_KP_MEMSUBTRACT, kAllThree);
  // The text has 33 characters and a label has room for 31. This guards the case itself: with
  // larger labels the text would fit, and the checks below would no longer prove that the match
  // uses the full stored text.
  ASSERT_GT(std::strlen("Ctrl+Alt+Shift+Keypad MemSubtract"), sizeof model.hotkey_labels[0] - 1);
  launcher_binds_set_hotkey(&model, 2, SDLK_F3, SDL_KMOD_RSHIFT);
  check({{0, SDLK_KP_MEMSUBTRACT, SDL_KMOD_RCTRL | SDL_KMOD_LALT | SDL_KMOD_RSHIFT, true},
         {0, SDLK_KP_MEMSUBTRACT, kLeftCtrl | kAlt, false},
         {0, SDLK_RETURN, kAlt, false},
         {2, SDLK_F3, SDL_KMOD_LSHIFT, true},
         {2, SDLK_F3, 0, false}});
  // After clearing, neither key 0 nor the key it had before may still match.
  launcher_binds_set_hotkey(&model, 2, 0, 0);
  check({{2, 0, 0, false}, {2, SDLK_F3, SDL_KMOD_LSHIFT, false}});
}

// A hotkey's key is marked when another offered hotkey has exactly its text, and names the first such one;
// unbound hotkeys clash with nothing.
TEST_F(AdapterTest, AHotkeyClashesWithTheFirstOtherOfferedHotkeyOnItsKey) {
  // Hotkeys 14 and 4 have no line here, so they clash through their defaults. Tab and tab differ
  // in case and do not count as the same text.
  write_config("[KeyMap]\nReset = F8\nPause = F8\nWindowBigger = Tab\nWindowSmaller = tab\n");
  build();
  // Bit i of the mask says that hotkey i is offered; this sets one bit for each hotkey.
  constexpr u32 kAll = (1u << kLauncherHotkeys) - 1;
  // Bits 0 to 10, which leaves out hotkey 14 although it holds F8 too.
  constexpr u32 kFirstEleven = 0x7FF;
  struct Case {
    int hotkey;
    u32 offered;
    int clash;
  };
  // Hotkeys 1, 2 and 14 share F8: 1 names 2, while 2 and 14 both name 1, the lowest other one.
  // With bit 2 also taken out of the first eleven, 1 clashes with nothing. Hotkey 14 offered alone
  // does not clash with itself.
  for (const Case& c :
       {Case{1, kAll, 2}, Case{2, kAll, 1}, Case{14, kAll, 1}, Case{4, kAll, 5}, Case{5, kAll, 4}, Case{6, kAll, -1},
        Case{11, kAll, -1}, Case{0, kAll, -1}, Case{1, kFirstEleven, 2}, Case{1, kFirstEleven & ~(1u << 2), -1},
        Case{14, 1u << 14, -1}, Case{-1, kAll, -1}, Case{kLauncherHotkeys, kAll, -1}})
    EXPECT_EQ(launcher_binds_hotkey_clash(&model, c.hotkey, c.offered), c.clash)
        << "hotkey " << c.hotkey << " (" << (c.hotkey >= 0 && c.hotkey < kLauncherHotkeys ? label(c.hotkey) : "")
        << "), offered " << std::hex << c.offered;
  EXPECT_EQ(launcher_binds_hotkey_clash(nullptr, 1, kAll), -1);
}

// A run of the Wii host as the launcher run ends one: the edits are the settings record's, and only the
// run's save puts them in config.ini, beside the hotkey written at once; no other file is made.
TEST_F(AdapterTest, TheWiiHostsEditsReachConfigIniThroughTheRunsSave) {
  write_config("[Video]\nScale = 3\n");
  const auto before = listing(user.path());
  build();
  launcher_binds_set_button(&model, 3, 5, 44);
  launcher_binds_set_pad_button(&model, 1, 0, 2, 2, 1);
  launcher_binds_set_hotkey(&model, 4, SDLK_COMMA, 0);
  EXPECT_EQ(read_text(config).find("BindingsP"), std::string::npos);

  // Copied before the commit, because the save is given both the record as it was and the record
  // with the edits.
  const LauncherSettings baseline = host.settings;
  launcher_model_commit(&model, &host.settings);
  launcher_settings_save(&host.settings, &baseline, &host.config);
  // Sections count players from 1 and keys count rows from 0. Axis 2 upwards is 100 + 2 * 2 + 1 =
  // 105, and the comma bound to Turbo is stored as the plain character.
  EXPECT_EQ(
      python_ini(config, "c['BindingsP3']['Key5'], c['BindingsP1']['Pad0'], c['KeyMap']['Turbo'], c['Video']['Scale']"),
      "44 105 , 3\n");
  EXPECT_EQ(listing(user.path()), before);

  TemporaryFolder out{"binds-child"};
  const std::string codes = out.file("codes");
  const int status = platform::run_in_child([&] {
    LauncherSettings fresh{};
    // The settings are loaded before the model is made, since the model takes its binding arrays
    // from them.
    launcher_settings_load(&fresh, &host.config);
    LauncherModel m{};
    launcher_model_init(&m, &fresh, &host.config, nullptr);
    launcher_binds_load(&m, config.c_str(), nullptr);
    std::ofstream(codes) << m.settings.binding_key[2][5] << " " << m.settings.binding_pad[0][0] << " "
                         << m.hotkey_labels[4];
    launcher_model_release(&m);
    return 0;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(read_text(codes), "44 105 ,");
}

// A config.ini that is a link to the user's own file: the hotkeys come from the file it names, as the
// settings do, and a hotkey written through the link reads back.
TEST_F(AdapterTest, KeyMapIsReadThroughALinkedConfigIni) {
  const std::string real = user.file("dotfiles-config.ini");
  std::ofstream(real) << "[KeyMap]\nReset = F2\n";
  SABLON_MAKE_LINK(real, config);
  build();
  EXPECT_EQ(label(1), "F2");
  launcher_binds_set_hotkey(&model, 2, SDLK_F3, 0);
  // The second build makes a new model, so F3 can only come from the file and not from the label
  // set in memory.
  build();
  EXPECT_EQ(label(2), "F3");
  // The write has to follow the link. Putting a new file in the link's place would leave the
  // user's own file without the hotkey.
  EXPECT_TRUE(std::filesystem::is_symlink(config));
}

TEST_F(AdapterTest, ASaturnThatHidesItsPlayersLoadsNothing) {
  write_config("[KeyMap]\nReset = F1\n");
  LauncherTestHost saturn{"saturn"};
  saturn.config.settings_path = config.c_str();
  saturn.config.hide_player_tabs = 1;
  LauncherModel m{};
  launcher_model_init(&m, &saturn.settings, &saturn.config, nullptr);
  // A marker the load would replace with F1 if it read [KeyMap] at all.
  std::strcpy(m.hotkey_labels[1], "untouched");
  launcher_binds_load(&m, config.c_str(), nullptr);
  EXPECT_STREQ(m.hotkey_labels[1], "untouched");
  // This model is the test's own; TearDown releases only the fixture's.
  launcher_model_release(&m);
}

}  // namespace
}  // namespace sablon::testing
