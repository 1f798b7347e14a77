// The generic keybinds store on real files, read back by outside tools and by a child process.
#include "launcher/binds/stores/keybinds.hpp"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "outside_tools.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "platform/process_faults.hpp"
#include "support/links.hpp"
#include "support/linux_tools.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {
namespace {

// Keys are held behind free functions, not in this fixture, so tests in one process share them.
// The fixture gives each test a fresh folder and a path at which no file exists until the test or
// the store writes one.
struct Keybinds : ::testing::Test {
  TemporaryFolder folder{"keybinds"};
  std::string path = folder.file("keybinds.ini");

  // Without this reset, a key set by an earlier test would still be bound when the next one loads
  // its file, since a load merges into the keys already held.
  void SetUp() override {
    for (int p = 1; p <= 8; ++p) trelkui_keybinds_reset_player(p);
  }
  // Binary mode keeps the newlines as given on every system. The stream is a temporary, so the
  // file is closed, and its text complete, before the next statement reads it.
  void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

// The player number changes the heading alone, because players 1 and 2 share the same default
// keys. The empty line at the end belongs to the section.
std::string default_section(int player) {
  return "[player" + std::to_string(player) +
         "]\n"
         "a       = X\nb       = Z\nx       = S\ny       = A\nl       = C\nr       = V\nstart   = Return\n"
         "select  = Right Shift\nup      = Up\ndown    = Down\nleft    = Left\nright   = Right\nl2      = Q\n"
         "r2      = E\nl3      = None\nr3      = None\n\n";
}

TEST_F(Keybinds, AMissingFileIsWrittenWithTheDefaultsAndReadsAsIni) {
  trelkui_keybinds_init_path(path.c_str());
  // Twelve comment lines and an empty one, then both players' sections.
  const std::string text = read_text(path);
  // Runs as an offset to the start of the next line, and after the loop points just past the
  // twelfth comment line.
  size_t at = 0;
  for (int line = 0; line < 12; ++line) {
    ASSERT_EQ(text.compare(at, 1, "#"), 0) << line << "\n" << text;
    at = text.find('\n', at) + 1;
  }
  EXPECT_TRUE(text.starts_with("# Controller Keybinds\n"));
  EXPECT_NE(text.find("Use \"None\" to leave a button unbound.\n"), std::string::npos);
  // Comparing the whole rest of the text also proves that no section is written for players 3 to
  // 8, who have no keys.
  EXPECT_EQ(text.substr(at), "\n" + default_section(1) + default_section(2));
  EXPECT_EQ(python_ini(path, "c.sections(), c['player2']['select'], c['player1']['r3']"),
            "['player1', 'player2'] Right Shift None\n");
}

TEST_F(Keybinds, AFileMergesIntoTheKeysAsWritten) {
  // The first line stands before any section and "[Player1]" has the wrong letter case, so neither
  // reaches player 1. Button names, unlike headings, match in any case, and the spaces around
  // names and values are dropped.
  write(
      "a = Q\n"
      "[Player1]\n"
      "a = W\n"
      "[player2]\n"
      "  A = space  \n"
      "B = mouse3\n"
      "X = MOUSE5\n"
      "Y = None\n"
      "L = enter\n"
      "R = lalt\n"
      "Start = Keypad ,\n"
      "turbo = T\n"
      "[player9]\n"
      "a = 1\n"
      "[player5]\n");
  trelkui_keybinds_init_path(path.c_str());
  EXPECT_EQ(trelkui_keybinds_get_button(1, 0), SDL_SCANCODE_X);  // untouched by lines outside [player1]
  // In button order from a to start. Mouse buttons are 512 plus their number, so mouse3 is 515.
  // "lalt" is no known key name and unbinds r, which does not fall back to its default V.
  const std::array<s32, 7> expected = {SDL_SCANCODE_SPACE, 515, 517, 0, SDL_SCANCODE_RETURN, 0, SDL_SCANCODE_KP_COMMA};
  for (int b = 0; b < 7; ++b) EXPECT_EQ(trelkui_keybinds_get_button(2, b), expected[b]) << b;
  // The file has no line for up, so its default stays.
  EXPECT_EQ(trelkui_keybinds_get_button(2, 8), SDL_SCANCODE_UP);
  // A player number out of range reads as player 1. Player 2 has Space on this button, so X can't
  // come from there.
  for (int p : {0, 9, -3}) EXPECT_EQ(trelkui_keybinds_get_button(p, 0), SDL_SCANCODE_X) << p;
  // Writing follows the same rule: the key set for player 9 lands on player 1.
  trelkui_keybinds_set_button(9, 1, SDL_SCANCODE_K);
  EXPECT_EQ(trelkui_keybinds_get_button(1, 1), SDL_SCANCODE_K);
  // Valid buttons run from 0 to 15; one past the end reads as unbound.
  EXPECT_EQ(trelkui_keybinds_get_button(1, 16), 0);
  EXPECT_STREQ(trelkui_keybinds_button_name(16), "?");
  EXPECT_STREQ(trelkui_keybinds_button_name(7), "select");
  EXPECT_EQ(trelkui_keybinds_default_button(3, 0), 0);
  EXPECT_EQ(trelkui_keybinds_default_button(2, 6), SDL_SCANCODE_RETURN);

  // The section of player 5 was in the file, so it is written though it is empty; player 6 once it has a key.
  trelkui_keybinds_set_button(6, 0, SDL_SCANCODE_G);
  trelkui_keybinds_save();
  const std::string text = read_text(path);
  EXPECT_NE(text.find("[player5]\na       = None\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[player6]\na       = G\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[player3]"), std::string::npos) << text;
  // Names are written back in one spelling, whatever the file held: "space" becomes Space and
  // "MOUSE5" becomes Mouse5.
  EXPECT_NE(text.find("[player2]\na       = Space\nb       = Mouse3\nx       = Mouse5\ny       = None\n"),
            std::string::npos);
  EXPECT_NE(text.find("start   = Keypad ,\n"), std::string::npos);

  // Another process reads the same keys from the file.
  const int status = platform::run_in_child(std::function<int()>([&] {
    // Clears whatever keys the child may start with, so that a match must come from the file.
    for (int p = 1; p <= 8; ++p) trelkui_keybinds_reset_player(p);
    trelkui_keybinds_init_path(path.c_str());
    const bool same = trelkui_keybinds_get_button(2, 1) == 515 && trelkui_keybinds_get_button(6, 0) == SDL_SCANCODE_G &&
                      trelkui_keybinds_get_button(1, 1) == SDL_SCANCODE_K &&
                      trelkui_keybinds_get_button(2, 6) == SDL_SCANCODE_KP_COMMA;
    // The outcome crosses the process boundary as the return value, and the parent checks it with
    // its own expectation.
    return same ? 0 : 1;
  }));
  EXPECT_EQ(status, 0);
}

TEST_F(Keybinds, AFileThatCannotBeReadIsNeverWritten) {
  // 5 << 20 is 5,242,880 bytes. The text is nothing but a comment, so its length is what makes the
  // load fail.
  write(std::string(5u << 20, '#'));
  const std::string sum = sha256(path);
  trelkui_keybinds_init_path(path.c_str());
  trelkui_keybinds_set_button(1, 0, SDL_SCANCODE_J);
  trelkui_keybinds_save();
  EXPECT_EQ(sha256(path), sum);
  EXPECT_EQ(trelkui_keybinds_get_button(1, 0), SDL_SCANCODE_J);  // the change stays in memory

  // A link to the user's own file is read and written through.
  std::filesystem::remove(path);
  const std::string target = folder.file("elsewhere.ini");
  std::ofstream(target) << "[player1]\na = Q\n# mine\n";
  SABLON_MAKE_LINK(target, path);
  // A load that succeeds turns saving on again, and the file's Q replaces the J still held in
  // memory.
  trelkui_keybinds_init_path(path.c_str());
  EXPECT_EQ(trelkui_keybinds_get_button(1, 0), SDL_SCANCODE_Q);
  trelkui_keybinds_set_button(1, 1, SDL_SCANCODE_J);
  trelkui_keybinds_save();
  // Renaming a new file over the link's own path would leave a plain file here and the target
  // unchanged.
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(python_ini(target, "c['player1']['a'], c['player1']['b']"), "Q J\n");
}

TEST_F(Keybinds, EveryKeySdlNamesRoundTrips) {
  std::vector<s32> codes;
  for (s32 code = 1; code < SDL_SCANCODE_COUNT; ++code) {
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    // Where two scancodes share a name, SDL finds one of them by it. The other could not survive a
    // trip through text, so it is left out.
    if (name != nullptr && name[0] != '\0' && SDL_GetScancodeFromName(name) == code) codes.push_back(code);
  }
  // Guards against a pass with few or no keys to try.
  ASSERT_GT(codes.size(), 200u);
  trelkui_keybinds_init_path(path.c_str());
  constexpr size_t kSlots = 8 * kKeybindsButtons;
  for (size_t first = 0; first < codes.size(); first += kSlots) {
    // Slots run through the buttons of player 1, then player 2 and so on: with sixteen buttons,
    // slot 17 is player 2, button 1. The last batch wraps to the start of the list, so no slot
    // keeps a key from the batch before.
    for (size_t i = 0; i < kSlots; ++i)
      trelkui_keybinds_set_button(static_cast<int>(i / kKeybindsButtons) + 1, static_cast<int>(i % kKeybindsButtons),
                                  codes[(first + i) % codes.size()]);
    trelkui_keybinds_save();
    // Drops the keys from memory after the save, so the comparison below tests what the file
    // holds.
    for (int p = 1; p <= 8; ++p) trelkui_keybinds_reset_player(p);
    trelkui_keybinds_init_path(path.c_str());
    for (size_t i = 0; i < kSlots; ++i) {
      const s32 code = codes[(first + i) % codes.size()];
      EXPECT_EQ(trelkui_keybinds_get_button(static_cast<int>(i / kKeybindsButtons) + 1,
                                            static_cast<int>(i % kKeybindsButtons)),
                code)
          << SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    }
  }
}

TEST_F(Keybinds, AFailedWriteKeepsTheOldFile) {
  trelkui_keybinds_init_path(path.c_str());
  const std::string sum = sha256(path);
  trelkui_keybinds_set_button(1, 0, SDL_SCANCODE_J);
  for (const platform::ReplaceStep step : {platform::ReplaceStep::Write, platform::ReplaceStep::Rename}) {
    platform::ScopedReplaceFault fault(step);
    trelkui_keybinds_save();
  }
  {
    // The two sections alone are longer than 100 bytes, so the write stops partway.
    platform::FileSizeLimit limit(100);
    trelkui_keybinds_save();
  }
  EXPECT_EQ(sha256(path), sum);
  // The faults have ended with their scopes. That this save works shows that a failed one neither
  // turns saving off nor loses the changed key.
  trelkui_keybinds_save();
  EXPECT_NE(read_text(path).find("a       = J\n"), std::string::npos);
}

TEST_F(Keybinds, AnOverlongPathTurnsSavingOff) {
  trelkui_keybinds_init_path(path.c_str());
  const std::string before = read_text(path);
  const std::string long_path = folder.file(std::string(4096, 'k'));
  ::testing::internal::CaptureStderr();
  trelkui_keybinds_init_path(long_path.c_str());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Keybinds] Host keyboard-bind path is too long\n");
  trelkui_keybinds_set_button(1, 0, SDL_SCANCODE_J);
  trelkui_keybinds_save();
  // The failed call must also forget the earlier path, or J would have gone into the first file.
  EXPECT_EQ(read_text(path), before);

