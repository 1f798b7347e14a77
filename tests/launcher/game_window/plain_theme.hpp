// The look the game screen tests draw with: grey surfaces, white text, and the two status colours apart
// from both, so that captures can tell them from everything else.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/theme/theme.hpp"

inline LauncherTheme plain_theme() {
  LauncherTheme t{};
  const ZavColor grey{0.3f, 0.3f, 0.3f, 1}, white{1, 1, 1, 1};
  t.background = t.background2 = t.panel = t.panel_hovered = t.control = t.control_hovered = t.border = grey;
  t.accent = t.accent_dim = t.accent_text = t.accent2 = t.text = t.text_muted = t.focus_ring = white;
  t.good = ZavColor{0.2f, 0.9f, 0.3f, 1};
  t.warn = ZavColor{0.95f, 0.3f, 0.2f, 1};
  t.font_size = 16;
  return t;
}

inline void touch(const std::filesystem::path& path, const std::string& bytes = "x") {
  std::ofstream(path, std::ios::binary) << bytes;
}
