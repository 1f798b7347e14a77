// A launcher theme for programs that link the code reading the theme without the launcher's own theme:
// distinct colours for every field, so that a test sees which one was drawn, and the launcher's shared
// sizes. It is an ordinary definition, chosen by linking it: a program that links it and takes in the
// launcher's theme as well fails to link, rather than drawing with whichever one the linker met first.
#include "launcher/theme/theme.hpp"

extern "C++" {
LauncherTheme* launcher_theme_for_game(LauncherTheme* out, const char*) {
  if (out == nullptr) return nullptr;
  const auto grey = [](f32 v) { return ZavColor{v, v * 0.9f, v * 0.8f, 1.0f}; };
  *out = LauncherTheme{};
  out->background = grey(0.08f);
  out->background2 = grey(0.12f);
  out->panel = ZavColor{0.10f, 0.12f, 0.20f, 1.0f};
  out->panel_hovered = ZavColor{0.16f, 0.18f, 0.28f, 1.0f};
  out->control = ZavColor{0.20f, 0.22f, 0.32f, 1.0f};
  out->control_hovered = ZavColor{0.26f, 0.30f, 0.46f, 1.0f};
  out->border = ZavColor{0.35f, 0.38f, 0.50f, 1.0f};
  out->accent = ZavColor{0.30f, 0.60f, 0.95f, 1.0f};
  out->accent_dim = ZavColor{0.20f, 0.40f, 0.70f, 1.0f};
  out->accent_text = ZavColor{1.0f, 1.0f, 1.0f, 1.0f};
  out->accent2 = ZavColor{0.98f, 0.72f, 0.20f, 1.0f};
  out->text = ZavColor{0.94f, 0.95f, 0.97f, 1.0f};
  out->text_muted = ZavColor{0.60f, 0.64f, 0.72f, 1.0f};
  out->good = ZavColor{0.30f, 0.80f, 0.40f, 1.0f};
  out->warn = ZavColor{0.95f, 0.45f, 0.30f, 1.0f};
  out->focus_ring = ZavColor{0.50f, 0.80f, 1.0f, 1.0f};
  out->scanline_color = ZavColor{0, 0, 0, 0.18f};
  out->space_xs = 4, out->space_sm = 8, out->space_md = 16, out->space_lg = 24;
  out->radius_sm = 6, out->radius_lg = 14, out->row_height = 44;
  out->font_size = 18, out->size_large = 34, out->size_small = 13, out->focus_ring_width = 2.5f;
  return out;
}
}
