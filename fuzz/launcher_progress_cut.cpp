// Any job message, cut for any width, keeps a prefix that ends between characters, fits its two lines and
// its buffer, and is the whole message when that already fits. The first two bytes pick the width and the
// font's character width; the rest is the message.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "launcher/screens/game/progress_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const float wrap = 1.0f + data[0] * 2.0f;
  const float glyph = 1.0f + (data[1] & 15);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto height = [glyph](std::string_view t, float w) {
    std::size_t characters = 0;
    for (unsigned char c : t) characters += (c & 0xC0) != 0x80;
    const float per_line = std::max(1.0f, std::floor(w / glyph));
    return std::max(1.0f, std::ceil(static_cast<float>(characters) / per_line)) * 10.0f;
  };
  const float limit = 21.0f;
  const std::string cut = launcher_progress::cut_to_height(text, wrap, limit, height);
  if (cut.size() > launcher_progress::kMessageRoom - 1) std::abort();
  if (cut == text) {
    if (height(text, wrap) > limit) std::abort();
    return 0;
  }
  if (cut.size() < 3 || cut.compare(cut.size() - 3, 3, "\xE2\x80\xA6") != 0) std::abort();
  const std::size_t kept = cut.size() - 3;
  if (kept > 0 && height(cut, wrap) > limit) std::abort();
  if (text.compare(0, kept, std::string_view(cut).substr(0, kept)) != 0) std::abort();
  if (kept > 0 && kept < text.size() && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) std::abort();
  // Only a prefix that could not fit is cut: a short text that fits stands whole.
  if (text.size() <= launcher_progress::kMessageRoom - 1 && height(text, wrap) <= limit) std::abort();
  return 0;
}
