// Any bytes as theme_game.ini override only the sixteen colours, each channel within 0 to 1, and a theme
// built over them keeps its sizes.
// Its reports of skipped lines go to standard error; fuzz with -close_fd_mask=2 to keep them out of the log.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/theme/theme.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  LauncherThemeOverrides o;
  const int count = launcher_theme_overrides_parse(text.c_str(), &o);
  if (o.mask >> kThemeColorCount != 0 || count != std::popcount(o.mask)) std::abort();
  for (int i = 0; i < kThemeColorCount; ++i) {
    const ZavColor& c = o.colors[i];
    for (const float channel : {c.r, c.g, c.b, c.a}) {
      if (!(channel >= 0.0f && channel <= 1.0f)) std::abort();
    }
    if ((o.mask & (1u << i)) == 0 && (c.r != 0 || c.g != 0 || c.b != 0 || c.a != 0)) std::abort();
  }
  LauncherTheme theme;
  ZavColor colors[kThemeColorCount];
  launcher_theme_for_game(&theme, text.c_str());
  if (launcher_theme_overrides_apply(&o, colors) != o.mask || theme.row_height != 44 || theme.background_kind < 0 ||
      theme.background_kind > 3)
    std::abort();
  return 0;
}
