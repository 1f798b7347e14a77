// The palettes by console id and the per-game colours of theme_game.ini.
#include "launcher/theme/theme.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "support/temporary_folder.hpp"

namespace {

// Runs palette selection, the colour parser and the file loader one after another, comparing the
// resulting colours channel by channel. Colours from a loaded file are shared state that later
// launcher_theme_for_game calls pick up, so the plain palette checks have to run before the
// loading test in the same process. The comparison allows just under 0.001 per channel, which
// absorbs three-decimal rounding: 128 / 255 = 0.50196 passes as 0.502.
bool near(const ZavColor& c, float r, float g, float b, float a = 1.0f) {
  return std::fabs(c.r - r) < 1e-3f && std::fabs(c.g - g) < 1e-3f && std::fabs(c.b - b) < 1e-3f &&
         std::fabs(c.a - a) < 1e-3f;
}

TEST(LauncherTheme, PaletteFollowsTheConsoleId) {
  struct Case {
    const char* id;
    float background_r;  // tells the palettes apart
    s32 kind;
    s32 scanlines;
    float radius_lg;
  };
  // Letter case matters for some ids: "GAMECUBE" gets the same values as a null id, while
  // "gamecube" has background kind 2. "PsP" still finds its palette in mixed case, and "gbx" gets
  // neither the null id's background nor that of "gbc".
  const Case cases[] = {
      {nullptr, 0.039f, 0, 1, 14},     {"GAMECUBE", 0.039f, 0, 1, 14}, {"gamecube", 0.039f, 2, 0, 14},
      {"saturn", 0.031f, 0, 0, 14},    {"VB", 0.025f, 0, 0, 14},       {"vbx", 0.039f, 0, 1, 14},
      {"PsP", 0.025f, 2, 0, 16},       {"ps2", 0.012f, 1, 0, 14},      {"PS2", 0.039f, 0, 0, 14},
      {"psx", 0.039f, 0, 0, 14},       {"cdi", 0.025f, 0, 0, 14},      {"DREAMCAST", 0.055f, 3, 0, 16},
      {"Dreamcast", 0.039f, 0, 1, 14}, {"dc", 0.055f, 3, 0, 16},       {"NDSi", 0.035f, 0, 0, 14},
      {"n64dd", 0.075f, 0, 0, 14},     {"nes", 0.051f, 0, 1, 14},      {"gba", 0.047f, 0, 0, 14},
      {"gbc", 0.055f, 0, 0, 14},       {"gbx", 0.043f, 0, 0, 14},      {"genesis", 0.035f, 0, 1, 14},
      {"wii", 0.039f, 0, 1, 14},
  };
  for (const Case& c : cases) {
    LauncherTheme theme;
    EXPECT_EQ(launcher_theme_for_game(&theme, c.id), &theme);
    const char* label = c.id != nullptr ? c.id : "(null)";
    // Neighbouring backgrounds differ by as little as 0.004, so the tolerance is tighter than
    // near's. Palettes that share 0.039 are told apart by kind and scanlines.
    EXPECT_NEAR(theme.background.r, c.background_r, 1e-4) << label;
    EXPECT_EQ(theme.background_kind, c.kind) << label;
    EXPECT_EQ(theme.scanlines, c.scanlines) << label;
    EXPECT_EQ(theme.radius_lg, c.radius_lg) << label;
    EXPECT_TRUE(near(theme.good, 0.275f, 0.89f, 0.608f)) << label;
    EXPECT_TRUE(near(theme.scanline_color, 0, 0, 0, 0.18f)) << label;
    EXPECT_EQ(theme.row_height, 44);
    EXPECT_EQ(theme.font_size, 18);
  }
  LauncherTheme gamecube;
  launcher_theme_for_game(&gamecube, "gamecube");
  EXPECT_TRUE(near(gamecube.panel, 0.074f, 0.057f, 0.13f, 0.74f));
  LauncherTheme genesis;
  launcher_theme_for_game(&genesis, "GEN");
  EXPECT_TRUE(near(genesis.focus_ring, 0.22f, 0.882f, 0.902f));
  EXPECT_TRUE(near(genesis.accent, 0.09f, 0.635f, 0.902f));
}

TEST(LauncherTheme, GameFileColoursOnlyInTheColourSection) {
  testing::internal::CaptureStderr();
  LauncherThemeOverrides o;
  // The count is of distinct colours, not accepted lines: accent, panel and warn give 3 although
  // warn is set twice. Section names and keys are case-sensitive, and a # inside a value begins a
  // comment only after a space.
  const int count = launcher_theme_overrides_parse(
      "accent = #000000\n"  // outside [colors]
      "[Colors]\n"
      "panel = nonsense\n"
      "[colors]\n"
      "  accent = #FF8000 ; warm\n"
      "Accent = #FFFFFF\n"
      "border = #ABCD\n"
      "panel = #10203080\n"
      "; text = #FFFFFF\n"
      "text #FFFFFF\n"
      "warn = #112233 # comment\n"
      "good = #11#2233\n"
      "warn = #332211\n"
      "[other]\n"
      "text = #FFFFFF\n",
      &o);
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count, 3);
  // Bit n of the mask marks colors[n] as set: 7 is accent, 2 is panel and 14 is warn.
  EXPECT_EQ(o.mask, (1u << 7) | (1u << 2) | (1u << 14));
  EXPECT_TRUE(near(o.colors[7], 1.0f, 0.502f, 0.0f));
  // An eighth-digit pair is alpha: 0x80 gives 128 / 255 = 0.502. Six digits leave alpha at 1.
  EXPECT_TRUE(near(o.colors[2], 0.063f, 0.125f, 0.188f, 0.502f));
  EXPECT_TRUE(near(o.colors[14], 0.2f, 0.133f, 0.067f)) << "the later value wins";
  // The exact match also proves silence for lines outside [colors], commented lines and the line
  // without an equals sign.
  EXPECT_EQ(messages,
            "trelk-ui: theme_game.ini: skipped \"Accent = #FFFFFF\"\n"
            "trelk-ui: theme_game.ini: skipped \"border = #ABCD\"\n"
            "trelk-ui: theme_game.ini: skipped \"good = #11#2233\"\n");
  // Null text clears the mask left by the previous parse.
  EXPECT_EQ(launcher_theme_overrides_parse(nullptr, &o), 0);
  EXPECT_EQ(o.mask, 0u);
}

