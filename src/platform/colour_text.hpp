// Text drawn by the system's own text services in a colour font, for glyphs that no bundled font has:
// the layout, its colour layers and bitmaps are the system's, and the caller gets the pixels.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/types.hpp"

namespace sablon::platform {

// The drawing of one text: parts that the font does not colour are white, the ground transparent.
struct ColourTextPicture {
  u32 width = 0;
  u32 height = 0;
  std::vector<u8> pixels;  // premultiplied B, G, R, A; rows of width x 4 bytes, top to bottom
};

struct ColourTextStyle {
  std::string_view family;  // UTF-8
  float em_pixels = 0;      // the font size in pixels
  u32 largest_side = 0;     // a layout wider or taller than this is refused
};

// `text` (UTF-8) laid out on one line in the style's family at its size and drawn with colour glyphs on,
// the picture as large as the layout's box rounded up to whole pixels. Nothing when the host has no such
// services or they do not start (they stay off for the process then: every later call fails at once),
// when the text is empty or not UTF-8, the size not above 0, the box empty or larger than the largest
// side, or a drawing step fails.
std::optional<ColourTextPicture> draw_colour_text(std::string_view text, const ColourTextStyle& style);

}  // namespace sablon::platform
