// The Genesis and Game Boy stores, which edit the game runners' own settings files in place.
#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/binds/stores/gb_binds.hpp"
#include "launcher/binds/stores/genesis_binds.hpp"
#include "outside_tools.hpp"
#include "platform/file.hpp"
#include "platform/process_faults.hpp"
#include "support/links.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {
namespace {

// Checks two stores that share a settings file with other text: one keeps key and pad lines in a
// section per player, the other flat keyboard lines with two slots per input. Both are used the
// same way: an init with the path loads the file, getters answer from what was loaded, and setters
// or a reset change that and rewrite the store's own lines. Much of the checking compares the
// whole file, so order, blank lines and line ends count too. The last tests cover unreadable
// files, links and failed writes, where the user's file must survive.
std::string player_lines(const std::vector<int>& keys, const std::vector<std::string>& pads) {
  static const char* names[] = {"Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"};
  std::string text;
  for (int b = 0; b < 12; ++b) text += std::string("key.") + names[b] + " = " + std::to_string(keys[b]) + "\n";
  for (int b = 0; b < 12; ++b) text += std::string("pad.") + names[b] + " = " + pads[b] + "\n";
  return text;
}
// In the order of the names in player_lines, from Up to Mode. A player without a section gets
// these pad buttons too, even one with no default keys.
const std::vector<std::string> kDefaultPads = {"button:11", "button:12", "button:13", "button:14",
                                               "button:1",  "button:0",  "button:2",  "button:6",
                                               "button:3",  "button:9",  "button:10", "button:4"};

// gtest builds a new fixture for each test, so each starts with an empty folder. folder must stay
// declared before path, which is made from it.
struct StoreFiles : ::testing::Test {
  TemporaryFolder folder{"runner-binds"};
  std::string path = folder.file("settings.ini");
  void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

TEST_F(StoreFiles, GenesisEditsOnlyThePlayersLines) {
  // 14 characters plus 700 make a line of 714, which has to come back whole although it belongs to
  // another section.
  const std::string long_line = "shader_path = " + std::string(700, 'p');
  write("[video]\n" + long_line +
        "\r\n"
        "[input.p1]\n"
        "key.Up = 26\n"
        "  pad.Up=axis:1:-\n"
        "pad.Down = axis:1\n"
        "pad.Left = thumb\n"
        "key.Bogus = 3\n"
        "\n"
        "\n"
        "[input.p2]\n"
        "key.A = 600\n"
        "[audio]\n"
        "volume = 7\n");
  // The seeded lines cover the forms a reader may meet: CRLF, leading spaces, no spaces around
  // "=", an axis without a sign, an unknown pad value and an unknown key name.
  tkui_genesis_binds_init(path.c_str());
  EXPECT_EQ(tkui_genesis_binds_get_key(path.c_str(), 0, 0), SDL_SCANCODE_W);
  EXPECT_EQ(tkui_genesis_binds_get_key(path.c_str(), 0, 1), SDL_SCANCODE_DOWN);  // a default
  // 600 lies beyond SDL's 512 scancodes, yet it is returned as it stands in the file.
  EXPECT_EQ(tkui_genesis_binds_get_key(path.c_str(), 1, 4), 600);
  int kind, index, sign;
  tkui_genesis_binds_get_pad(path.c_str(), 0, 0, &kind, &index, &sign);
  // "axis:1:-" reads as kind 2, index 1, sign -1. The next line, "axis:1", has no sign and counts
  // as positive.
  EXPECT_EQ((std::vector{kind, index, sign}), (std::vector{2, 1, -1}));
  tkui_genesis_binds_get_pad(path.c_str(), 0, 1, &kind, &index, &sign);
  EXPECT_EQ((std::vector{kind, index, sign}), (std::vector{2, 1, 1}));
  tkui_genesis_binds_get_pad(path.c_str(), 0, 2, &kind, &index, &sign);
  EXPECT_EQ(kind, 0);
  // Player 6 and button 12 are out of range (buttons run from 0 to 11) and give 0, the same as no
  // key.
  EXPECT_EQ(tkui_genesis_binds_get_key(path.c_str(), 6, 0), 0);
  EXPECT_EQ(tkui_genesis_binds_get_key(path.c_str(), 0, 12), 0);

  // Only the sign of the last argument matters: -5 on axis 4 is stored as "axis:4:-".
  tkui_genesis_binds_set_pad(path.c_str(), 0, 11, 2, 4, -5);
  // One edit writes all 24 lines of the player, so only 26 comes from the file and the other keys
  // are defaults now spelled out.
  std::vector<int> keys = {26, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
  std::vector<std::string> pads = kDefaultPads;
  pads[0] = "axis:1:-";
  pads[1] = "axis:1:+";
  pads[2] = "none";
  pads[11] = "axis:4:-";
  // Lines the section lacks go after its last line with text, before the blank lines.
  std::string expected = "[video]\n" + long_line +
                         "\n"
                         "[input.p1]\n"
                         "key.Up = 26\n"
                         "pad.Up = axis:1:-\n"
                         "pad.Down = axis:1:+\n"
                         "pad.Left = none\n"
                         "key.Bogus = 3\n";
  const std::string lines = player_lines(keys, pads);
  // Adds the 20 lines that the section lacked, skipping the four it already had, which were
  // rewritten in place. The position moves on before the skip, otherwise a skipped line would be
  // met forever.
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    const std::string line = lines.substr(at, end + 1 - at);
    at = end + 1;
    if (line.starts_with("key.Up ") || line.starts_with("pad.Up ") || line.starts_with("pad.Down ") ||
        line.starts_with("pad.Left "))
      continue;
    expected += line;
  }
  // Player 2's section keeps its single line, since an edit fills in only the player it is made
  // for.
  expected += "\n\n[input.p2]\nkey.A = 600\n[audio]\nvolume = 7\n";
  EXPECT_EQ(read_text(path), expected);

  // A player without a section gets one at the end, after an empty line.
  tkui_genesis_binds_set_key(path.c_str(), 2, 0, SDL_SCANCODE_T);
  // The third player has no default keys, so 11 of the 12 are written as 0 and only Up holds T,
  // scancode 23.
  std::vector<int> third(12, 0);
  third[0] = SDL_SCANCODE_T;
  EXPECT_EQ(read_text(path), expected + "\n[input.p3]\n" + player_lines(third, kDefaultPads));
  EXPECT_EQ(python_ini(path, "' '.join(c.sections()), c['input.p3']['key.up'], c['input.p1']['pad.mode']"),
            "video input.p1 input.p2 audio input.p3 23 axis:4:-\n");

  // The second init loads again after the reset, so the default found next agrees with what the
  // reset left in the file.
  tkui_genesis_binds_reset(path.c_str(), 0);
  tkui_genesis_binds_init(path.c_str());
  EXPECT_EQ(tkui_genesis_binds_get_key(path.c_str(), 0, 0), SDL_SCANCODE_UP);
  EXPECT_EQ(tkui_genesis_binds_default_key(1, 6), SDL_SCANCODE_COMMA);
  EXPECT_EQ(tkui_genesis_binds_default_key(2, 6), 0);
}

TEST_F(StoreFiles, GameBoyKeysDriveOneInputEach) {
  write(
      "# prefs\r\nwindow.scale=3\r\n\r\nkeyboard.up.0=key:82\nkeyboard.down.0 = key:82\n"
      "keyboard.left.1=key:9\nkeyboard.right.0=key:9\nkeyboard.a.1=key:20\nkeyboard.b.1=key:20\n"
      "keyboard.start.0=key:600\nkeyboard.select.1=none\nkeyboard.select.0=garbage\n");
  // Loading settles keys that are claimed twice. A binding that differs from the default beats one
  // equal to it, then slot 0 beats slot 1, then the lower input wins; the loser is left empty.
  tkui_gb_binds_init(path.c_str());
  EXPECT_EQ(tkui_gb_binds_get_slot(path.c_str(), 0, 0), 0);  // up held 82 as its default; down chose it
  EXPECT_EQ(tkui_gb_binds_get_slot(path.c_str(), 1, 0), 82);
  EXPECT_EQ(tkui_gb_binds_get_slot(path.c_str(), 2, 1), 0);  // slot 0 beats slot 1
  EXPECT_EQ(tkui_gb_binds_get_slot(path.c_str(), 3, 0), 9);
  EXPECT_EQ(tkui_gb_binds_get_slot(path.c_str(), 4, 1), 20);  // the lower input in one slot
  EXPECT_EQ(tkui_gb_binds_get_slot(path.c_str(), 5, 1), 0);
  // A code of 600 is accepted from the file but refused by the setter below. "garbage" in the file
  // falls back to the default, while "none" stays empty.
  EXPECT_EQ(tkui_gb_binds_get(path.c_str(), 6), 600);
  EXPECT_EQ(tkui_gb_binds_get_slot(path.c_str(), 7, 1), 0);
  EXPECT_EQ(tkui_gb_binds_get_slot(path.c_str(), 7, 0), SDL_SCANCODE_BACKSPACE);

  tkui_gb_binds_set_slot(path.c_str(), 7, 1, 600);  // refused
  tkui_gb_binds_set_slot(path.c_str(), 6, 0, SDL_SCANCODE_RETURN);
  // Select takes Return from Start, which was given it one call earlier, so Start ends with no key
  // at all.
  tkui_gb_binds_set_slot(path.c_str(), 7, 1, SDL_SCANCODE_RETURN);
  EXPECT_EQ(tkui_gb_binds_get(path.c_str(), 6), 0);
  // The nine lines already present keep their places, including those emptied by a conflict, and
  // the seven missing ones follow at the end to make 8 inputs times 2 slots. CRLF becomes LF.
  EXPECT_EQ(read_text(path),
            "# prefs\nwindow.scale=3\n\nkeyboard.up.0=none\nkeyboard.down.0=key:82\n"
            "keyboard.left.1=none\nkeyboard.right.0=key:9\nkeyboard.a.1=key:20\nkeyboard.b.1=none\n"
            "keyboard.start.0=none\nkeyboard.select.1=key:40\nkeyboard.select.0=key:42\n"
            "keyboard.up.1=key:26\nkeyboard.down.1=key:22\nkeyboard.left.0=key:80\nkeyboard.right.1=key:7\n"
            "keyboard.a.0=key:29\nkeyboard.b.0=key:27\nkeyboard.start.1=none\n");
  tkui_gb_binds_reset(path.c_str());
  EXPECT_EQ(tkui_gb_binds_get_slot(path.c_str(), 0, 0), 82);
  EXPECT_EQ(tkui_gb_binds_default(7, 1), SDL_SCANCODE_RSHIFT);
  EXPECT_EQ(tkui_gb_binds_default(8, 0), 0);
}

TEST_F(StoreFiles, AFileThatCannotBeReadIsNeverWritten) {
  write(std::string(5u << 20, '#'));
  const std::string sum = sha256(path);
  tkui_genesis_binds_init(path.c_str());
  tkui_genesis_binds_set_key(path.c_str(), 0, 0, SDL_SCANCODE_Q);
  tkui_gb_binds_init(path.c_str());
  tkui_gb_binds_set_slot(path.c_str(), 0, 0, SDL_SCANCODE_Q);
  EXPECT_EQ(sha256(path), sum);
  // The edit still works in memory, so the session uses the new key although the file stays as it
  // was.
  EXPECT_EQ(tkui_genesis_binds_get_key(path.c_str(), 0, 0), SDL_SCANCODE_Q);
  EXPECT_EQ(tkui_gb_binds_get(path.c_str(), 0), SDL_SCANCODE_Q);
}

// A settings file that is a link to the user's own file is read and edited through the link.
TEST_F(StoreFiles, ALinkedFileIsReadAndEditedThroughTheLink) {
  const std::string target = folder.file("real.ini");
  // The file holds lines of both stores, so each must leave the other's alone when it writes.
  std::ofstream(target) << "[input.p1]\nkey.Up = 26\nkeyboard.up.0=key:26\n";
  SABLON_MAKE_LINK(target, path);
  tkui_genesis_binds_init(path.c_str());
  tkui_gb_binds_init(path.c_str());
  EXPECT_EQ(tkui_genesis_binds_get_key(path.c_str(), 0, 0), 26);
  EXPECT_EQ(tkui_gb_binds_get(path.c_str(), 0), 26);
  tkui_genesis_binds_set_key(path.c_str(), 0, 1, SDL_SCANCODE_Q);
  tkui_gb_binds_set_slot(path.c_str(), 1, 0, SDL_SCANCODE_Q);
  // A writer that renamed its new file over path would replace the link with a plain file and
  // leave the target unedited.
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  const std::string text = read_text(target);
  EXPECT_NE(text.find("key.Down = 20\n"), std::string::npos) << text;
  EXPECT_NE(text.find("keyboard.down.0=key:20\n"), std::string::npos) << text;
}

// A load that could not read the file keeps the defaults in memory only: an edit made after the file
// became readable again must not write those defaults over the keys the file holds.
TEST_F(StoreFiles, AFileThatFailedToLoadIsNotWrittenOnceItReadsAgain) {
  const std::string content = "[input.p1]\nkey.Up = 26\nkey.Down = 22\nkeyboard.up.0=key:26\nkeyboard.down.0=key:22\n";
  write(std::string(5u << 20, '#'));
  tkui_genesis_binds_init(path.c_str());
  tkui_gb_binds_init(path.c_str());
  // No init follows this write, so both stores still hold the defaults from the failed load and
  // must not write.
  write(content);
  tkui_genesis_binds_set_key(path.c_str(), 0, 0, SDL_SCANCODE_Q);
  tkui_gb_binds_set_slot(path.c_str(), 0, 0, SDL_SCANCODE_Q);
  EXPECT_EQ(read_text(path), content);
  // A load that reads the file ends the hold.
  tkui_genesis_binds_init(path.c_str());
  // 22 is not the default for Down, which is 81, so finding it here and in the text below shows
  // that the file's keys were loaded and kept.
  EXPECT_EQ(tkui_genesis_binds_get_key(path.c_str(), 0, 1), 22);
  tkui_genesis_binds_set_key(path.c_str(), 0, 0, SDL_SCANCODE_Q);
  EXPECT_NE(read_text(path).find("key.Up = 20\nkey.Down = 22\n"), std::string::npos);
}

TEST_F(StoreFiles, AFailedWriteKeepsTheOldFile) {
  write("[input.p1]\nkey.Up = 26\n# the runner's own\nkeyboard.up.0=key:26\n");
  tkui_genesis_binds_init(path.c_str());
  tkui_gb_binds_init(path.c_str());
  const std::string sum = sha256(path);
  const auto edit = [this](int code) {
    tkui_genesis_binds_set_key(path.c_str(), 0, 0, code);
    tkui_gb_binds_set_slot(path.c_str(), 0, 0, code);
  };
  // The fault lasts for one pass of the loop, so both stores meet it first while writing the new
  // text and then while renaming it into place.
  for (const platform::ReplaceStep step : {platform::ReplaceStep::Write, platform::ReplaceStep::Rename}) {
    platform::ScopedReplaceFault fault(step);
    edit(SDL_SCANCODE_J);
  }
  {
    // The old file is 63 bytes and fits under the limit of 64, but the text after an edit has many
    // more lines and does not.
    platform::FileSizeLimit limit(64);
    edit(SDL_SCANCODE_K);
  }
  EXPECT_EQ(sha256(path), sum);
}

}  // namespace
}  // namespace sablon::testing