TEST(LauncherTheme, GameFileLoadsOnceAndColoursEveryThemeAfter) {
  sablon::testing::TemporaryFolder folder("theme");
  // Holds only if nothing earlier in the process has loaded overrides.
  EXPECT_FALSE(launcher_theme_game_overrides_loaded());
  EXPECT_EQ(launcher_theme_load_game_overrides(folder.file("missing.ini").c_str()), 0);
  EXPECT_TRUE(launcher_theme_game_overrides_loaded()) << "a missing file still counts as loaded";

  const std::string path = folder.file("theme_game.ini");
  // The CRLF endings check that a carriage return does not spoil a value.
  std::ofstream(path) << "[colors]\r\nbackground=#000000\r\nfocus_ring=#FFFFFF40\r\n";
  // The loaded flag does not block another explicit load.
  EXPECT_EQ(launcher_theme_load_game_overrides(path.c_str()), 2);
  LauncherTheme theme;
  launcher_theme_for_game(&theme, "nes");
  EXPECT_TRUE(near(theme.background, 0, 0, 0));
  EXPECT_TRUE(near(theme.focus_ring, 1, 1, 1, 0.251f));
  EXPECT_TRUE(near(theme.accent, 0.898f, 0.196f, 0.153f)) << "other colours keep the palette's";
  EXPECT_TRUE(near(theme.scanline_color, 0, 0, 0, 0.18f));

  ZavColor colors[kThemeColorCount] = {};
  EXPECT_EQ(launcher_theme_apply_game_overrides(colors), (1u << 0) | (1u << 15));
  EXPECT_TRUE(near(colors[0], 0, 0, 0));
  // Alpha 0 shows the entry was not touched, since a six-digit colour would have set it to 1.
  EXPECT_TRUE(near(colors[1], 0, 0, 0, 0)) << "unmasked colours stay";

  // Only the first 64 KiB of the file are read.
  const std::string big = folder.file("big.ini");
  // The header, padding and newline put accent at byte 9 + 65536 + 1 = 65546, past the limit.
  std::ofstream(big) << "[colors]\n" << std::string(65536, ' ') << "\naccent=#FFFFFF\n";
  EXPECT_EQ(launcher_theme_load_game_overrides(big.c_str()), 0);
}

}  // namespace
