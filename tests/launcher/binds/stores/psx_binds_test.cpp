// The PlayStation key store and its keyboard-profile files.
#include "launcher/binds/stores/psx_binds.hpp"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outside_tools.hpp"
#include "platform/file.hpp"
#include "platform/process_faults.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {
namespace {

// Exercises the keyboard store, which holds two slots, a primary and an alternate, for each input
// of five players, and the profile files that carry one player's keys. A slot holds an SDL
// scancode, a mouse button's code or 0 for unbound. Tests load a file with init or by the first
// get, edit through the setters, and read back from memory, from the raw text or through Python's
// INI reader. Host defaults apply to the whole process, so the fixture clears them around each
// test.
constexpr int kPlayers = 5;
// Inputs are numbered in the order of the names table further down: 0 is up, 4 triangle, 6 cross.
// Rows of host defaults must have this width too.
constexpr int kInputs = 24;

// Clearing the host defaults both before and after a test keeps a failed or reordered test from
// changing the defaults and the way of saving that the next one sees.
struct PsxStore : ::testing::Test {
  TemporaryFolder folder{"psx-binds"};
  std::string path = folder.file("keybinds.ini");
  void SetUp() override { tkui_psx_binds_host_defaults(nullptr, 0); }
  void TearDown() override { tkui_psx_binds_host_defaults(nullptr, 0); }
  void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  s32 get(int player, int input, int slot = 0) { return tkui_psx_binds_get_slot(path.c_str(), player, input, slot); }
};

// The scancodes SDL names whose name leads back to them (one name may stand for two codes; the first wins).
std::vector<s32> named_scancodes() {
  std::vector<s32> codes;
  for (s32 code = 1; code < SDL_SCANCODE_COUNT; ++code) {
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    if (name != nullptr && name[0] != '\0' && SDL_GetScancodeFromName(name) == code) codes.push_back(code);
  }
  return codes;
}

TEST_F(PsxStore, ANewFileHoldsEveryPlayersDefaults) {
  tkui_psx_binds_init(path.c_str());
  const std::string text = read_text(path);
  EXPECT_TRUE(text.starts_with("# Ostrand Keyboard Keybinds (keyboard -> DualShock).\n")) << text;
  EXPECT_NE(text.find("# Use SDL key names, or \"None\" to leave an input unbound.\n\n[player1]\nup        = Up\n"),
            std::string::npos);
  EXPECT_NE(text.find("select    = Right Shift\nls_up     = Up\n"), std::string::npos);
  EXPECT_NE(text.find("rs_right  = None\n\n[player5]\n"), std::string::npos);
  // Player index 4 is [player5]; its cross has the same default X as the other players.
  EXPECT_EQ(get(4, 6), SDL_SCANCODE_X);
  EXPECT_EQ(python_ini(path, "c['player3']['triangle'], c['player5']['rs_up'], len(c.sections())"), "A None 5\n");
}

TEST_F(PsxStore, AFileWithoutCountedKeysIsRewrittenWithTheDefaults) {
  // "up" is not among the keys that count as real content, so this file is treated as having none:
  // W is lost and the defaults are written.
  write("[player2]\nup = W\n");
  tkui_psx_binds_init(path.c_str());
  EXPECT_EQ(get(1, 0), SDL_SCANCODE_UP);
  EXPECT_NE(read_text(path).find("[player5]\n"), std::string::npos);
}

TEST_F(PsxStore, LinesAreReadAsTheFileWritesThem) {
  // Lines differ in case, blanks, line endings and the use of commas, and some name no known key,
  // input or section. "# " plus 253 letters fills 255 characters, so a reader that split the line
  // there would bind r2 to Q.
  write(
      "; comment\n"
      "[player1]\n"
      "# " +
      std::string(253, 'x') +
      "r2 = Q\n"  // one comment line, however long
      "  Cross = Space, lmb \r\n"
      "circle=Keypad ,\n"
      "square = ,\n"
      "l1 = ,, Keypad ,\n"
      "r1 = Mouse3, esc\n"
      "start = nothing\n"
      "bogus = A\n"
      "[Player2]\n"
      "cross = B\n"
      "[player6]\n"
      "cross = C\n"
      "[player3]\n"
      "up = None\n"
      "triangle = " +
      std::string(300, 'x') + "\n");
  tkui_psx_binds_init(path.c_str());
  EXPECT_EQ(get(0, 6), SDL_SCANCODE_SPACE);
  // Mouse buttons have codes above the scancodes: "lmb" is 513 and "Mouse3" is 515.
  EXPECT_EQ(get(0, 6, 1), 513);
  // "Keypad ," is one key name whose comma is not a separator.
  EXPECT_EQ(get(0, 5), SDL_SCANCODE_KP_COMMA);
  EXPECT_EQ(get(0, 7), SDL_SCANCODE_COMMA);
  // In ",, Keypad ," the first comma is the comma key, the second separates, and the rest is the
  // keypad's comma.
  EXPECT_EQ(get(0, 8), SDL_SCANCODE_COMMA);
  EXPECT_EQ(get(0, 8, 1), SDL_SCANCODE_KP_COMMA);
  EXPECT_EQ(get(0, 10), 515);
  EXPECT_EQ(get(0, 10, 1), SDL_SCANCODE_ESCAPE);
  // An unknown name leaves the input unbound and does not fall back to the default.
  EXPECT_EQ(get(0, 14), 0);
  // R is r2's default, so the tail of the long comment was not read.
  EXPECT_EQ(get(0, 11), SDL_SCANCODE_R);
  EXPECT_EQ(get(1, 6), SDL_SCANCODE_X);  // "[Player2]" is no player section, nor is "[player6]"
  EXPECT_EQ(get(2, 0), 0);
  // The overlong value is no key name, so triangle is unbound like any other unknown one.
  EXPECT_EQ(get(2, 4), 0);

  tkui_psx_binds_save(path.c_str());
  const std::string text = read_text(path);
  // Aliases are written back under one spelling, so "lmb" becomes "Mouse1".
  EXPECT_NE(text.find("cross     = Space, Mouse1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("l1        = ,, Keypad ,\n"), std::string::npos) << text;
}

TEST_F(PsxStore, SlotsGiveUpAKeyTheOtherSlotTakes) {
  tkui_psx_binds_init(path.c_str());
  tkui_psx_binds_set_slot(path.c_str(), 0, 6, 1, SDL_SCANCODE_J);
  // J already sits in the alternate slot; taking it as primary empties the alternate. The same
  // holds the other way round below, so one input does not carry a key twice.
  tkui_psx_binds_set(path.c_str(), 0, 6, SDL_SCANCODE_J);
  EXPECT_EQ(get(0, 6), SDL_SCANCODE_J);
  EXPECT_EQ(get(0, 6, 1), 0);
  tkui_psx_binds_set_slot(path.c_str(), 0, 6, 1, SDL_SCANCODE_J);
  EXPECT_EQ(get(0, 6), 0);
  EXPECT_EQ(get(0, 6, 1), SDL_SCANCODE_J);
  EXPECT_FALSE(tkui_psx_binds_is_default(path.c_str(), 0));
  tkui_psx_binds_reset(path.c_str(), 0);
  EXPECT_TRUE(tkui_psx_binds_is_default(path.c_str(), 0));
  EXPECT_EQ(tkui_psx_binds_default_key(0, 6, 1), 0);
  EXPECT_EQ(tkui_psx_binds_default_key(0, 6, 0), SDL_SCANCODE_X);
  // Player 5 and input 24 are one past the end; these sets change nothing, and the get below gives
  // 0.
  tkui_psx_binds_set(path.c_str(), 5, 0, 9);
  tkui_psx_binds_set(path.c_str(), 0, 24, 9);
  EXPECT_EQ(get(5, 0), 0);
  // This compares memory with the file, which agree after the last save.
  EXPECT_TRUE(tkui_psx_binds_check_saved(path.c_str()));
  write("[player1]\ncross = X\n");
  EXPECT_FALSE(tkui_psx_binds_check_saved(path.c_str()));  // the other keys are not in the file
}

TEST_F(PsxStore, HostDefaultsKeepOnlyKeysAndEditTheFileInPlace) {
  std::array<std::array<s32, kInputs>, 1> rows{};
  rows[0].fill(SDL_SCANCODE_K);
  // 600 and -1 lie outside the scancode range and are stored as 0, so a host row cannot bring in a
  // mouse button or a negative code.
  rows[0][0] = 600;
  rows[0][1] = -1;
  write("[host]\nkeep = me\n[player1]\ncross = Z\n");
  // The rows lie in memory as plain arrays of 24, as the parameter expects. One row replaces
  // player 1's defaults only; player 2 keeps X for cross.
  tkui_psx_binds_host_defaults(reinterpret_cast<const s32(*)[kInputs]>(rows.data()), 1);
  EXPECT_EQ(tkui_psx_binds_default_key(0, 0, 0), 0);
  EXPECT_EQ(tkui_psx_binds_default_key(0, 2, 0), SDL_SCANCODE_K);
  // There was no init for this path: the first get loads the file.
  EXPECT_EQ(get(0, 6), SDL_SCANCODE_Z);
  // left is missing from the file, so it takes the host's K.
  EXPECT_EQ(get(0, 2), SDL_SCANCODE_K);
  EXPECT_EQ(get(1, 6), SDL_SCANCODE_X);
  tkui_psx_binds_set(path.c_str(), 0, 7, SDL_SCANCODE_COMMA);
  // With host defaults set, a change edits the one line it concerns. The [host] section stays and
  // no other player's section is added, unlike the full file init writes otherwise.
  const std::string text = read_text(path);
  EXPECT_TRUE(text.starts_with("[host]\nkeep = me\n[player1]\ncross = Z\n")) << text;
  EXPECT_NE(text.find("square = ,\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[player2]"), std::string::npos) << text;
}

TEST_F(PsxStore, EveryKeySdlNamesRoundTripsThroughTheKeyFileAndAProfile) {
  // The order must match the input numbers, since the index into this table is also passed to get.
  static const char* names[kInputs] = {"up",      "down",     "left",  "right",   "triangle", "circle",
                                       "cross",   "square",   "l1",    "l2",      "r1",       "r2",
                                       "l3",      "r3",       "start", "select",  "ls_up",    "ls_down",
                                       "ls_left", "ls_right", "rs_up", "rs_down", "rs_left",  "rs_right"};
  const std::vector<s32> codes = named_scancodes();
  // A list that came out empty or short would let the loops below pass without testing much.
  ASSERT_GT(codes.size(), 200u);
  ASSERT_NE(std::find(codes.begin(), codes.end(), SDL_SCANCODE_COMMA), codes.end());
  const auto name = [](s32 code) { return std::string(SDL_GetScancodeName(static_cast<SDL_Scancode>(code))); };
  const std::string profile = folder.file("every");
  tkui_psx_binds_init(path.c_str());
  // Each round covers 5 * 24 = 120 codes, and the last wraps round to the start of the list.
  for (size_t first = 0; first < codes.size(); first += kPlayers * kInputs) {
    // Each player's keys come from a hand-written profile: every code as a primary and as an alternate.
    std::array<std::array<std::pair<s32, s32>, kInputs>, kPlayers> want{};
    for (int p = 0; p < kPlayers; ++p) {
      std::string text = "[player1]\n";
      for (int i = 0; i < kInputs; ++i) {
        const size_t at = first + p * kInputs + i;
        // The alternate is the next code: for player 1, input 2 of the first round, at is 26,
        // giving codes 26 and 27. Over all rounds each code is used in both slots.
        want[p][i] = {codes[at % codes.size()], codes[(at + 1) % codes.size()]};
        text += std::string(names[i]) + " = " + name(want[p][i].first) + ", " + name(want[p][i].second) + "\n";
      }
      std::ofstream(profile, std::ios::binary) << text;
      ASSERT_TRUE(tkui_psx_binds_load_profile(path.c_str(), p, profile.c_str())) << text;
    }
    // Loading again makes the checks below read what the profile loads wrote to the key file, not
    // what they left in memory.
    tkui_psx_binds_init(path.c_str());
    for (int p = 0; p < kPlayers; ++p) {
      for (int i = 0; i < kInputs; ++i) {
        EXPECT_EQ(get(p, i), want[p][i].first) << name(want[p][i].first);
        EXPECT_EQ(get(p, i, 1), want[p][i].second) << name(want[p][i].second);
      }
    }
    ASSERT_TRUE(tkui_psx_binds_save_profile(path.c_str(), 2, profile.c_str()));
    // The reset clears player 5's keys first, so the match below can only come from the profile.
    tkui_psx_binds_reset(path.c_str(), 4);
    ASSERT_TRUE(tkui_psx_binds_load_profile(path.c_str(), 4, profile.c_str()));
    for (int i = 0; i < kInputs; ++i) EXPECT_EQ(get(4, i, 1), want[2][i].second) << name(want[2][i].second);
    EXPECT_TRUE(tkui_psx_binds_matches_profile(path.c_str(), 4, profile.c_str()));
  }
}

TEST_F(PsxStore, AProfileHoldsOnePlayerAsPlayerOne) {
  tkui_psx_binds_init(path.c_str());
  // Cross differs from its default X, so finding B at player 5 shows that the key went through the
  // profile.
  tkui_psx_binds_set(path.c_str(), 2, 6, SDL_SCANCODE_B);
  const std::string profile = folder.file("Mine");
  ASSERT_TRUE(tkui_psx_binds_save_profile(path.c_str(), 2, profile.c_str()));
  const std::string text = read_text(profile);
  EXPECT_TRUE(text.starts_with("# ostrand keyboard profile: one player's keys (keyboard -> DualShock).\n")) << text;
  EXPECT_NE(text.find("\n\n[player1]\nup        = Up\n"), std::string::npos);
  EXPECT_EQ(text.find("[player3]"), std::string::npos);
  ASSERT_TRUE(tkui_psx_binds_load_profile(path.c_str(), 4, profile.c_str()));
  EXPECT_EQ(get(4, 6), SDL_SCANCODE_B);

  std::ofstream(folder.file("bad"), std::ios::binary) << "[player2]\ncross = A\n";  // neither its player nor 1
  std::ofstream(folder.file("empty"), std::ios::binary) << "[player1]\nup = A\n";   // no counted key
  for (const char* refused : {"bad", "empty", "missing"})
    EXPECT_FALSE(tkui_psx_binds_load_profile(path.c_str(), 0, folder.file(refused).c_str())) << refused;
  // The same file is accepted for player index 1, because its [player2] section is that player's
  // own.
  EXPECT_TRUE(tkui_psx_binds_load_profile(path.c_str(), 1, folder.file("bad").c_str()));
  EXPECT_FALSE(tkui_psx_binds_save_profile(path.c_str(), 5, profile.c_str()));
  EXPECT_FALSE(tkui_psx_binds_save_profile(path.c_str(), 0, ""));
  // Wrapping one side in a string compares characters and not pointers.
  EXPECT_EQ(tkui_psx_kb_adapter("psx")->dir_env, std::string("OSTRAND_KEYBOARD_PROFILES_DIR"));
  EXPECT_EQ(tkui_psx_kb_adapter("ps2")->dir_default, nullptr);
  // Adapter names are matched with case.
  EXPECT_EQ(tkui_psx_kb_adapter("PSX"), nullptr);
}

TEST_F(PsxStore, AFileThatCannotBeReadIsNeverWritten) {
  write(std::string(5u << 20, '#'));
  const std::string sum = sha256(path);
  tkui_psx_binds_init(path.c_str());
  // The unread file leaves the defaults in memory, and the edits below work on those.
  EXPECT_EQ(get(0, 6), SDL_SCANCODE_X);
  tkui_psx_binds_set(path.c_str(), 0, 6, SDL_SCANCODE_J);
  tkui_psx_binds_reset(path.c_str(), 1);
  EXPECT_EQ(get(0, 6), SDL_SCANCODE_J);
  EXPECT_EQ(sha256(path), sum);
}

TEST_F(PsxStore, AFailedWriteKeepsTheOldFile) {
  tkui_psx_binds_init(path.c_str());
  const std::string sum = sha256(path);
  for (const platform::ReplaceStep step : {platform::ReplaceStep::Write, platform::ReplaceStep::Rename}) {
    platform::ScopedReplaceFault fault(step);
    tkui_psx_binds_set(path.c_str(), 0, 6, SDL_SCANCODE_J);
  }
  {
    // The file with five players is far longer than 100 bytes, so the write fails part way and the
    // old file must remain.
    platform::FileSizeLimit limit(100);
    tkui_psx_binds_set(path.c_str(), 0, 6, SDL_SCANCODE_K);
  }
  EXPECT_EQ(sha256(path), sum);
}

}  // namespace
}  // namespace sablon::testing
