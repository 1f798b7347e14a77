/*
 * Checks the launcher's settings file against the kSettings table: what a load accepts, what a
 * save writes, and that the two agree. A Fixture ties a test host to a config.ini in a temporary
 * folder; tests put text there, load or save, then compare the LauncherSettings record or the
 * file's text. Since the table gives a row's section, key, byte offset, size and kind, the
 * random-record helpers fill and compare records without naming fields. Save compares two records,
 * not record and file, so a round trip has to load over a copy of the baseline.
 */
#include "launcher/settings/settings_file.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>

#include "launcher/api/host_config.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/settings/settings_schema.hpp"
#include "launcher_host/launcher_host.hpp"
#include "platform/file.hpp"
#include "support/linux_tools.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;

// Binary mode keeps the line ends as given, so the CRLF cases reach the loader unchanged. The
// stream is a temporary that closes at the end of the statement, so the whole text is on disk
// before the caller goes on.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// One console's host with its own settings file. The file does not exist until a test writes it,
// which lets a test check that a save created nothing.
struct Fixture {
  explicit Fixture(const char* console) : host(console) {
    // Fill path before taking its c_str(), since a later assignment could leave that pointer
    // dangling.
    path = folder.file("config.ini");
    host.config.settings_path = path.c_str();
  }
  // Starts from a zeroed record, so a field that the text does not set reads as 0 or an empty
  // string. Tests that need another starting value call launcher_settings_load themselves.
  LauncherSettings load(const std::string& text) {
    write_text(path, text);
    LauncherSettings settings{};
    launcher_settings_load(&settings, &host.config);
    return settings;
  }
  TemporaryFolder folder{"settings"};
  LauncherTestHost host;
  std::string path;
};

// Pins the table's order as well as its contents, because other checks index into it. A row
// inserted in the middle shifts the indexes used at the end of this test.
TEST(SettingsSchema, HoldsEveryKeyOnceInTheGivenOrder) {
  std::string keys;
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& row : kSettings) {
    EXPECT_TRUE(seen.insert({row.section, row.key}).second) << row.section << " " << row.key;
    // A row's bytes must end inside the record, since loads and the helpers here write through the
    // raw offset.
    EXPECT_LE(row.field + row.size, sizeof(LauncherSettings));
    keys += std::string(row.section) + "." + row.key + " ";
  }
  // The binding rows by rule, then the rest as listed.
  std::string expected;
  // Eight players with 24 keys and 24 pads give 384 rows, alternating Key and Pad, so one player
  // takes 48 rows.
  for (int p = 1; p <= 8; ++p)
    for (int k = 0; k < 24; ++k)
      expected += "BindingsP" + std::to_string(p) + ".Key" + std::to_string(k) + " BindingsP" + std::to_string(p) +
                  ".Pad" + std::to_string(k) + " ";
  expected +=
      "HostShortcuts.Key0 HostShortcuts.Pad0 HostShortcuts.Key1 HostShortcuts.Pad1 Graphics.WindowScale "
      "Graphics.Fullscreen Graphics.IgnoreAspectRatio Graphics.LinearFiltering Graphics.OutputMethod "
      "Graphics.Shader Graphics.DisplayAspect Graphics.ViewMode Graphics.InternalResolution Graphics.FrameBlend "
      "Graphics.VSync Graphics.Renderer Sound.EnableAudio Sound.AudioFreq Sound.Volume Sound.Msu1Enabled "
      "Sound.Msu1Dir General.SkipLauncher General.RunAhead Rewind.Enabled Rewind.Depth Rewind.Interval "
      "Controller.SourceP1 Controller.SourceP2 GamepadMap.Deadzone GamepadMap.DeadzoneP2 Controller.GuidP1 "
      "Controller.GuidP2 ";
  for (int p = 3; p <= 8; ++p)
    expected += "Controller.SourceP" + std::to_string(p) + " GamepadMap.DeadzoneP" + std::to_string(p) +
                " Controller.GuidP" + std::to_string(p) + " ";
  for (int p = 1; p <= 8; ++p)
    expected += "Controller.IdentityP" + std::to_string(p) + " Controller.NameP" + std::to_string(p) + " ";
  // Compared with EXPECT_TRUE so that a failure prints the actual list once instead of two very
  // long strings.
  EXPECT_TRUE(keys == expected) << keys;
  // Fields land where the record keeps them.
  EXPECT_EQ(kSettings[2 * 24 + 2].field, offsetof(LauncherSettings, binding_key) + (24 + 1) * 4);
  // Row 449 is the last: 384 binding rows, 32 listed ones, 18 for players 3 to 8 and 16 identities
  // and names make 450. It is NameP8, the eighth 64-byte name, hence 7 * 64 bytes into
  // controller_name.
  EXPECT_EQ(kSettings[449].field, offsetof(LauncherSettings, controller_name) + 7 * 64);
}

