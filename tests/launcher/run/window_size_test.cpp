// launcher-window.ini: where it lives, what it accepts and what is written back.
#include "launcher/run/window_size.hpp"

#include <gtest/gtest.h>

#include "launcher/api/host_config.hpp"
#include "support/temporary_folder.hpp"

namespace {

using namespace sablon::launcher;

// Checks how the launcher's window size is parsed from text, where its file is placed, and that a
// written size reads back the same. A single dimension is refused by returning 0, which cannot be
// mistaken for a size because the range starts at 200. A whole file is accepted or dropped as a
// pair, falling back to 1100 by 880. Only the last test touches the disk, in a temporary folder.
TEST(LauncherWindowFile, DimensionsAreWholeNumbersInRangeWithTrailingBlanksOnly) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {{"900", 900},     {"900\r\n", 900}, {" 900 \t", 900}, {"200", 200},
                        {"16384", 16384}, {"199", 0},       {"16385", 0},     {"900px", 0},
                        {"", 0},          {"-900", 0},      {"0x384", 0},     {"99999999999999999999", 0},
                        {"9 00", 0}};
  for (const Case& c : cases) EXPECT_EQ(launcher_window_dimension(c.text), c.value) << "\"" << c.text << "\"";
  EXPECT_EQ(launcher_window_dimension(nullptr), 0);
}

TEST(LauncherWindowFile, BothValuesOrTheDefaults) {
  struct Case {
    const char* text;
    WindowSize size;
  };
  // One bad or absent value discards the good one too, so a width from the file is never paired
  // with a default height.
  const Case cases[] = {
      {"# Launcher dimensions in logical UI units.\nlogical_width=900\nlogical_height=700\n", {900, 700}},
      {"logical_width=900\r\nlogical_height=700\r\n", {900, 700}},
      {"logical_width=900\n", {1100, 880}},                                          // only a width
      {"logical_width=150\nlogical_height=700\n", {1100, 880}},                      // a width below 200
      {"logical_width=900x\nlogical_height=700\n", {1100, 880}},                     // letters after it
      {"logical_width=900\nlogical_height=700\nlogical_width=1000\n", {1000, 700}},  // later lines win
      {" logical_width=900\nlogical_height=700\n", {1100, 880}},                     // keys start their line
      {"", {1100, 880}},
  };
  for (const Case& c : cases) {
    const WindowSize size = window_size_parse(c.text);
    EXPECT_EQ(size.width, c.size.width) << c.text;
    EXPECT_EQ(size.height, c.size.height) << c.text;
  }
  // A line longer than the reader's 255 bytes goes on as a line of its own.
  const std::string padded = std::string(255, '#') + "logical_width=640\nlogical_height=480\n";
  // The 255 marks fill the first read, so the key starts the next one and is accepted. Read as one
  // line it would be a comment and the width would be 1100.
  EXPECT_EQ(window_size_parse(padded).width, 640);
}

TEST(LauncherWindowFile, LivesBesideTheSettingsFile) {
  TrelkLauncherCConfig host{};
  EXPECT_EQ(window_size_path(nullptr), "");
  EXPECT_EQ(window_size_path(&host), "");
  host.settings_path = "/home/u/.game/config.ini";
  EXPECT_EQ(window_size_path(&host), "/home/u/.game/launcher-window.ini");
  // Both kinds of slash count as separators, and the last of either ends the folder part.
  host.settings_path = "C:\\Games\\x/y\\config.ini";
  EXPECT_EQ(window_size_path(&host), "C:\\Games\\x/y\\launcher-window.ini");
  host.settings_path = "config.ini";
  EXPECT_EQ(window_size_path(&host), "launcher-window.ini");
  // The folder, the name and a terminator must fit in 1024 bytes.
  const std::string fits = std::string(1003, 'a') + "/config.ini";
  host.settings_path = fits.c_str();
  EXPECT_EQ(window_size_path(&host).size(), 1023u);
  const std::string too_long = std::string(1004, 'a') + "/config.ini";
  host.settings_path = too_long.c_str();
  EXPECT_EQ(window_size_path(&host), "");
}

TEST(LauncherWindowFile, WritesThreeLinesOnlyForASizeInRange) {
  sablon::testing::TemporaryFolder folder("window-ini");
  const std::string path = folder.file("launcher-window.ini");
  // The width of 150 is below the range, so the file is not even created.
  window_size_write(path, {150, 700});
  EXPECT_FALSE(std::filesystem::exists(path));
  window_size_write(path, {1024, 768});
  EXPECT_EQ(sablon::testing::read_text(path),
            "# Launcher dimensions in logical UI units.\nlogical_width=1024\nlogical_height=768\n");
  const WindowSize back = window_size_read(path);
  EXPECT_EQ(back.width, 1024);
  EXPECT_EQ(back.height, 768);
  window_size_write(folder.file("missing/launcher-window.ini"), {1024, 768});  // skipped quietly
  EXPECT_EQ(window_size_read(folder.file("none.ini")).width, 1100);
}

}  // namespace