  // The folder of a host path holds keybinds.ini, and saving is on again.
  std::filesystem::create_directories(folder.path() / "sub");
  // The file named here need not exist, as only its folder counts. The missing keybinds.ini is
  // written with the keys now in memory, which is why it holds J and not the default X.
  trelkui_keybinds_init((folder.path() / "sub" / "game.bin").string().c_str());
  EXPECT_NE(read_text(folder.path() / "sub" / "keybinds.ini").find("a       = J\n"), std::string::npos);
}

TEST_F(Keybinds, PressedKeysMakeThePadWord) {
  trelkui_keybinds_init_path(path.c_str());
  std::array<u8, 512> keys{};
  EXPECT_EQ(trelkui_keybinds_read_player(nullptr, 1), 0u);
  keys[SDL_SCANCODE_Z] = 1;       // b
  keys[SDL_SCANCODE_RETURN] = 1;  // start
  keys[SDL_SCANCODE_V] = 1;       // r
  keys[SDL_SCANCODE_Q] = 1;       // l2, not on the word
  // Three of the four pressed keys give a bit each: 2048 + 256 + 1 = 2305.
  EXPECT_EQ(trelkui_keybinds_read_player(keys.data(), 1), (1u << 11) | (1u << 8) | 1u);
  trelkui_keybinds_set_button(2, 0, 513);  // a mouse button is never a pressed key
  // 511 is the last index of the key array, so it still counts as a key. It now presses b in place
  // of Z, and the word stays the same.
  trelkui_keybinds_set_button(2, 1, 511);
  keys[511] = 1;
  EXPECT_EQ(trelkui_keybinds_read_player(keys.data(), 2), (1u << 11) | (1u << 8) | 1u);
  // 700 lies past the 512 entries of the array, so it must be skipped and not used as an index.
  trelkui_keybinds_set_button(2, 3, 700);
  EXPECT_EQ(trelkui_keybinds_read_player(keys.data(), 2), (1u << 11) | (1u << 8) | 1u);
}

}  // namespace
}  // namespace sablon::testing