// Each case presets one field to -7 and loads a small file over it. An expected -7 therefore means
// that the line was refused and the field left alone, which a zeroed record could not tell from a
// stored 0.
TEST(SettingsLoad, TakesOnlyLinesItAccepts) {
  struct Case {
    const char* name;
    const char* file;
    // Byte offset of the 4-byte field to watch. Array elements are reached by adding to it:
    // controller_source + 8 is the third player's, and (7 * 24 + 23) * 4 = 764 bytes into
    // binding_pad is player 8's last pad.
    std::size_t field;
    s32 expected;  // for integer fields
  };
  const auto f = [](auto offset) { return static_cast<std::size_t>(offset); };
  // The setting line is 10 characters plus 2040 blanks, 2050 in all. Its value alone would be
  // valid, so a refusal can come only from the length.
  const std::string long_line = "[Sound]\nVolume = 7" + std::string(2040, ' ') + "\n";
  // The ranges are probed at their edges: 101 is refused for Volume and 7999 for AudioFreq.
  // ViewMode has no field of its own here; its value is looked for in display_aspect, where 1 is
  // taken and 2, the host's count, is not.
  const Case cases[] = {
      {"lower-case section, keyword in capitals", "[graphics]\nvsync = ADAPTIVE\n",
       f(offsetof(LauncherSettings, vsync)), 3},
      {"not a VSync word", "[Graphics]\nVSync = yes\n", f(offsetof(LauncherSettings, vsync)), -7},
      {"inline comment", "[Sound]\nVolume = 50 ; loud\n", f(offsetof(LauncherSettings, volume)), 50},
      {"letter after the number", "[Sound]\nVolume = 50x\n", f(offsetof(LauncherSettings, volume)), -7},
      {"above max", "[Sound]\nVolume = 101\n", f(offsetof(LauncherSettings, volume)), -7},
      {"below min", "[Sound]\nAudioFreq = 7999\n", f(offsetof(LauncherSettings, audio_freq)), -7},
      {"beyond 64 bits", "[Sound]\nVolume = 99999999999999999999\n", f(offsetof(LauncherSettings, volume)), -7},
      {"TRUE", "[Graphics]\nIgnoreAspectRatio = TRUE\n", f(offsetof(LauncherSettings, ignore_aspect_ratio)), 1},
      {"boolean out of bounds", "[Graphics]\nIgnoreAspectRatio = 2\n",
       f(offsetof(LauncherSettings, ignore_aspect_ratio)), -7},
      {"before any section", "Volume = 5\n[Sound]\n", f(offsetof(LauncherSettings, volume)), -7},
      {"blanks inside the brackets", "[ Sound ]\nVolume = 5\n", f(offsetof(LauncherSettings, volume)), 5},
      {"section without bracket", "[Sound\nVolume = 5\n", f(offsetof(LauncherSettings, volume)), -7},
      {"last line wins, refused lines keep it", "[Sound]\nVolume=1\nVolume=2\nVolume=x\n",
       f(offsetof(LauncherSettings, volume)), 2},
      {"crlf", "[Sound]\r\nVolume = 9\r\n", f(offsetof(LauncherSettings, volume)), 9},
      {"output method", "[Graphics]\nOutputMethod = opengl\n", f(offsetof(LauncherSettings, output_method)), 2},
      {"resolution among the host's values", "[Graphics]\nInternalResolution = 2\n",
       f(offsetof(LauncherSettings, internal_resolution)), 2},
      {"resolution not among them", "[Graphics]\nInternalResolution = 4\n",
       f(offsetof(LauncherSettings, internal_resolution)), -7},
      {"view mode below the count", "[Graphics]\nViewMode = 1\n", f(offsetof(LauncherSettings, display_aspect)), 1},
      {"view mode at the count", "[Graphics]\nViewMode = 2\n", f(offsetof(LauncherSettings, display_aspect)), -7},
      {"aspect ignored without the capability", "[Graphics]\nDisplayAspect = 8:7\n",
       f(offsetof(LauncherSettings, display_aspect)), -7},
      {"a third player's source on the Wii", "[Controller]\nSourceP3 = 2\n",
       f(offsetof(LauncherSettings, controller_source) + 8), 2},
      {"shortcut pad code", "[HostShortcuts]\nPad1 = 1003\n", f(offsetof(LauncherSettings, host_shortcut_pad) + 4),
       1003},
      {"binding pad of player 8", "[BindingsP8]\nPad23 = 101\n",
       f(offsetof(LauncherSettings, binding_pad) + (7 * 24 + 23) * 4), 101},
      {"line past the reader's buffer", long_line.c_str(), f(offsetof(LauncherSettings, volume)), -7},
  };
  for (const Case& c : cases) {
    Fixture fixture("wii");
    write_text(fixture.path, c.file);
    LauncherSettings settings{};
    const s32 marker = -7;
    // The marker must go in after the record is zeroed and before the load. memcpy is used because
    // the field is known only by its byte offset.
    std::memcpy(reinterpret_cast<char*>(&settings) + c.field, &marker, 4);
    launcher_settings_load(&settings, &fixture.host.config);
    s32 got;
    std::memcpy(&got, reinterpret_cast<char*>(&settings) + c.field, 4);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Text values follow other rules than numbers, and which rows count depends on the console.
TEST(SettingsLoad, TextsAndHosts) {
  {
    Fixture fixture("wii");
    // In a text, ';' and '#' belong to the value, while after a number ';' starts a comment.
    // Renderer's 64 characters are too long and are refused whole rather than cut. Blanks inside a
    // name stay, those at its end go.
    const auto s = fixture.load("[Graphics]\nShader = a;b#c\nRenderer = " + std::string(64, 'r') +
                                "\n[Controller]\nIdentityP1 = abc\nNameP8 = Pad  two \n");
    EXPECT_STREQ(s.shader, "a;b#c");
    EXPECT_STREQ(s.renderer, "");
    EXPECT_STREQ(s.controller_identity[0], "abc");
    EXPECT_STREQ(s.controller_name[7], "Pad  two");
  }
  {
    Fixture fixture("snes");
    // The same keys that work on the Wii are partly ignored here: the third player's source,
    // identities, host shortcuts and bindings stay zero, while the second player's source and the
    // MSU-1 folder are taken.
    const auto s = fixture.load(
        "[Controller]\nSourceP3 = 2\nSourceP2 = 2\nIdentityP1 = x\n[HostShortcuts]\nKey0 = 5\n[Graphics]\n"
        "DisplayAspect = SquarePixels\nViewMode = 1\n[BindingsP1]\nKey0 = 4\n[Sound]\nMsu1Dir = /msu\n");
    EXPECT_EQ(s.controller_source[2], 0);
    EXPECT_EQ(s.controller_source[1], 2);
    EXPECT_STREQ(s.controller_identity[0], "");
    EXPECT_EQ(s.host_shortcut_key[0], 0);
    EXPECT_EQ(s.display_aspect, 1);
    EXPECT_EQ(s.binding_key[0][0], 0) << "the SNES host keeps no bindings here";
    EXPECT_STREQ(s.msu1_dir, "/msu");
  }
  // For these consoles the load leaves the record alone, so volume keeps the zero it started with
  // although the line itself is valid.
  for (const char* console : {"psx", "gamecube"}) {
    Fixture fixture(console);
    EXPECT_EQ(fixture.load("[Sound]\nVolume = 5\n").volume, 0) << console;
  }
}

// Random values each row accepts, texts without blanks at their ends.
LauncherSettings random_record(std::mt19937& random, const TrelkLauncherCConfig& host) {
  LauncherSettings s{};
  // Rows are filled in table order. ViewMode comes after DisplayAspect and both use
  // display_aspect, so the view mode is the value that remains.
  for (const auto& row : kSettings) {
    char* field = reinterpret_cast<char*>(&s) + row.field;
    if (row.kind == SETTING_STRING) {
      // The length is at most size - 1, which leaves a byte for the terminator.
      const std::size_t length = random() % row.size;
      // Codes 33 to 126 are the printable ASCII characters without the blank, so ';', '#', '=' and
      // '%' turn up in values too.
      for (std::size_t i = 0; i < length; ++i) field[i] = static_cast<char>(33 + random() % 94);
      // With a length of 3 or more, length / 2 is never the first or last character. A blank at an
      // end would be trimmed by the load and break the round trip.
      if (length > 2 && random() % 2) field[length / 2] = ' ';
      field[length] = '\0';
      continue;
    }
    s32 value;
    if (row.kind == SETTING_VIEW_MODE) {
      value = static_cast<s32>(random() % host.view_mode_count);
    } else if (row.kind == SETTING_INTERNAL_RESOLUTION) {
      // Picked from the host's list, since a number between two listed values would be refused.
      value = host.internal_resolution_values[random() % host.internal_resolution_count];
    } else {
      // Computed in 64 bits because max - min can exceed an s32. The + 1 makes max reachable: a
      // row from 0 to 100 gives a span of 101 and values 0 to 100.
      const u64 span = static_cast<u64>(static_cast<s64>(row.max) - row.min) + 1;
      value = static_cast<s32>(row.min + static_cast<s64>(random() % span));
    }
    std::memcpy(field, &value, 4);
  }
  return s;
}

// Compares the rows that apply to this host and names the first that differs in which; on success
// which is left untouched. Rows that do not apply are skipped because they are neither saved nor
// loaded, yet random_record fills them.
bool rows_equal(const LauncherSettings& a, const LauncherSettings& b, const TrelkLauncherCConfig& host,
                std::string& which) {
  for (const auto& row : kSettings) {
    if (!sablon::launcher::setting_row_applies(row, host)) continue;
    const char* x = reinterpret_cast<const char*>(&a) + row.field;
    const char* y = reinterpret_cast<const char*>(&b) + row.field;
    // Texts are compared up to the terminator, as bytes behind it may be left over from a longer
    // earlier value.
    const bool same = row.kind == SETTING_STRING ? std::strcmp(x, y) == 0 : std::memcmp(x, y, 4) == 0;
    if (!same) {
      which = std::string(row.section) + "." + row.key;
      return false;
    }
  }
  return true;
}

// Reads the file with Python's configparser as a second opinion, keyed "Section.Key".
// Interpolation is off so that '%' stays literal, strict=False permits repeated sections and keys,
// optionxform=str keeps the keys' case, and latin-1 maps every byte to a character and back.
std::map<std::string, std::string> configparser_values(const std::string& path) {
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1],encoding='latin-1')\n"
      "for s in c.sections():\n"
      "  for k,v in c.items(s):\n"
      "    sys.stdout.buffer.write((s+'.'+k+'='+v+'\\n').encode('latin-1'))\n";
  const std::string script_path = path + ".py";
  write_text(script_path, script);
  std::map<std::string, std::string> out;
  FILE* pipe = ::popen(("python3 " + script_path + " " + path).c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (!pipe) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Split at the first '=': the section and key names hold none, but a value may, as in
    // "Graphics.Shader=a=b".
    const auto equals = text.find('=');
    out[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // pclose gives the script's exit status, so a Python error fails the test instead of passing as
  // a short list.
  EXPECT_EQ(::pclose(pipe), 0);
  return out;
}

TEST(SettingsSave, RandomRecordsLoadBackEqualAndConfigparserReadsThem) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  // A fixed seed makes mt19937 give the same records in every run, so a failing round can be
  // repeated.
  std::mt19937 random(26);
  for (int round = 0; round < 8; ++round) {
    Fixture fixture("wii");
    const auto& host = fixture.host.config;
    // A comment and a key that the table does not know, both of which a save has to carry over.
    const std::string mine = "# my own notes\n[Graphics]\nUnknownKey = keep me ; really\n";
    write_text(fixture.path, mine);
    const LauncherSettings baseline = random_record(random, host);
    const LauncherSettings changed = random_record(random, host);
    launcher_settings_save(&changed, &baseline, &host);
    // Rows equal in both records are not written, so they can only come from the baseline. Loading
    // into a zeroed record would lose them.
    LauncherSettings loaded = baseline;
    launcher_settings_load(&loaded, &host);
    std::string which;
    EXPECT_TRUE(rows_equal(loaded, changed, host, which)) << "round " << round << ": " << which;
    const std::string text = read_text(fixture.path);
    EXPECT_EQ(text.substr(0, mine.size()), mine) << "the user's lines stay first, byte for byte";

    const auto values = configparser_values(fixture.path);
    EXPECT_EQ(values.at("Graphics.UnknownKey"), "keep me ; really");
    int checked = 0;
    for (const auto& row : kSettings) {
      if (!sablon::launcher::setting_row_applies(row, host)) continue;
      const char* now = reinterpret_cast<const char*>(&changed) + row.field;
      const char* before = reinterpret_cast<const char*>(&baseline) + row.field;
      const bool differs =
          row.kind == SETTING_STRING ? std::strcmp(now, before) != 0 : std::memcmp(now, before, 4) != 0;
      const auto found = values.find(std::string(row.section) + "." + row.key);
      if (!differs) {
        EXPECT_EQ(found, values.end()) << "unchanged " << row.key << " is not written";
        continue;
      }
      // ASSERT rather than EXPECT, because found is dereferenced below and must not be the end
      // iterator.
      ASSERT_NE(found, values.end()) << row.section << "." << row.key;
      if (row.kind == SETTING_STRING) {
        EXPECT_EQ(found->second, now);
      } else if (row.kind == SETTING_INT || row.kind == SETTING_VIEW_MODE || row.kind == SETTING_INTERNAL_RESOLUTION) {
        s32 value;
        std::memcpy(&value, now, 4);
        EXPECT_EQ(found->second, std::to_string(value));
      }
      ++checked;
    }
    // Guards against a loop that skips nearly everything: of the 450 rows, more than 400 must have
    // differed and been found in the file.
    EXPECT_GT(checked, 400);
  }
}

TEST(SettingsSave, WritesOnlyChangesAndTheGamepadSwitches) {
  Fixture fixture("wii");
  const std::string before = "[Sound]\r\nVolume = 40\r\n";
  write_text(fixture.path, before);
  LauncherSettings baseline{};
  // The file says 40 and the record 0, yet nothing is written, since both records passed in are
  // the same. Even the CRLF line ends survive.
  launcher_settings_save(&baseline, &baseline, &fixture.host.config);
  EXPECT_EQ(read_text(fixture.path), before) << "an unchanged record leaves the file as it was";

  LauncherSettings changed = baseline;
  // A source of 2 also writes EnableGamepad1 = true, and a source of 1 writes EnableGamepad2 =
  // false.
  changed.controller_source[0] = 2;
  changed.controller_source[1] = 1;
  std::strcpy(changed.controller_name[0], "Pad\nEvil = 1");  // a line break is never written
  changed.volume = 101;                                      // out of bounds: not written
  launcher_settings_save(&changed, &baseline, &fixture.host.config);
  // Once something is written the line ends become LF throughout. Volume keeps the file's 40
  // because 101 was refused, and no NameP1 line appears. New sections go to the end, each after a
  // blank line.
  EXPECT_EQ(read_text(fixture.path),
            "[Sound]\nVolume = 40\n\n[Controller]\nSourceP1 = 2\nSourceP2 = 1\n\n[GamepadMap]\nEnableGamepad1 = "
            "true\nEnableGamepad2 = false\n");
}

TEST(SettingsSave, AFailedWriteOrAnUnreadableFileKeepsEverySetting) {
  Fixture fixture("wii");
  const std::string before = "[Sound]\nVolume = 40\n[Graphics]\nVSync = 1\n";
  write_text(fixture.path, before);
  LauncherSettings baseline{};
  LauncherSettings changed = baseline;
  changed.volume = 10;
  changed.vsync = 3;
  // The fault lasts for one pass of the loop, so the save after the loop runs without it. Whether
  // the write or the rename fails, the old file has to remain complete.
  for (auto step : {sablon::platform::ReplaceStep::Write, sablon::platform::ReplaceStep::Rename}) {
    sablon::platform::ScopedReplaceFault fault(step);
    launcher_settings_save(&changed, &baseline, &fixture.host.config);
    EXPECT_EQ(read_text(fixture.path), before);
  }
  launcher_settings_save(&changed, &baseline, &fixture.host.config);
  // Values are replaced where they stand, without moving lines or sections; the old numeric VSync
  // turns into its word.
  EXPECT_EQ(read_text(fixture.path), "[Sound]\nVolume = 10\n[Graphics]\nVSync = adaptive\n");

  // A folder in the file's place cannot be read as settings. The save must give up there rather
  // than replace it.
  const std::string folder_path = fixture.folder.file("folder.ini");
  std::filesystem::create_directory(folder_path);
  fixture.host.config.settings_path = folder_path.c_str();
  launcher_settings_save(&changed, &baseline, &fixture.host.config);
  EXPECT_TRUE(std::filesystem::is_directory(folder_path));
}

// An unsupported console gets no file even when a setting changed, and null records or a null host
// are accepted without effect.
TEST(SettingsSave, OtherConsolesAndNullsDoNothing) {
  Fixture fixture("psx");
  LauncherSettings baseline{};
  LauncherSettings changed = baseline;
  changed.volume = 10;
  launcher_settings_save(&changed, &baseline, &fixture.host.config);
  EXPECT_FALSE(std::filesystem::exists(fixture.path));
  launcher_settings_save(nullptr, &baseline, &fixture.host.config);
  launcher_settings_load(nullptr, &fixture.host.config);
  EXPECT_FALSE(launcher_settings_supported(nullptr));
  EXPECT_FALSE(launcher_settings_supported(&fixture.host.config));
  // The longer console name counts as a Wii as well, so support does not depend on the short form
  // "wii".
  fixture.host.config.console_name = "nintendo wii";
  EXPECT_TRUE(launcher_settings_supported(&fixture.host.config));
}

}  // namespace
