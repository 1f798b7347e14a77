// The N64 store, which rewrites input.cfg whole, and the NES store, which edits its key file in place.
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/binds/stores/n64_binds.hpp"
#include "launcher/binds/stores/nes_binds.hpp"
#include "outside_tools.hpp"
#include "platform/file.hpp"
#include "platform/process_faults.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {
namespace {

// Drives the N64 and NES key stores through their path-taking calls on a file in a temporary
// folder, then compares what the getters return with the bytes on disk. One fixture serves both
// suites: the N64 suite uses it under another name, and the NES suite derives from it with another
// file name. A typical test writes a file or leaves it missing, loads it with init, edits through
// the setters, and calls init again when the next reads must come from the file and not from
// memory. The last tests of each suite make loading or replacing the file fail and expect its hash
// to stay the same.
struct BindingFile : ::testing::Test {
  TemporaryFolder folder{"n64-nes"};
  std::string path = folder.file("input.cfg");
  void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

using N64Store = BindingFile;

// Both outputs start at -9, a number no test expects, so a getter that leaves them untouched fails
// the comparison.
std::pair<s32, s32> n64(const std::string& path, int device, int input, int index) {
  s32 kind = -9, value = -9;
  tkui_n64_binds_get(path.c_str(), device, input, index, &kind, &value);
  return {kind, value};
}

// Position of Z in the store's input order; the kb.Z lines of the first test are read back through
// it.
constexpr int kZ = 2;

TEST_F(N64Store, LinesNameDeviceInputAndIndexExactly) {
  // Each malformed line targets an input whose default is known: blanks around the equals sign,
  // index 2, "Kb" or "start" in the wrong case, no colon, no number, no index. The final comment
  // is built so that "# " plus 253 letters makes 255 characters, as much as a 256-byte line buffer
  // holds; a reader working in such pieces would take the rest for a binding and turn A into 5.
  write(
      "# comment\n"
      "kb.Z.1=key:44\n"
      "kb.Z.0=key:29\n"
      "kb.A.0 = key:27\n"
      "kb.B.2=key:5\n"
      "Kb.START.0=key:5\n"
      "kb.start.0=key:5\n"
      "kb.L.0=key5\n"
      "kb.R.0=key:x\n"
      "kb.R=key:6\n"
      "pad.C_UP.0=joyaxis-:3\n"
      "pad.C_UP.1=axis+:7\n"
      "pad.DPAD_UP.0=none\n"
      "kb.C_DOWN.0=key:-4\n"
      "# " +
      std::string(253, 'x') + "kb.A.0=key:5\n");  // one comment line, however long
  tkui_n64_binds_init(path.c_str());
  EXPECT_EQ(n64(path, 0, kZ, 0), (std::pair{1, 29}));
  EXPECT_EQ(n64(path, 0, kZ, 1), (std::pair{0, -1}));  // the later index-0 line drops it
  EXPECT_EQ(n64(path, 0, 0, 0), (std::pair{1, 27}));   // the line with blanks is ignored: the default
  // Neither "Kb.START.0" nor "kb.start.0" names START, so its two defaults, 40 and 88, both stay.
  EXPECT_EQ(n64(path, 0, 3, 0), (std::pair{1, 40}));
  EXPECT_EQ(n64(path, 0, 3, 1), (std::pair{1, 88}));
  EXPECT_EQ(n64(path, 0, 8, 0), (std::pair{1, 20}));
  EXPECT_EQ(n64(path, 0, 9, 0), (std::pair{1, 8}));
  // A binding is a kind and a value: 1 is a key, 3 is axis+, 7 is joyaxis-, and 0 with -1 is
  // unbound. So "joyaxis-:3" reads as 7, 3.
  EXPECT_EQ(n64(path, 1, 10, 0), (std::pair{7, 3}));
  EXPECT_EQ(n64(path, 1, 10, 1), (std::pair{3, 7}));
  EXPECT_EQ(n64(path, 1, 4, 0), (std::pair{0, -1}));
  // A negative number is taken as written; the value is not range-checked on reading.
  EXPECT_EQ(n64(path, 0, 11, 0), (std::pair{1, -4}));
  // Device 2 and input 18 give the unbound pair, so the outputs are written for them too.
  EXPECT_EQ(n64(path, 2, 0, 0), (std::pair{0, -1}));
  EXPECT_EQ(n64(path, 0, 18, 0), (std::pair{0, -1}));
}

TEST_F(N64Store, AnUnboundInputStaysUnboundAfterARewrite) {
  tkui_n64_binds_init(path.c_str());
  // Loading a missing file only sets the defaults; the first set creates the file.
  EXPECT_FALSE(std::filesystem::exists(path));
  tkui_n64_binds_set(path.c_str(), 0, kZ, 1, 0, -1);
  tkui_n64_binds_set(path.c_str(), 1, 0, 0, 5, 2);
  tkui_n64_binds_set(path.c_str(), 1, 0, 1, 9, 2);  // no such kind: written "none"
  const std::string text = read_text(path);
  EXPECT_TRUE(text.starts_with("# Quandell input bindings - managed by the launcher's\n")) << text;
  EXPECT_NE(text.find("#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\nkb.A.0=key:27\n"),
            std::string::npos);
  // Z's second key is 44 by default, so clearing it must leave an explicit "none" line. Without
  // that line the next init would bring 44 back.
  EXPECT_NE(text.find("kb.Z.0=key:225\nkb.Z.1=none\nkb.START.0=key:40\nkb.START.1=key:88\n"), std::string::npos);
  EXPECT_NE(text.find("pad.A.0=joybtn:2\npad.A.1=none\npad.B.0=button:1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("kb.A.1"), std::string::npos);
  tkui_n64_binds_init(path.c_str());
  EXPECT_EQ(n64(path, 0, kZ, 1), (std::pair{0, -1}));
  EXPECT_EQ(n64(path, 1, 0, 0), (std::pair{5, 2}));
  // A reset covers one device: the keyboard's Z gets 44 back while the pad's joybtn:2 stays.
  tkui_n64_binds_reset_device(path.c_str(), 0);
  EXPECT_EQ(n64(path, 0, kZ, 1), (std::pair{1, 44}));
  EXPECT_EQ(n64(path, 1, 0, 0), (std::pair{5, 2}));
}

TEST_F(N64Store, LabelsNameKeysButtonsAndAxes) {
  struct Case {
    s32 kind, value;
    const char* label;
  };
  // Values without a name fall back by kind: key 0 becomes "Key 0", button 20 plain "Button", axis
  // 7 "Axis+". Kinds 5 to 7 show the bare number, and both unbound and the unknown kind 8 give a
  // dash.
  for (const Case& c : {Case{1, 4, "A"},
                        {1, 0, "Key 0"},
                        {2, 9, "LB"},
                        {2, 20, "Button"},
                        {3, 1, "L-Stick Down"},
                        {3, 7, "Axis+"},
                        {4, 3, "R-Stick Up"},
                        {4, 5, "RT"},
                        {5, 12, "Btn 12"},
                        {6, 2, "Axis 2+"},
                        {7, 1, "Axis 1-"},
                        {0, -1, "\u2014"},
                        {8, 1, "\u2014"}}) {
    char buffer[32];
    tkui_n64_binds_label(c.kind, c.value, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.label) << c.kind << " " << c.value;
  }
  // Four bytes leave room for three characters and the terminator, so the label is cut to "L-S".
  char small[4] = "xyz";
  tkui_n64_binds_label(3, 0, small, 4);
  EXPECT_STREQ(small, "L-S");
}

TEST_F(N64Store, AFileThatCannotBeReadIsNeverWritten) {
  // 5 << 20 is 5,242,880 bytes, a size the store does not load.
  write(std::string(5u << 20, '#'));
  const std::string sum = sha256(path);
  tkui_n64_binds_init(path.c_str());
  tkui_n64_binds_set(path.c_str(), 0, 0, 0, 1, 5);
  tkui_n64_binds_reset_device(path.c_str(), 1);
  // The edit is still held in memory although nothing reached the disk.
  EXPECT_EQ(n64(path, 0, 0, 0), (std::pair{1, 5}));
  EXPECT_EQ(sha256(path), sum);
  // With the big file gone, a new init lets the store write again, which gives the baseline for
  // the failing writes below.
  std::filesystem::remove(path);
  tkui_n64_binds_init(path.c_str());
  tkui_n64_binds_set(path.c_str(), 0, 0, 0, 1, 5);
  const std::string written = sha256(path);
  for (const platform::ReplaceStep step : {platform::ReplaceStep::Write, platform::ReplaceStep::Rename}) {
    platform::ScopedReplaceFault fault(step);
    tkui_n64_binds_set(path.c_str(), 0, 0, 0, 1, 6);
  }
  {
    // The whole file is longer than 64 bytes, so the write breaks off part way; the block ends the
    // limit before the hash is taken.
    platform::FileSizeLimit limit(64);
    tkui_n64_binds_set(path.c_str(), 0, 0, 0, 1, 7);
  }
  EXPECT_EQ(sha256(path), written);
}

// The base part is built first, so the folder already exists when the constructor changes the
// path.
struct NesStore : BindingFile {
  NesStore() { path = folder.file("keybinds.ini"); }
};

TEST_F(NesStore, ANewFileCarriesTheRunnersSections) {
  tkui_nes_binds_init(path.c_str());
  const std::string text = read_text(path);
  EXPECT_TRUE(text.starts_with("# NES Controller Keybinds\n")) << text;
  // The value of select is a single backslash, the key of that name, and the line ends after it.
  EXPECT_NE(text.find("[player1]\na = Z\nb = X\nselect = \\\nstart = Return\nup = Up\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[zapper]\n# Mouse as the Zapper"), std::string::npos);
  EXPECT_NE(text.find("mouse = true\n"), std::string::npos);
  EXPECT_NE(text.find("[gamepad2]\na = a,b\nb = x,y\n"), std::string::npos);
  EXPECT_EQ(python_ini(path, "c['camera']['zoom_in'], c['player2']['start'], c['gamepad1']['deadzone']"),
            "Keypad + \\ 16000\n");
  // Inputs count up, down, left, right, a, b, start, select, unlike the file's order. Input 7 is
  // therefore select, and 49 is SDL's backslash scancode.
  EXPECT_EQ(tkui_nes_binds_get(path.c_str(), 0, 7), 49);
  EXPECT_EQ(tkui_nes_binds_get(path.c_str(), 1, 6), 49);
}

TEST_F(NesStore, EditsKeepTheFilesOtherLines) {
  write(
      "[gamepad1]\n"
      "a = b\n"
      "[player3]\n"
      "; " +
      std::string(253, 'x') +
      "down = Q\n"  // one comment line, however long
      "; mine\n"
      "UP = Space\n"
      "[camera]\n"
      "look_up = Q\n"
      "[zapper]\n"
      "mouse = Yes\n"
      "crosshair = on\n");
  tkui_nes_binds_init(path.c_str());
  EXPECT_EQ(tkui_nes_binds_get(path.c_str(), 2, 0), SDL_SCANCODE_SPACE);
  // "; " plus 253 letters is again 255 characters; had the comment been split there, down would
  // read as Q.
  EXPECT_EQ(tkui_nes_binds_get(path.c_str(), 2, 1), 0);
  EXPECT_EQ(tkui_nes_camera_bind_get(path.c_str(), 0), SDL_SCANCODE_Q);
  EXPECT_EQ(tkui_nes_camera_bind_get(path.c_str(), 6), SDL_SCANCODE_KP_PLUS);
  // Each flag starts as the opposite of what is expected, so both must be written. "Yes" counts as
  // true, "on" does not.
  bool mouse = false, crosshair = true;
  tkui_nes_zapper_get(path.c_str(), &mouse, &crosshair);
  EXPECT_TRUE(mouse);
  EXPECT_FALSE(crosshair);
  // The file above has no toggle line, so init itself has added the missing camera keys to it.
  EXPECT_EQ(python_ini(path, "c['camera']['look_up'], c['camera']['toggle']"), "Q Keypad 0\n");

  tkui_nes_binds_set(path.c_str(), 0, 4, SDL_SCANCODE_COMMA);
  tkui_nes_binds_reset(path.c_str(), 2);
  tkui_nes_zapper_set(path.c_str(), false, true);
  tkui_nes_camera_bind_set(path.c_str(), 11, SDL_SCANCODE_KP_COMMA);
  const std::string text = read_text(path);
  // The UP line is replaced where it stands, now in lower case, and the missing down follows it.
  // Player 3's defaults are None, and the comments around them stay.
  EXPECT_TRUE(text.starts_with("[gamepad1]\na = b\n[player3]\n; " + std::string(253, 'x') +
                               "down = Q\n; mine\nup = None\ndown = None\n"))
      << text;
  EXPECT_EQ(python_ini(path, "c['player1']['a'], c['player3']['select'], c['zapper']['mouse'], c['camera']['toggle']"),
            ", None false Keypad ,\n");
  // Loading again shows that a bare "," and "Keypad ," are read as keys and not as list
  // separators.
  tkui_nes_binds_init(path.c_str());
  EXPECT_EQ(tkui_nes_binds_get(path.c_str(), 0, 4), SDL_SCANCODE_COMMA);
  EXPECT_EQ(tkui_nes_camera_bind_get(path.c_str(), 11), SDL_SCANCODE_KP_COMMA);
}

TEST_F(NesStore, EveryKeySdlNamesRoundTrips) {
  std::vector<s32> codes;
  for (s32 code = 1; code < SDL_SCANCODE_COUNT; ++code) {
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    // A name that leads back to another code cannot survive a trip through the file, so such codes
    // are left out.
    if (name != nullptr && name[0] != '\0' && SDL_GetScancodeFromName(name) == code) codes.push_back(code);
  }
  std::string text;
  for (int p = 0; p < 4; ++p) {
    text += "[player" + std::to_string(p + 1) + "]\n";
    for (const char* input : {"up", "down", "left", "right", "a", "b", "start", "select"})
      text += std::string(input) + " = \n";
  }
  write(text);
  tkui_nes_binds_init(path.c_str());
  // Codes fill eight inputs of four players in turn and then start over: code 45 goes to player
  // index 45 / 8 % 4 = 1, input 45 % 8 = 5.
  for (size_t i = 0; i < codes.size(); ++i)
    tkui_nes_binds_set(path.c_str(), static_cast<int>(i / 8 % 4), static_cast<int>(i % 8), codes[i]);
  tkui_nes_binds_init(path.c_str());
  // The last 32 codes written are the ones the file holds now.
  for (size_t i = codes.size() >= 32 ? codes.size() - 32 : 0; i < codes.size(); ++i)
    EXPECT_EQ(tkui_nes_binds_get(path.c_str(), static_cast<int>(i / 8 % 4), static_cast<int>(i % 8)), codes[i])
        << SDL_GetScancodeName(static_cast<SDL_Scancode>(codes[i]));
}

TEST_F(NesStore, AFileThatCannotBeReadIsNeverWritten) {
  write(std::string(5u << 20, '#'));
  const std::string sum = sha256(path);
  tkui_nes_binds_init(path.c_str());
  // One edit of each sort, player key, zapper and camera, since each could write the file by
  // itself.
  tkui_nes_binds_set(path.c_str(), 0, 0, 9);
  tkui_nes_zapper_set(path.c_str(), false, false);
  tkui_nes_camera_bind_reset(path.c_str());
  EXPECT_EQ(tkui_nes_binds_get(path.c_str(), 0, 0), 9);
  EXPECT_EQ(sha256(path), sum);
}

TEST_F(NesStore, AFailedWriteKeepsTheOldFile) {
  tkui_nes_binds_init(path.c_str());
  const std::string sum = sha256(path);
  for (const platform::ReplaceStep step : {platform::ReplaceStep::Write, platform::ReplaceStep::Rename}) {
    platform::ScopedReplaceFault fault(step);
    tkui_nes_binds_set(path.c_str(), 0, 0, SDL_SCANCODE_J);
    tkui_nes_camera_bind_set(path.c_str(), 0, SDL_SCANCODE_J);
  }
  {
    platform::FileSizeLimit limit(64);
    tkui_nes_zapper_set(path.c_str(), false, false);
  }
  EXPECT_EQ(sha256(path), sum);
}

}  // namespace
}  // namespace sablon::testing
