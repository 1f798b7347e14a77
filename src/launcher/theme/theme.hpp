// The launcher's look: sixteen colours, a scan-line colour, layout sizes and a background kind, built
// per console id and passed to every screen.
#pragma once

#include "base/types.hpp"

struct ZavColor {
  f32 r, g, b, a;
};

enum LauncherBackgroundKind : s32 {
  kBackgroundGradient = 0,
  kBackgroundStartupScene = 1,
  kBackgroundAnimatedScene = 2,
  kBackgroundSwirl = 3,
};

struct LauncherTheme {
  ZavColor background, background2, panel, panel_hovered, control, control_hovered, border, accent, accent_dim,
      accent_text, accent2, text, text_muted, good, warn, focus_ring;
  ZavColor scanline_color;
  f32 space_xs;
  f32 space_sm;  // vertical padding and spacing
  f32 space_md;  // horizontal padding and spacing
  f32 space_lg;  // padding inside windows
  f32 radius_sm;
  f32 radius_lg;
  f32 row_height;
  f32 font_size;  // base size in logical units
  f32 size_large;
  f32 size_small;
  f32 focus_ring_width;
  s32 background_kind;  // LauncherBackgroundKind
  s32 scanlines;        // a scan-line every 3 units across the window
};

inline constexpr int kThemeColorCount = 16;

// Colours that replace the palette's: bit i of the mask stands for colour i in the order above.
struct LauncherThemeOverrides {
  u32 mask;
  ZavColor colors[kThemeColorCount];
};

// Fills the console's palette (the default one for an unknown or null id), then the per-game overrides.
LauncherTheme* launcher_theme_for_game(LauncherTheme* out, const char* console_id);

// Parses theme_game.ini text into `out` (zeroed first); answers the number of accepted colours.
int launcher_theme_overrides_parse(const char* text, LauncherThemeOverrides* out);
// Loads the per-game file once for the process (a missing file counts as empty); answers the count.
int launcher_theme_load_game_overrides(const char* path);
const LauncherThemeOverrides* launcher_theme_game_overrides();
bool launcher_theme_game_overrides_loaded();
// Copies each masked colour over the sixteen colours that start at `colors`; answers the mask.
u32 launcher_theme_overrides_apply(const LauncherThemeOverrides* overrides, ZavColor* colors);
u32 launcher_theme_apply_game_overrides(ZavColor* colors);
