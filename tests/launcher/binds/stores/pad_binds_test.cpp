// The per-gamepad mapping store on real input.ini files, read back by Python's INI reader.
#include "launcher/binds/stores/pad_binds.hpp"

#include <SDL3/SDL_gamepad.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/binds/stores/pad_specs.hpp"
#include "outside_tools.hpp"
#include "platform/file.hpp"
#include "platform/process_faults.hpp"
#include "support/links.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {
namespace {

// Runs the gamepad mapping store on input.ini files, mostly through the psx, snes and n64 calls
// and, for labels and the last test, through calls that take a spec. A null guid addresses the
// shared [mapping] section and a guid that pad's own [mapping.<guid>] section, which remember
// creates from the shared one. Tests load with init, change pads, and check the result through
// getters, the raw text and Python's INI reader. Stores belong to specs for the whole process and
// are few, so a further spec used in another test would upset the last one.
constexpr const char* kGuid = "030000005e0400008e02000010010000";

// Names come in file order, joined by blanks, and print adds the line break. Python's reader
// refuses a repeated section by default, so a file with one fails here as well.
std::string sections(const std::string& path) { return python_ini(path, "' '.join(c.sections())"); }

struct PadBinds : ::testing::Test {
  TemporaryFolder folder{"pad-binds"};
  std::string path = folder.file("input.ini");
  void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // The buffer has exactly the given size and is filled with 'x', so the result ends only where
  // the store puts its terminator.
  std::string label(const TkuiPadSpec& spec, const char* guid, int key, int size = 48) {
    std::vector<char> buffer(static_cast<size_t>(size), 'x');
    tkui_pad_binds_label(&spec, path.c_str(), guid, key, buffer.data(), size);
    return buffer.data();
  }
};

TEST_F(PadBinds, AMissingPs1FileIsSeededAndReadsAsIni) {
  tkui_psx_pad_binds_init(path.c_str());
  const std::string text = read_text(path);
  EXPECT_TRUE(text.starts_with("; Ostrand input mapping. PSX buttons are active when any listed\n")) << text;
  EXPECT_NE(text.find("[controller]\nenabled = true\ndevice = 0\ndeadzone = 3277\n\n[mapping]\nup        = dpup\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("rs_right  = rightx+\n\n"), std::string::npos);
  // The new pad gets a line under [gamepads] and a copy of the mapping. Its deadzone of 25 is kept
  // in its own section, apart from the 3277 under [controller].
  tkui_psx_pad_binds_remember(path.c_str(), kGuid, "Pad One", 25);
  const std::string after = read_text(path);
  EXPECT_NE(after.find("[gamepads]\n" + std::string(kGuid) + " = Pad One\n\n[mapping]\n"), std::string::npos) << after;
  EXPECT_NE(after.find("[mapping." + std::string(kGuid) + "]\ndeadzone  = 25\nname_custom = 0\nup        = dpup\n"),
            std::string::npos)
      << after;
  EXPECT_EQ(sections(path), "controller gamepads mapping mapping." + std::string(kGuid) + "\n");
}

TEST_F(PadBinds, ForeignLinesSurviveEveryRewrite) {
  // None of these lines belong to the store. The odd blanks and the \r\n endings are there to show
  // that they are kept byte for byte.
  const std::string foreign =
      "; my notes\n"
      "[controller]\n"
      "enabled = false\n"
      "  device = 2   \n"
      "[gamepad0]\n"
      "guid = abc\n"
      "[Extra]\r\n"
      "keep=me\r\n";
  write(foreign +
        "[MAPPING]\n"
        "UP = DpDown\n"
        "Down = dpdown\n"
        "Left = None\n"
        "right = disabled\n"
        "cross = a, x\n"
        "ls_up = lefty-\n"
        "[gamepads]\n"
        "0300aa = Old Pad\n"
        "[mapping.0300AA]\n"
        "deadzone = 140\n"
        "name_custom = 7\n"
        "up = a\n"
        "[after]\n"
        "x = 1\n");
  tkui_psx_pad_binds_init(path.c_str());
  // Up borrowed down's source while down still has it: up gets its own back; a pad's "a" stays.
  EXPECT_EQ(label(kPsxPadSpec, nullptr, 0), "dpup");
  // "None" and "disabled" both mean unbound.
  EXPECT_EQ(label(kPsxPadSpec, nullptr, 2), "(unbound)");
  EXPECT_EQ(label(kPsxPadSpec, nullptr, 3), "(unbound)");
  // Cross lists "a, x"; the label shows the first source.
  EXPECT_EQ(label(kPsxPadSpec, nullptr, 6), "a");
  // The section is spelled 0300AA and still found with a lower-case guid.
  EXPECT_EQ(label(kPsxPadSpec, "0300aa", 0), "a");
  // 140 is brought down to 100, and below it a name_custom of 7 counts as true.
  EXPECT_EQ(tkui_psx_pad_binds_deadzone(path.c_str(), "0300aa"), 100);
  EXPECT_TRUE(tkui_psx_pad_binds_name_is_custom(path.c_str(), "0300aa"));
  // The healing rewrote the file at once.
  const std::string healed = read_text(path);
  EXPECT_NE(healed.find("[mapping]\nup        = dpup\n"), std::string::npos) << healed;
  EXPECT_NE(healed.find("left      = none\n"), std::string::npos);

  // Kind 2 is an axis and the last argument its direction, so LEFTY with -1 is written as
  // "lefty-".
  tkui_psx_pad_binds_set(path.c_str(), kGuid, 1, 2, SDL_GAMEPAD_AXIS_LEFTY, -1);
  tkui_psx_pad_binds_delete(path.c_str(), "0300aa");
  const std::string text = read_text(path);
  // Foreign lines are gathered in front in their old order, followed by the store's sections. That
  // is why [after], last in the input, now stands before [mapping].
  EXPECT_TRUE(
      text.starts_with("; my notes\n[controller]\nenabled = false\n  device = 2   \n[gamepad0]\nguid = abc\n"
                       "[Extra]\r\nkeep=me\r\n[after]\nx = 1\n[mapping]\n"))
      << text;
  EXPECT_EQ(text.find("0300aa"), std::string::npos);
  EXPECT_NE(text.find("down      = lefty-\n"), std::string::npos);
}

TEST_F(PadBinds, AnOldPs1FileGainsTheStickKeys) {
  write("[mapping]\nup = dpup\n");
  tkui_psx_pad_binds_init(path.c_str());
  // Only up was in the file; init fills in the missing keys from the defaults and writes them out.
  EXPECT_NE(read_text(path).find("ls_up     = lefty-\n"), std::string::npos) << read_text(path);
  // A file that holds only the store's own sections gets the header in front at the rewrite.
  EXPECT_TRUE(read_text(path).starts_with("; Ostrand input mapping."));
}

TEST_F(PadBinds, NamesDeadzonesAndLabels) {
  tkui_snes_pad_binds_init(path.c_str());
  // "Gamepad" is too general to keep, so the stored name is empty; a deadzone of -1 selects the
  // default, 10.
  tkui_snes_pad_binds_remember(path.c_str(), "0300bb", "Gamepad", -1);
  char name[64] = "x";
  tkui_snes_pad_binds_name(path.c_str(), "0300bb", name, sizeof name);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(tkui_snes_pad_binds_deadzone(path.c_str(), "0300bb"), 10);
  tkui_snes_pad_binds_remember(path.c_str(), kGuid, "Maker Pad", 130);
  EXPECT_EQ(tkui_snes_pad_binds_deadzone(path.c_str(), kGuid), 100);
  tkui_snes_pad_binds_rename(path.c_str(), kGuid, "Mine");
  // A renamed pad is marked custom, so the name the device reports later does not replace "Mine".
  tkui_snes_pad_binds_remember(path.c_str(), kGuid, "Another Name", 5);
  tkui_snes_pad_binds_name(path.c_str(), kGuid, name, sizeof name);
  EXPECT_STREQ(name, "Mine");
  EXPECT_TRUE(tkui_snes_pad_binds_name_is_custom(path.c_str(), kGuid));

  char guid[40];
  // Pads are counted in the order they were remembered: 0300bb is 0 and kGuid is 1.
  ASSERT_EQ(tkui_snes_pad_binds_known_count(path.c_str()), 2);
  ASSERT_TRUE(tkui_snes_pad_binds_known_at(path.c_str(), 0, guid, sizeof guid, name, sizeof name));
  EXPECT_STREQ(guid, "0300bb");
  EXPECT_STREQ(name, "Controller");
  tkui_snes_pad_binds_save_profile(path.c_str(), "0300bb", "", 0, -1);
  tkui_snes_pad_binds_rename(path.c_str(), kGuid, "Gamepad");
  ASSERT_TRUE(tkui_snes_pad_binds_known_at(path.c_str(), 1, guid, sizeof guid, name, sizeof name));
  // With no usable name the label is made from the last eight characters of the guid. The literal
  // is split because a hex escape runs on over hex digits, and "\xA6" would swallow the
  // "10010000".
  EXPECT_STREQ(name,
               "Controller \xE2\x80\xA6"
               "10010000");
  // With two pads, 2 is the first index past the end; it is refused like -1.
  EXPECT_FALSE(tkui_snes_pad_binds_known_at(path.c_str(), 2, guid, sizeof guid, name, sizeof name));
  EXPECT_FALSE(tkui_snes_pad_binds_known_at(path.c_str(), -1, guid, sizeof guid, name, sizeof name));

  tkui_snes_pad_binds_set(path.c_str(), kGuid, 6, 1, SDL_GAMEPAD_BUTTON_SOUTH, 0);
  EXPECT_EQ(label(kSnesPadSpec, kGuid, 6), "a");
  tkui_snes_pad_binds_set(path.c_str(), kGuid, 6, 0, 0, 0);
  EXPECT_EQ(label(kSnesPadSpec, kGuid, 6), "(unbound)");
  // Five bytes hold four characters and the terminator.
  EXPECT_EQ(label(kSnesPadSpec, kGuid, 6, 5), "(unb");
  EXPECT_EQ(label(kSnesPadSpec, kGuid, 12), "(unbound)");
  // A button number without a name leaves the key unbound, while an unknown axis below still
  // yields "axis+", the general word plus its direction.
  tkui_snes_pad_binds_set(path.c_str(), kGuid, 7, 1, 999, 0);
  EXPECT_EQ(label(kSnesPadSpec, kGuid, 7), "(unbound)");
  tkui_snes_pad_binds_set(path.c_str(), kGuid, 7, 2, 99, 1);
  EXPECT_EQ(label(kSnesPadSpec, kGuid, 7), "axis+");
  // The default of key 6 is "b", which differs from every value set above, so the check proves the
  // reset.
  tkui_snes_pad_binds_reset(path.c_str(), kGuid);
  EXPECT_EQ(label(kSnesPadSpec, kGuid, 6), "b");
}

TEST_F(PadBinds, ResetTakesTheSpecsDefaultsNotTheFiles) {
  write("[mapping]\nstick_up = dpup\n");
  tkui_n64_pad_binds_init(path.c_str());
  tkui_n64_pad_binds_remember(path.c_str(), kGuid, "Pad", -1);
  char source[48];
  // Key 14 is stick_up, the one key the file above changes from its default.
  tkui_n64_pad_binds_source(path.c_str(), kGuid, 14, source, sizeof source);
  EXPECT_STREQ(source, "dpup");  // a new pad starts from the file's mapping
  tkui_n64_pad_binds_reset(path.c_str(), kGuid);
  tkui_n64_pad_binds_source(path.c_str(), kGuid, 14, source, sizeof source);
  EXPECT_STREQ(source, "lefty-");
  EXPECT_NE(read_text(path).find("stick_right = leftx+\n"), std::string::npos);  // a column of 11 at least
}

TEST_F(PadBinds, ALineBreakInADeviceNameStaysInsideItsLine) {
  tkui_snes_pad_binds_init(path.c_str());
  // Each \n and \r becomes one blank, so \r\n leaves two. Kept as they are, they would end the
  // name's line and start a [mapping.x] section.
  tkui_snes_pad_binds_remember(path.c_str(), kGuid, "Evil\n[mapping.x]\r\nup = a\rdown = b", 10);
  EXPECT_EQ(sections(path), "gamepads mapping mapping." + std::string(kGuid) + "\n");
  char name[64];
  tkui_snes_pad_binds_name(path.c_str(), kGuid, name, sizeof name);
  EXPECT_STREQ(name, "Evil [mapping.x]  up = a down = b");
  // After a reload there is still one pad, so the cleaned name reads back as a single entry.
  tkui_snes_pad_binds_init(path.c_str());
  EXPECT_EQ(tkui_snes_pad_binds_known_count(path.c_str()), 1);
}

TEST_F(PadBinds, AFileThatCannotBeReadIsNeverWritten) {
  std::ofstream(path) << std::string(5u << 20, ';');
  const std::string sum = sha256(path);
  tkui_n64_pad_binds_init(path.c_str());
  tkui_n64_pad_binds_remember(path.c_str(), kGuid, "Pad", 3);
  EXPECT_EQ(sha256(path), sum);
  EXPECT_EQ(tkui_n64_pad_binds_deadzone(path.c_str(), kGuid), 3);  // the change stays in memory

  // A link to the user's own file is read and written through.
  std::filesystem::remove(path);
  const std::string target = folder.file("real.ini");
  std::ofstream(target) << "[controller]\nenabled = true\n[mapping]\nup = a\n";
  SABLON_MAKE_LINK(target, path);
  tkui_n64_pad_binds_init(path.c_str());
  tkui_n64_pad_binds_remember(path.c_str(), kGuid, "Pad", 3);
  // Renaming a new file onto the link's own path would turn it into a plain file; the target has
  // to be the one replaced.
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  // The target had no key a under [mapping]; it is now there with its default, also "a".
  EXPECT_EQ(
      python_ini(target, "c['controller']['enabled'], c['mapping']['a'], c['gamepads']['" + std::string(kGuid) + "']"),
      "true a Pad\n");
}

TEST_F(PadBinds, AFailedWriteKeepsTheOldFile) {
  tkui_n64_pad_binds_init(path.c_str());
  const std::string sum = sha256(path);
  for (const platform::ReplaceStep step : {platform::ReplaceStep::Write, platform::ReplaceStep::Rename}) {
    platform::ScopedReplaceFault fault(step);
    tkui_n64_pad_binds_remember(path.c_str(), kGuid, "Pad", 3);
  }
  {
    // The complete file needs more than 64 bytes, so this write fails part way.
    platform::FileSizeLimit limit(64);
    tkui_n64_pad_binds_rename(path.c_str(), kGuid, "Other");
  }
  EXPECT_EQ(sha256(path), sum);
}

TEST(PadBindsPaths, SiblingPaths) {
  struct Case {
    const char* base;
    const char* file;
    int size;
    const char* expected;
  };
  // The folder ends at the last separator of either sort, even when a path mixes them. Without a
  // base or a separator the file name stands alone, and size 8 cuts the result to seven
  // characters.
  for (const Case& c : {Case{"/a/b/keys.cfg", "input.ini", 64, "/a/b/input.ini"},
                        {"C:\\x\\y/keys.cfg", "input.ini", 64, "C:\\x\\y/input.ini"},
                        {"a/b\\keys.cfg", "input.ini", 64, "a/b\\input.ini"},
                        {"keys.cfg", "input.ini", 64, "input.ini"},
                        {nullptr, "input.ini", 64, "input.ini"},
                        {"/a/b/keys.cfg", "input.ini", 8, "/a/b/in"},
                        {"/a/b/keys.cfg", "", 64, ""}}) {
    // Starting from "x" shows that an empty file name clears the buffer.
    char buffer[64] = "x";
    tkui_pad_binds_sibling_path(c.base, c.file, buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << (c.base ? c.base : "(null)");
  }
  EXPECT_STREQ(tkui_snes_pad_binds_legacy_token("LB"), "leftshoulder");
  EXPECT_EQ(tkui_snes_pad_binds_legacy_token("paddle"), nullptr);
  EXPECT_EQ(tkui_snes_pad_binds_index_from_ui(10), 5);
  EXPECT_EQ(tkui_snes_pad_binds_index_from_ui(12), -1);
}

// Runs after the PS1, SNES and N64 specs took their stores: a fourth spec takes the last one, a fifth none.
TEST_F(PadBinds, AFifthSpecGetsNoStore) {
  static const char* const keys[] = {"up", "down", "left", "right"};
  static const char* const defaults[] = {"dpup", "dpdown", "dpleft", "dpright"};
  // Both specs have the same contents, yet only one gets a store, so specs are told apart by
  // address. Being static, they outlive the test, as a store may still refer to them.
  static const TkuiPadSpec fourth = {keys, defaults, 4, 4, 20, 0, nullptr, nullptr, 0};
  static const TkuiPadSpec fifth = {keys, defaults, 4, 4, 20, 0, nullptr, nullptr, 0};
  // Loading the three console specs here fills their stores even when this test runs alone.
  tkui_psx_pad_binds_init(path.c_str());
  tkui_snes_pad_binds_init(path.c_str());
  tkui_n64_pad_binds_init(path.c_str());
  tkui_pad_binds_init(&fourth, path.c_str());
  ::testing::internal::CaptureStderr();
  tkui_pad_binds_remember(&fifth, path.c_str(), kGuid, "Pad", 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[pad_binds] no free store for spec "), std::string::npos);
  // Without a store the getters still answer: every key is unbound and the deadzone is the spec's
  // own 20.
  EXPECT_EQ(label(fifth, kGuid, 0), "(unbound)");
  EXPECT_EQ(tkui_pad_binds_deadzone(&fifth, path.c_str(), kGuid), 20);
  // The refusal leaves the fourth spec's store in working order.
  tkui_pad_binds_remember(&fourth, path.c_str(), kGuid, "Pad", 1);
  EXPECT_EQ(tkui_pad_binds_deadzone(&fourth, path.c_str(), kGuid), 1);
}

}  // namespace
}  // namespace sablon::testing
