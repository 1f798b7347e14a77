// Presets, the solar sensor's settings and the game password in its text file and its save record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;
using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;

TEST(LauncherSolar, EntriesAreTrimmedAndClamped) {
  LauncherTestHost host("gba");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  // The leading blanks and the trailing tab go, while the digits between them stay as typed.
  launcher_model_set_solar_zip(m.get(), "  12345\t");
  EXPECT_STREQ(m->settings.solar_zip, "12345");
  // Twenty characters go in and the first 15 are kept: a long entry is cut, not refused.
  launcher_model_set_solar_zip(m.get(), "12345678901234567890");
  EXPECT_STREQ(m->settings.solar_zip, "123456789012345");
  // A value outside a range is pulled to its nearer end. Full sun runs from 300 to 1200, so 100
  // becomes 300 and 5000 becomes 1200; the manual step stops at 0 from below.
  launcher_model_set_solar_full_sun(m.get(), 100);
  EXPECT_EQ(m->settings.solar_full_sun, 300);
  launcher_model_set_solar_full_sun(m.get(), 5000);
  EXPECT_EQ(m->settings.solar_full_sun, 1200);
  launcher_model_set_solar_manual_step(m.get(), -3);
  EXPECT_EQ(m->settings.solar_manual_step, 0);
}

// The check byte worked by hand from the record's rule, for the digits 1234-5678-1234.
std::string record_for_12345678_1234() {
  // The digits are stored as the values 0 to 9, not as characters, so the digit 1 is the byte
  // 0x01.
  const int d[12] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4};
  unsigned h = d[0] ^ 0x9A;
  // The multiplication comes before the XOR, and swapping them gives another byte. The first steps
  // are 1 ^ 0x9A = 155, then 155 * 33 ^ 2 = 5113. Only the low byte is kept at the end, 0x56 for
  // these digits.
  for (int i = 1; i < 12; ++i) h = (h * 33) ^ d[i];
  // The length is passed because the literal holds a zero byte, at which a plain C string would
  // end. Nine leading bytes, twelve digits and the check byte make a record of 22.
  std::string r("ZQVPASS\0\1", 9);
  for (int v : d) r.push_back(static_cast<char>(v));
  r.push_back(static_cast<char>(h & 0xFF));
  return r;
}

TEST(LauncherPassword, CommitWritesTheRecordIntoTheSaveAndReloadsIt) {
  TemporaryFolder folder("password");
  const std::string save = folder.file("game.sav");
  TrelkLauncherCConfig host = sablon::testing::bare_wii_host();
  host.password_record_path = save.c_str();
  host.password_file_size = 0;
  host.password_offset = 4096;
  ModelHolder m;
  m.init(nullptr, &host);
  EXPECT_STREQ(m->password_text, "");
  // Refused in turn: a last digit that differs from the accepted password below, eleven digits,
  // thirteen digits, and letters. A refused entry must not even create the save file.
  for (const char* refused : {"1234-5678-1239", "1234-5678-123", "1234 5678 1234 1", "abcd-5678-1234"}) {
    launcher_model_password_commit(m.get(), refused);
    EXPECT_FALSE(std::filesystem::exists(save)) << refused;
  }
  // Blanks and dashes both pass as separators; the shown text is rewritten with dashes in groups
  // of four.
  launcher_model_password_commit(m.get(), "1234 5678-1234");
  EXPECT_STREQ(m->password_text, "1234-5678-1234");
  const std::string bytes = read_text(save);
  // 4096 bytes of zero filler up to the record's offset, then the 22 bytes of the record.
  ASSERT_EQ(bytes.size(), 4118u);
  EXPECT_EQ(bytes.substr(0, 4096), std::string(4096, '\0'));
  EXPECT_EQ(bytes.substr(4096), record_for_12345678_1234());
  // A damaged record shows nothing.
  for (auto [at, value] : {std::pair{4096 + 21, 0}, {4096 + 8, 2}, {4096 + 9, 0}}) {
    // Each round starts from the good bytes, so one fault is tested at a time: the check byte at
    // 21 zeroed, the byte after the zero at 8 changed from 1 to 2, the first digit at 9 changed
    // from 1 to 0.
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(value);
    std::ofstream(save, std::ios::binary) << damaged;
    launcher_model_password_reload(m.get());
    EXPECT_STREQ(m->password_text, "") << at;
  }
}

TEST(LauncherPassword, ATextFileHoldsThePasswordLine) {
  TemporaryFolder folder("password-text");
  const std::string file = folder.file("password.txt");
  TrelkLauncherCConfig host = sablon::testing::bare_wii_host();
  host.password_file = file.c_str();
  ModelHolder m;
  m.init(nullptr, &host);
  // Letters are accepted here, unlike in the save record. The line break is added in the file and
  // is not part of the shown password.
  launcher_model_password_commit(m.get(), "LEVEL-7");
  EXPECT_EQ(read_text(file), "LEVEL-7\n");
  EXPECT_STREQ(m->password_text, "LEVEL-7");
}

TEST(LauncherPresets, AnUnknownIdLeavesTheNoteAlone) {
  LauncherTestHost host("snes");
  TrelkLauncherCModPreset preset{};
  std::strcpy(preset.id, "fast");
  host.add_record("mods.preset_get", preset);
  host.answer("mods.preset_count", 1);
  host.answer("mods.preset_apply", 0);
  host.answer_text("mods.last_error", "");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  // A known text in the note tells "left alone" apart from "cleared", which an empty note could
  // not.
  std::strcpy(m->mod_note, "untouched");
  EXPECT_FALSE(launcher_model_apply_preset(m.get(), "slow"));
  EXPECT_STREQ(m->mod_note, "untouched");
  // The id is known this time, but the host answers 0 to the apply call and has an empty error
  // text, so the model's own wording fills the note.
  EXPECT_FALSE(launcher_model_apply_preset(m.get(), "fast"));
  EXPECT_STREQ(m->mod_note, "Unable to apply preset");
}

}  // namespace
