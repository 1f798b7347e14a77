// The system renderers draw into premultiplied B, G, R, A pixels; bitmaps hand out straight R, G, B, A.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "base/types.hpp"
#include "launcher/emoji/emoji.hpp"

// One pixel: where alpha is 0 or 255 only blue and red swap places, else each colour is divided back out
// of its alpha (integer division, at most 255).
inline void emoji_unpremultiply_bgra(const u8* in, u8* out) {
  const u32 a = in[3];
  if (a == 0 || a == 255) {
    out[0] = in[2], out[1] = in[1], out[2] = in[0];
  } else {
    for (int c = 0; c < 3; ++c) out[c] = static_cast<u8>(std::min<u32>(255, in[2 - c] * 255u / a));
  }
  out[3] = static_cast<u8>(a);
}

// A bitmap of `width` x `height` pixels made from premultiplied B, G, R, A rows `stride` bytes apart; false,
// with `out` left empty, when its pixels cannot be allocated.
inline bool emoji_bitmap_from_bgra(const u8* rows, u64 stride, s32 width, s32 height, TrelkEmojiBitmap* out) {
  auto* pixels = static_cast<u8*>(std::malloc(static_cast<u64>(width) * height * 4));
  if (pixels == nullptr) return false;
  for (s32 y = 0; y < height; ++y) {
    for (s32 x = 0; x < width; ++x) {
      emoji_unpremultiply_bgra(rows + y * stride + static_cast<u64>(x) * 4,
                               pixels + (static_cast<u64>(y) * width + x) * 4);
    }
  }
  *out = {width, height, pixels};
  return true;
}
