// The launcher theme the drawing benchmarks draw with: one colour for every text and accent, at the
// default font size. Colours change nothing of a frame's cost; they only have to be set.
#pragma once

#include "launcher/theme/theme.hpp"

namespace sablon::bench {

inline LauncherTheme headless_theme() {
  LauncherTheme theme{};
  theme.accent = theme.accent2 = theme.text = theme.text_muted = theme.good = theme.warn =
      ZavColor{0.5f, 0.5f, 0.6f, 1};
  theme.font_size = 16;
  return theme;
}

}  // namespace sablon::bench
