#include "renderer/session/fixed_aspect.hpp"

#include <charconv>
#include <string_view>

namespace morvik::session {

namespace {

std::optional<u32> side(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  u32 value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > kMaxAspectSide) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::pair<u32, u32>> parse_fixed_aspect(const char* text) {
  if (text == nullptr) return std::pair<u32, u32>{0, 0};
  const std::string_view all{text};
  const auto colon = all.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto width = side(all.substr(0, colon));
  const auto height = side(all.substr(colon + 1));
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

}  // namespace morvik::session
