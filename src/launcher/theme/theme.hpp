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

// Fills the console's palette (the default one for an unknown or null id), then the per-game overrides.
LauncherTheme* launcher_theme_for_game(LauncherTheme* out, const char* console_id);
