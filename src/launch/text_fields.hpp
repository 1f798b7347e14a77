// Texts handed to the launcher in fixed fields and caller buffers: always terminated, cut to fit.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

namespace sablon::launch {

inline void put_text(char* buffer, std::size_t size, std::string_view text) {
  if (!buffer || size == 0) return;
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

template <std::size_t N>
void put_text(char (&field)[N], std::string_view text) {
  put_text(field, N, text);
}

}  // namespace sablon::launch
