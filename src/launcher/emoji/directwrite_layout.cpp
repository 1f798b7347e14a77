// The colour renderer on Windows: the system's text services lay the sequence out in the colour-emoji
// font and draw it white with colour glyphs on, and the premultiplied pixels come back as straight RGBA.
#include <string_view>

#include "launcher/emoji/emoji.hpp"
#include "launcher/emoji/premultiplied.hpp"
#include "platform/colour_text.hpp"

namespace {

constexpr std::string_view kEmojiFamily = "Segoe UI Emoji";
constexpr u32 kLargestSide = 1024;
// The font size for a glyph `pixel_size` pixels tall, as the colour font's ascent and descent add up.
constexpr float kPixelsPerEm = 1.33f;

}  // namespace

int trelk_emoji_render_win32(const char* text, u64 length, int pixel_size, TrelkEmojiBitmap* out) {
  if (out == nullptr) return 0;
  *out = {};
  if (text == nullptr || length == 0 || length > 1u << 16 || pixel_size <= 0) return 0;
  const auto picture = sablon::platform::draw_colour_text(
      {text, length}, {kEmojiFamily, static_cast<float>(pixel_size) / kPixelsPerEm, kLargestSide});
  if (!picture) return 0;
  return emoji_bitmap_from_bgra(picture->pixels.data(), static_cast<u64>(picture->width) * 4,
                                static_cast<s32>(picture->width), static_cast<s32>(picture->height), out)
             ? 1
             : 0;
}
