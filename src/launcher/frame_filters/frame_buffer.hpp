// The stored frame both filters keep: packed rows, a buffer that only grows, and the row access of a
// caller's frame.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

#include "base/types.hpp"

namespace sablon::launcher {

struct StoredFrame {
  u32* pixels = nullptr;
  std::size_t capacity = 0;  // in pixels
  s32 width = 0, height = 0;
  bool has_previous = false;

  ~StoredFrame() { delete[] pixels; }
  // Makes room for width x height pixels and takes the new size; false, with nothing changed, without memory.
  bool resize(int w, int h) {
    const std::size_t needed = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (needed > capacity) {
      u32* grown = new (std::nothrow) u32[needed];
      if (!grown) return false;
      delete[] pixels;
      pixels = grown;
      capacity = needed;
    }
    width = w;
    height = h;
    has_previous = false;
    return true;
  }
  bool matches(int w, int h) const { return pixels && w == width && h == height; }
  u32* row(int y) { return pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
};

inline u32* frame_row(u32* pixels, int y, int stride) {
  return reinterpret_cast<u32*>(reinterpret_cast<u8*>(pixels) + static_cast<std::ptrdiff_t>(y) * stride);
}

inline bool frame_arguments_valid(const void* state, const u32* pixels, int width, int height, int stride) {
  return state && pixels && width > 0 && height > 0 && static_cast<long long>(stride) >= 4LL * width;
}

}  // namespace sablon::launcher
