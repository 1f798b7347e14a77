// The setup progress window's texts and the cut of a long job message to two lines.
#include "launcher/screens/game/progress_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "base/utf8.hpp"
#include "launcher/model/model_record.hpp"

namespace {

using launcher_progress::cut_to_height;

// A stand-in for the font: every character is 8 pixels wide, lines are 10 high and break anywhere.
float height_of(std::string_view text, float wrap) {
  std::size_t characters = 0;
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  const float per_line = std::floor(wrap / 8.0f);
  const float lines = std::max(1.0f, std::ceil(static_cast<float>(characters) / per_line));
  return lines * 10.0f;
}

constexpr float kTwoLines = 21.0f;  // two lines and one pixel

bool starts_a_character(std::string_view text, std::size_t at) {
  return at == 0 || at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

TEST(SetupProgressText, TitleWaitLineMessageAndBar) {
  auto m = std::make_unique<LauncherModel>();
  m->media_import_button = "Import game WAD";
  m->title = "";
  m->job_progress = -1.0f;
  m->job_phase = 0.42f;
  EXPECT_STREQ(launcher_progress::title(*m), "Import game WAD");
  EXPECT_EQ(launcher_progress::wait_line(*m),
            "Please wait \xE2\x80\x94 this game is working. Do not close this window.");
  EXPECT_STREQ(launcher_progress::message(*m), "Working\xE2\x80\xA6");

  std::snprintf(m->job_title, sizeof m->job_title, "Importing DLC");
  std::snprintf(m->status_text, sizeof m->status_text, "Checking and importing game files...");
  m->title = "Test Game";
  m->job_progress = 0.0f;
  EXPECT_STREQ(launcher_progress::title(*m), "Importing DLC");
  EXPECT_EQ(launcher_progress::wait_line(*m),
            "Please wait \xE2\x80\x94 Test Game is working. Do not close this window.");
  // Once the window's close is taken, the line no longer asks not to close it.
  EXPECT_EQ(launcher_progress::wait_line(*m, true), "Please wait \xE2\x80\x94 Test Game is working.");
  EXPECT_STREQ(launcher_progress::message(*m), "Checking and importing game files...");

  m->job_title[0] = '\0';
  m->media_import_button = nullptr;
  EXPECT_STREQ(launcher_progress::title(*m), "Setup");
}

// A job's bar, frame by frame: while the worker says nothing, a band that sweeps with the poll's phase
// (a value below zero, which the bar draws as a band, not as a fill); then the worker's fraction itself,
// from the first report on, wherever the band had got to (it had got past 0.56 when 0.18 came).
TEST(SetupProgressText, TheWaitingSweepIsNotProgress) {
  auto m = std::make_unique<LauncherModel>();
  struct Frame {
    float progress, phase, shown;
  };
  const Frame frames[] = {{-1, 0.0f, -1.0f},     {-1, 0.54f, -1.54f},   {-1, 0.56f, -1.56f},
                          {0.18f, 0.58f, 0.18f}, {0.40f, 0.60f, 0.40f}, {1.0f, 0.64f, 1.0f}};
  for (const Frame& f : frames) {
    m->job_progress = f.progress;
    m->job_phase = f.phase;
    const float value = launcher_progress::bar_value(*m);
    EXPECT_FLOAT_EQ(value, f.shown) << f.progress << " " << f.phase;
    if (f.progress < 0) {
      // The toolkit's band: its place is the fractional part of the value's magnitude, the poll's phase.
      EXPECT_LT(value, 0.0f);
      EXPECT_FLOAT_EQ(std::fmod(-value, 1.0f), f.phase);
    }
  }
}

TEST(SetupProgressText, WarningMessages) {
  const std::pair<const char*, bool> cases[] = {
      {"WARNING: low disk space", true}, {"Copying. Do not close the launcher", true},
      {"DO NOT unplug", true},           {"A WARNING later", false},
      {"do not close", false},           {"Checking and importing game files...", false},
  };
  for (const auto& [text, warns] : cases) EXPECT_EQ(launcher_progress::message_warns(text), warns) << text;
}

TEST(SetupProgressText, AShortMessageStandsAndALongOneIsCutToTheLongestFit) {
  // 10 characters per line at 80 pixels.
  EXPECT_EQ(cut_to_height("Short text", 80.0f, kTwoLines, height_of), "Short text");
  EXPECT_EQ(cut_to_height("exactly twenty chars", 80.0f, kTwoLines, height_of), "exactly twenty chars");
  // 19 characters and the ellipsis fill the two lines.
  EXPECT_EQ(cut_to_height("abcdefghijklmnopqrstuvwxyz", 80.0f, kTwoLines, height_of),
            "abcdefghijklmnopqrs\xE2\x80\xA6");
  // Three-byte characters: the cut falls between them.
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "\xE3\x81\x82";
  const std::string cut = cut_to_height(wide, 80.0f, kTwoLines, height_of);
  EXPECT_EQ(cut, wide.substr(0, 19 * 3) + "\xE2\x80\xA6");
  // A message of stray continuation bytes has no place to cut but its start.
  EXPECT_EQ(cut_to_height(std::string(300, '\xA9'), 80.0f, kTwoLines, height_of), "\xE2\x80\xA6");
  // Too narrow for any character: only the ellipsis.
  EXPECT_EQ(cut_to_height("abc", 4.0f, 10.0f, height_of), "\xE2\x80\xA6");
}

// Breaks fall at spaces only, each line as full as its words allow; a word wider than a line stands alone.
TEST(SetupProgressText, LinesBreakAtSpacesOnly) {
  const auto width = [](std::string_view line) { return 8.0f * static_cast<float>(line.size()); };
  const struct {
    const char* text;
    const char* lines;  // at 80 pixels: 10 characters a line
  } cases[] = {
      {"short", "short"},
      {"the (long minutes)...", "the (long\nminutes)..."},
      {"abcdefghijklmno de", "abcdefghijklmno\nde"},
      {"one two\nthree four five", "one two\nthree four\nfive"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(launcher_progress::break_at_spaces(c.text, 80.0f, width), c.lines) << c.text;
}

TEST(SetupProgressText, RandomTextIsNeverSplitAndAlwaysTheLongestFit) {
  std::mt19937 random(29);
  const char* pieces[] = {"a", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xAE", "\x80", "\xFF"};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int n = static_cast<int>(random() % 300);
    for (int i = 0; i < n; ++i) text += pieces[random() % std::size(pieces)];
    const float wrap = static_cast<float>(8 + random() % 200);
    const std::string cut = cut_to_height(text, wrap, kTwoLines, height_of);
    ASSERT_LE(cut.size(), launcher_progress::kMessageRoom - 1);
    ASSERT_LE(height_of(cut, wrap), kTwoLines) << text;
    if (cut == text) continue;
    ASSERT_TRUE(cut.ends_with("\xE2\x80\xA6"));
    const std::size_t kept = cut.size() - 3;
    ASSERT_EQ(text.compare(0, kept, cut, 0, kept), 0);
    ASSERT_TRUE(starts_a_character(text, kept));
    if (sablon::is_valid_utf8(text)) {
      ASSERT_TRUE(sablon::is_valid_utf8(cut));
    }
    // The next place a cut may fall would no longer fit (or has no room).
    std::size_t next = kept + 1;
    while (next < text.size() && !starts_a_character(text, next)) ++next;
    if (next <= text.size() && next + 3 <= launcher_progress::kMessageRoom - 1) {
      ASSERT_GT(height_of(text.substr(0, next) + "\xE2\x80\xA6", wrap), kTwoLines) << text;
    }
  }
}

}  // namespace
